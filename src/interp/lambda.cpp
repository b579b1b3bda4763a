// The monic product of linear factors x - r_i, by halving the list of roots.
// Only the parts below the leading ones are multiplied; the two cross terms
// are added at their shifts.
#include "poly/dense.h"
#include "tune.h"

using namespace sparsemod;

namespace {

// Below kDirectRoots roots a half is multiplied out one factor at a time:
// the same polynomial (it is unique), without the calls and the scratch of
// the halving at sizes where those cost more than the products.

// L[0..n] = prod_{i<n} (x - r_i), one factor at a time; R = recip1(p).
void multiply_out(const UINT64 *r, int n, UINT64 *L, UINT64 p, const RECIP &R) {
    const unsigned s = (unsigned)R.shift;
    L[0] = 1;
    for (int m = 0; m < n; ++m) {
        // L <- L*(x - r_m): L has degree m.
        const UINT64 ns = negmod(r[m], p) << s;
        L[m + 1] = L[m];
        for (int j = m; j >= 1; --j) L[j] = addmod(L[j - 1], mulrec_shifted(L[j], ns, R) >> s, p);
        L[0] = mulrec_shifted(L[0], ns, R) >> s;
    }
}

// L[0..n] = prod_{i<n} (x - r_i), T: n words for n >= 3, R = recip1(p).
// Inner levels (top = false) may multiply small halves out directly; they
// write T only within T[0..n-1], which the level above overwrites.
void product_of_linear_factors(const UINT64 *r, int n, UINT64 *L, UINT64 *T, UINT64 p, const RECIP &R,
                               bool top) {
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
    if (!top && n <= kDirectRoots) {
        multiply_out(r, n, L, p, R);
        return;
    }
    const int k = n / 2, h = n - k;
    product_of_linear_factors(r, k, L, T, p, R, false);
    // The upper half overwrites the leading 1 of the lower one: L[0..k-1] is
    // then P1 - x^k and L[k..n-1] is P2 - x^h.
    product_of_linear_factors(r + k, h, L + k, T, p, R, false);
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
    product_of_linear_factors(r, n, L, T, p, recip1(p), true);
}

}  // extern "C"
