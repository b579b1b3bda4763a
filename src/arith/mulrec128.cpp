// Products of two-word numbers modulo a two-word modulus by its RECIP record.
//
// The product is reduced as one four-word number: shifted left once, two
// 3-by-2 steps, shifted back once. This gives the same remainder as a
// normalised step on the top three words followed by a second step with the
// low word, without the shift back and forth in between.
#include "wide.h"

using namespace sparsemod;

namespace {

inline u128 mulrec_2x2(UINT64 a0, UINT64 a1, UINT64 b0, UINT64 b1, const RECIP &R) {
    UINT64 P[4], qhi, qlo;
    mul_2x2(a0, a1, b0, b1, P);
    return divrem_4by2_rec(P[0], P[1], P[2], P[3], R, qhi, qlo);
}

}  // namespace

extern "C" {

// A*B < D*2^128, R = recip2(D): Z = A*B mod D; Z may be A or B.
void mulrec128(UINT64 *Z, const UINT64 *A, const UINT64 *B, RECIP R) {
    store128(Z, mulrec_2x2(A[0], A[1], B[0], B[1], R));
}

// a*b < D*2^128, R = recip2(D): a*b mod D.
UINT128 mulrec128i(UINT128 a, UINT128 b, RECIP R) { return mulrec_2x2(lo64(a), hi64(a), lo64(b), hi64(b), R); }

}  // extern "C"
