// The product of two dense polynomials by delayed reduction.
#include <utility>

#include "poly/accum.h"
#include "poly/fastmul.h"
#include "poly/dense.h"

using namespace sparsemod;

namespace {

inline u128 prod(UINT64 a, UINT64 b) { return (u128)a * b; }

// Outputs c0..c1 (at most kWindow of them) of A*B, dA <= dB, dB >= G-1,
// summed row by row: rows of A are taken G at a time (G = 4 or 8), so that
// one add to the run's totals takes a 128-bit sum of G products (of four
// with Split), and each group's trip count is the same from group to group.
// Written to C[c0..c1] after every sum of the run is formed.
template <int G, bool Carry, bool Split = false>
void product_window(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, int c0, int c1, const RECIP &R) {
    WindowSums<Carry> W;
    const int n = c1 - c0 + 1;
    W.clear(n);
    const int rowsG = (dA + 1) / G * G;  // rows 0..rowsG-1 go in groups of G
    // Group i adds to outputs i .. i+dB+G-1; skip groups that end below c0.
    int i = c0 - dB - (G - 1) > 0 ? (c0 - dB - (G - 1)) / G * G : 0;
    for (; i < rowsG && i <= c1; i += G) {
        UINT64 x[G];
#pragma GCC unroll 8
        for (int t = 0; t < G; t++) x[t] = A[i + t];
        // Outputs i .. i+G-2: rows i .. c-i only (dB >= G-1). Constant
        // bounds, unrolled, unless the run's boundary cuts through them.
        if (i >= c0 && i + G - 2 <= c1) {
#pragma GCC unroll 8
            for (int m = 0; m < G - 1; m++) {
                GroupSum<Split> s;
#pragma GCC unroll 8
                for (int t = 0; t <= m; t++) s.add(t, prod(x[t], B[m - t]));
                s.put(W, i + m - c0);
            }
        } else {
            for (int c = (c0 > i ? c0 : i); c <= i + G - 2 && c <= c1; c++) {
                GroupSum<Split> s;
                for (int t = 0; t <= c - i; t++) s.add(t, prod(x[t], B[c - i - t]));
                s.put(W, c - c0);
            }
        }
        // Outputs i+G-1 .. i+dB: all G rows.
        const int f0 = c0 > i + G - 1 ? c0 : i + G - 1, f1 = c1 < i + dB ? c1 : i + dB;
        int c = f0;
        for (; c < f1; c += 2) {
            // Two outputs side by side share the words of B they read.
            const UINT64 *b = B + (c - i);
            GroupSum<Split> s0, s1;
            UINT64 up = b[1];
#pragma GCC unroll 8
            for (int t = 0; t < G; t++) {
                const UINT64 w = b[-t];
                s0.add(t, prod(x[t], w));
                s1.add(t, prod(x[t], up));
                up = w;
            }
            s0.put(W, c - c0);
            s1.put(W, c + 1 - c0);
        }
        if (c == f1) group_all_rows<G, Carry, Split>(x, B, i, c, c0, W);
        // Outputs i+dB+1 .. i+dB+G-1: rows c-i-dB .. G-1 only.
        group_top<G, Carry, Split>(x, B, i, dB, c0, c1, W);
    }
    // The last dA+1-rowsG rows one at a time.
    for (int r = rowsG; r <= dA && r <= c1; r++) {
        const UINT64 xr = A[r];
        const int g0 = c0 > r ? c0 : r, g1 = c1 < r + dB ? c1 : r + dB;
        for (int c = g0; c <= g1; c++) W.add(c - c0, prod(xr, B[c - r]));
    }
    for (int c = c1; c >= c0; c--) C[c] = residue(W.total(c - c0), R);
}

// Equal small degrees D: the whole product with every loop bound a constant,
// so that the compiler unrolls it and no branch depends on the degree (a loop
// over varying ranges loses more to mispredicted exits than the products cost
// at these sizes). With Carry (K = 4 < D+1) the rows go four at a time into
// 128-bit block sums, each added to a three-word total.
template <int D, bool Carry>
void product_fixed(const UINT64 *A, const UINT64 *B, UINT64 *C, const RECIP &R) {
    UINT64 a[D + 1], b[D + 1];
    WideSum acc[2 * D + 1];
#pragma GCC unroll 16
    for (int j = 0; j <= D; j++) {
        a[j] = A[j];
        b[j] = B[j];
    }
    if (!Carry) {
#pragma GCC unroll 16
        for (int i = 0; i <= D; i++) {
#pragma GCC unroll 16
            for (int j = 0; j <= D; j++) acc[i + j].S += prod(a[i], b[j]);
        }
    } else {
#pragma GCC unroll 4
        for (int i0 = 0; i0 <= D; i0 += 4) {
            const int i1 = i0 + 3 < D ? i0 + 3 : D;
            u128 blk[D + 4] = {};  // outputs i0 .. i1+D
#pragma GCC unroll 4
            for (int i = i0; i <= i1; i++) {
#pragma GCC unroll 16
                for (int j = 0; j <= D; j++) blk[i - i0 + j] += prod(a[i], b[j]);
            }
#pragma GCC unroll 16
            for (int k = i0; k <= i1 + D; k++) acc[k].fold(blk[k - i0]);
        }
    }
    // Every sum is formed before C is written: C may be A or B.
#pragma GCC unroll 32
    for (int k = 2 * D; k >= 0; k--) C[k] = residue(acc[k], R);
}

// 1 <= d <= kFixedMax.
template <bool Carry>
void product_fixed_degree(const UINT64 *A, const UINT64 *B, UINT64 *C, int d, const RECIP &R) {
    switch (d) {
        case 1: product_fixed<1, Carry>(A, B, C, R); break;
        case 2: product_fixed<2, Carry>(A, B, C, R); break;
        case 3: product_fixed<3, Carry>(A, B, C, R); break;
        case 4: product_fixed<4, Carry>(A, B, C, R); break;
        case 5: product_fixed<5, Carry>(A, B, C, R); break;
        case 6: product_fixed<6, Carry>(A, B, C, R); break;
        case 7: product_fixed<7, Carry>(A, B, C, R); break;
        default: product_fixed<8, Carry>(A, B, C, R); break;
    }
}

template <int G, bool Carry, bool Split = false>
void product_rows(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, const RECIP &R) {
    // Runs from the top down: a run reads A and B only below its top index + 1,
    // and later runs read nothing above their own, so C may be A or B.
    for (int c1 = dA + dB; c1 >= 0; c1 -= kWindow) {
        const int c0 = c1 - kWindow + 1 > 0 ? c1 - kWindow + 1 : 0;
        product_window<G, Carry, Split>(A, B, C, dA, dB, c0, c1, R);
    }
}

}  // namespace

