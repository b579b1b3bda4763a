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

// dB >= 0, a, b residues, R = recip1(p). A[0..dB+1] -= (a*x + b)*B.
// Each middle coefficient a*B[i-1] + b*B[i] is formed with the shifted
// factors a<<s and b<<s as one 128-bit number V*2^s; since V <= 2(p-1)^2,
// its high word is below d = p*2^s, and a single 2-by-1 step by the record
// gives (V mod p)*2^s. The residues are those of the step done with one
// hardware division per coefficient, or with two record products and a sum.
inline void submul_step(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dB, UINT64 p, const RECIP &R) {
    const unsigned s = (unsigned)R.shift;
    const UINT64 as = a << s, bs = b << s, dn = R.dlo, inv = R.inv;
    A[0] = submod(A[0], mulrec_shifted(B[0], bs, R) >> s, p);
    UINT64 prev = B[0];
    for (int i = 1; i <= dB; i++) {
        const UINT64 cur = B[i];
        const u128 v = (u128)prev * as + (u128)cur * bs;
        A[i] = submod(A[i], rem_2by1(hi64(v), lo64(v), dn, inv) >> s, p);
        prev = cur;
    }
    A[dB + 1] = submod(A[dB + 1], mulrec_shifted(B[dB], as, R) >> s, p);
}

}  // namespace

extern "C" {

// a, b residues; B not A; A has max(dA, dB+1)+1 words. The products are taken
// by a RECIP record built here once: the same residues as hardware division.
int polsubmul(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB, UINT64 p) {
    if (dB < 0) return dA;
    const int top = extend(A, dA, dB);
    submul_step(A, B, a, b, dB, p, recip1(p));
    return strip(A, top);
}

// As polsubmul with the products by the record P of p; reports a step that
// left the degree where it was, and carries on. dB = -1 changes nothing and
// reports nothing.
int polsubmulP(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB, UINT64 p, RECIP P) {
    if (dB < 0) return dA;
    const int top = extend(A, dA, dB);
    submul_step(A, B, a, b, dB, p, P);
    const int e = strip(A, top);
    if (e == dA) printf("polsubmul failure: dAin=%d dAout=%d\n", dA, e);
    return e;
}

}  // extern "C"
