// Products of two-word numbers modulo any non-zero two-word modulus by long
// division, with no precomputed record.
#include "longdiv.h"

using namespace sparsemod;

namespace {

inline u128 mulmod_2x2(UINT64 a0, UINT64 a1, UINT64 b0, UINT64 b1, UINT64 d0, UINT64 d1) {
    UINT64 P[4], q1, q0;
    mul_2x2(a0, a1, b0, b1, P);
    return divrem_4by2_long(P[0], P[1], P[2], P[3], d0, d1, q1, q0);
}

}  // namespace

extern "C" {

// D != 0: Z = A*B mod D; Z may be A, B or D (all are read before Z is written).
void mulmod128(UINT64 *Z, const UINT64 *A, const UINT64 *B, const UINT64 *D) {
    store128(Z, mulmod_2x2(A[0], A[1], B[0], B[1], D[0], D[1]));
}

// d != 0: a*b mod d.
UINT128 mulmod128i(UINT128 a, UINT128 b, UINT128 d) {
    return mulmod_2x2(lo64(a), hi64(a), lo64(b), hi64(b), lo64(d), hi64(d));
}

}  // extern "C"
