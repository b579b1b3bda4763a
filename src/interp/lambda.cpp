// The monic product of linear factors x - r_i, by halving the list of roots.
// Only the parts below the leading ones are multiplied; the two cross terms
// are added at their shifts.
#include "arith/modmul.h"

using namespace sparsemod;

namespace {

// L[0..n] = prod_{i<n} (x - r_i), T: n words for n >= 3, R = recip1(p).
void product_of_linear_factors(const UINT64 *r, int n, UINT64 *L, UINT64 *T, UINT64 p, const RECIP &R) {
    if (n <= 0) {
        L[0] = 1;
        return;
    }
    if (n == 1) {
        L[0] = negmod(r[0], p);
        L[1] = 1;
        return;
    }
    if (n == 2) {
        L[0] = mulrec(r[0], r[1], R);
        L[1] = negmod(addmod(r[0], r[1], p), p);
        L[2] = 1;
        return;
    }
    const int k = n / 2, h = n - k;
    product_of_linear_factors(r, k, L, T, p, R);
    // The upper half overwrites the leading 1 of the lower one: L[0..k-1] is
    // then P1 - x^k and L[k..n-1] is P2 - x^h.
    product_of_linear_factors(r + k, h, L + k, T, p, R);
    polcopy64s(L, n - 1, T);
    polmul64s(T, T + k, L, k - 1, h - 1, p);
    L[n - 1] = 0;
    L[n] = 1;
    poladd64s(L + h, T, L + h, k - 1, k - 1, p);
    poladd64s(L + k, T + k, L + k, h - 1, h - 1, p);
}

}  // namespace

extern "C" {

// r[0..n-1] residues (repeats allowed), n >= 0: L[0..n] = prod (x - r_i),
// monic; T: n words of scratch, untouched for n <= 2.
void polLambda64s(const UINT64 *r, int n, UINT64 *L, UINT64 *T, UINT64 p) {
    product_of_linear_factors(r, n, L, T, p, recip1(p));
}

}  // extern "C"
