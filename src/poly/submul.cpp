// The degree-one step A <- A - (a*x + b)*B of a remainder sequence.
#include <cstdio>

#include "arith/modmul.h"

using namespace sparsemod;

namespace {

// Zero-extends A up to index dB+1 when dB >= dA; returns the degree bound
// max(dA, dB+1) of the result.
inline int extend(UINT64 *A, int dA, int dB) {
    for (int i = dA + 1; i <= dB + 1; i++) A[i] = 0;
    return dA > dB + 1 ? dA : dB + 1;
}

inline int strip(const UINT64 *A, int d) {
    while (d >= 0 && A[d] == 0) d--;
    return d;
}

}  // namespace

extern "C" {

// a, b residues; B not A; A has max(dA, dB+1)+1 words.
int polsubmul(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB, UINT64 p) {
    if (dB < 0) return dA;
    const int top = extend(A, dA, dB);
    A[0] = submod(A[0], mulmod_div(b, B[0], p), p);
    for (int i = 1; i <= dB; i++) {
        u128 s = (u128)a * B[i - 1] + (u128)b * B[i];
        UINT64 h = hi64(s);
        if (h >= p) h %= p;
        A[i] = submod(A[i], rem_div(h, lo64(s), p), p);
    }
    A[dB + 1] = submod(A[dB + 1], mulmod_div(a, B[dB], p), p);
    return strip(A, top);
}

// As polsubmul with every product by the record P of p; reports a step
// that left the degree where it was, and carries on.
int polsubmulP(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB, UINT64 p, RECIP P) {
    if (dB < 0) return dA;
    const int top = extend(A, dA, dB);
    A[0] = submod(A[0], mulrec(b, B[0], P), p);
    for (int i = 1; i <= dB; i++)
        A[i] = submod(A[i], addmod(mulrec(a, B[i - 1], P), mulrec(b, B[i], P), p), p);
    A[dB + 1] = submod(A[dB + 1], mulrec(a, B[dB], P), p);
    const int e = strip(A, top);
    if (e == dA) printf("polsubmul failure: dAin=%d dAout=%d\n", dA, e);
    return e;
}

}  // extern "C"
