// The degree-one step A <- A - (a*x + b)*B of a remainder sequence.
#include <cstdio>

#include "poly/linstep.h"

using namespace sparsemod;

extern "C" {

// a, b residues; B not A; A has max(dA, dB+1)+1 words. The products are taken
// by a RECIP record built here once: the same residues as hardware division.
int polsubmul(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB, UINT64 p) {
    if (dB < 0) return dA;
    return sub_linear_times(A, B, a, b, dA, dB, p, recip1(p));
}

// As polsubmul with the products by the record P of p; reports a step that
// left the degree where it was, and carries on. dB = -1 changes nothing and
// reports nothing.
int polsubmulP(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB, UINT64 p, RECIP P) {
    if (dB < 0) return dA;
    const int e = sub_linear_times(A, B, a, b, dA, dB, p, P);
    if (e == dA) printf("polsubmul failure: dAin=%d dAout=%d\n", dA, e);
    return e;
}

}  // extern "C"
