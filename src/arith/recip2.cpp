// The RECIP record of a two-word modulus and the four-word reduction by it
// (3-by-2 steps with the precomputed reciprocal, no division).
#include "wide.h"

using namespace sparsemod;

extern "C" {

// D[1] != 0 (D[1] = 0 stops the process with an arithmetic fault in the
// hardware division): {s, v, low, high word of D << s}, s the leading zero
// bits of D[1], v the 3-by-2 reciprocal of D << s (exact, or one less when
// the last carry leaves w equal to d1 and the low words would decide).
RECIP recip2(const UINT64 *D) {
    UINT64 d1 = D[1], d0 = D[0];
    const UINT64 s = d1 ? (UINT64)__builtin_clzll(d1) : 0;
    d1 = shl_across(d1, d0, s);
    d0 <<= s;
    UINT64 rem;
    UINT64 v = divrem_hw(~d1, ~(UINT64)0, d1, &rem);  // the one-word reciprocal of d1
    UINT64 w = d1 * v + d0;
    if (w < d0) {  // carried
        if (w >= d1) {
            v -= 2;
            w -= 2 * d1;
        } else {
            v -= 1;
            w -= d1;
        }
    }
    const UINT64 t1 = hi64((u128)v * d0);
    w += t1;
    if (w < t1) v -= (w >= d1) ? 2 : 1;  // carried
    RECIP R = {s, v, d0, d1};
    return R;
}

// (X[3], X[2]) < D, R = recip2(D): X[0..1] = floor(X / D), X[2..3] = X mod D.
void rec256(UINT64 *X, RECIP R) {
    UINT64 qhi, qlo;
    u128 r = divrem_4by2_rec(X[0], X[1], X[2], X[3], R, qhi, qlo);
    X[0] = qlo;
    X[1] = qhi;
    store128(X + 2, r);
}

}  // extern "C"