namespace sparsemod {

// The classical product (every word of C[0..dA+dB] written, C may be A or B).
void mul_classical(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p, const RECIP &R) {
    const int K = block_limit(p);
    if (dA > dB) {  // rows from the shorter factor; the product is the same
        std::swap(A, B);
        std::swap(dA, dB);
    }
    const int dC = dA + dB;
    if (dA == dB && dA >= 1 && dA <= kFixedMax) {
        // Small equal degrees: fully unrolled; 128 bits hold every sum when
        // no output has more than K products.
        if (dA + 1 <= K) product_fixed_degree<false>(A, B, C, dA, R);
        else product_fixed_degree<true>(A, B, C, dA, R);
    } else if (dB < 3) {
        // At most nine products: one output at a time.
        for (int k = dC; k >= 0; k--) {
            const int lo = k - dB > 0 ? k - dB : 0, hi = k < dA ? k : dA;
            WideSum W;
            dot_edge(W, A, B, k, lo, hi, K);
            C[k] = residue(W, R);
        }
    } else if (dA + 1 <= K) {
        // No output has more than K products: 128 bits hold every sum.
        if (K >= 8 && dB >= 7) product_rows<8, false>(A, B, C, dA, dB, R);
        else product_rows<4, false>(A, B, C, dA, dB, R);
    } else if (K >= 8 && dB >= 7) {
        product_rows<8, true>(A, B, C, dA, dB, R);
    } else if (dB >= 7) {
        product_rows<8, true, true>(A, B, C, dA, dB, R);  // K = 4
    } else {
        product_rows<4, true>(A, B, C, dA, dB, R);
    }
}

}  // namespace sparsemod

extern "C" {

// C[0..dA+dB] = A*B; C may be A or B (C[k] depends only on A[0..k] and
// B[0..k], and the coefficients are written from the top down). Either
// degree -1: C untouched, -1. Inputs need not be normalised; every word of C
// is written. Each C[k] is its sum of products reduced once (accum.h); from
// the Karatsuba threshold on (fastmul.h) the same words by Karatsuba.
int polmul64s(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p) {
    if (dA < 0 || dB < 0) return -1;
    SPARSEMOD_ASSERT(modulus_in_range(p) && reduced(A, dA, p) && reduced(B, dB, p));
    const RECIP R = recip1(p);
    if (!mul_fast(A, B, C, dA, dB, p, R)) mul_classical(A, B, C, dA, dB, p, R);
    return strip_degree(C, dA + dB);
}

}  // extern "C"
