// The square of a dense polynomial: each off-diagonal product formed once.
#include "poly/accum.h"
#include "poly/fastmul.h"
#include "poly/dense.h"

using namespace sparsemod;

namespace {

inline u128 prod(UINT64 a, UINT64 b) { return (u128)a * b; }

// C[c] = 2*(sum of A[i]*A[c-i] over i < c-i) + A[c/2]^2 (c even). Doubling the
// off-diagonal sum and adding the diagonal term gives the same residue as
// summing every term of the product A*A.
inline UINT64 finish(WideSum W, const UINT64 *A, int c, const RECIP &R) {
    W.twice();
    if ((c & 1) == 0) W.fold(prod(A[c / 2], A[c / 2]));
    return residue(W, R);
}

// Outputs c0..c1 (at most kWindow) of A^2, d >= 1, summed row by row: row i
// adds A[i]*A[c-i] to the outputs c = 2i+1 .. i+d. Rows go G at a time (G =
// 4 or 8; with Split the eight rows' sums are kept in two halves of four)
// while the group's shared range is not empty, i <=
// d-2G+1 (row i+t adds to c >= 2i+2t+1 and c <= i+t+d); the last rows, whose
// ranges are short, one at a time.
template <int G, bool Carry, bool Split = false>
void square_window(const UINT64 *A, UINT64 *C, int d, int c0, int c1, const RECIP &R) {
    WindowSums<Carry> W;
    W.clear(c1 - c0 + 1);
    const int rowsG = d >= 2 * G - 1 ? ((d - 2 * G + 1) / G + 1) * G : 0;
    // Group i adds to outputs 2i+1 .. i+d+G-1; start at the first that reaches c0.
    int i = c0 - d - G + 1 > 0 ? (c0 - d - G + 1) / G * G : 0;
    for (; i < rowsG && 2 * i + 1 <= c1; i += G) {
        UINT64 x[G];
#pragma GCC unroll 8
        for (int t = 0; t < G; t++) x[t] = A[i + t];
        // Outputs 2i+1 .. 2i+2G-2: rows i+t with 2i+2t+1 <= c. Constant
        // bounds, unrolled, unless the run's boundary cuts through them.
        if (2 * i + 1 >= c0 && 2 * i + 2 * G - 2 <= c1) {
            const UINT64 *a = A + i + 1;
#pragma GCC unroll 16
            for (int m = 0; m < 2 * G - 2; m++) {
                GroupSum<Split> s;
#pragma GCC unroll 8
                for (int t = 0; 2 * t <= m; t++) s.add(t, prod(x[t], a[m - t]));  // t <= G-2
                s.put(W, 2 * i + 1 + m - c0);
            }
        } else {
            for (int c = (c0 > 2 * i + 1 ? c0 : 2 * i + 1); c <= 2 * i + 2 * G - 2 && c <= c1; c++) {
                GroupSum<Split> s;
                for (int t = 0; 2 * i + 2 * t + 1 <= c && t < G; t++) s.add(t, prod(x[t], A[c - i - t]));
                s.put(W, c - c0);
            }
        }
        // Outputs 2i+2G-1 .. i+d: all G rows.
        const int f0 = c0 > 2 * i + 2 * G - 1 ? c0 : 2 * i + 2 * G - 1, f1 = c1 < i + d ? c1 : i + d;
        for (int c = f0; c <= f1; c++) group_all_rows<G, Carry, Split>(x, A, i, c, c0, W);
        // Outputs i+d+1 .. i+d+G-1: rows c-i-d .. G-1 only.
        group_top<G, Carry, Split>(x, A, i, d, c0, c1, W);
    }
    for (int r = rowsG; r < d && 2 * r + 1 <= c1; r++) {
        const UINT64 xr = A[r];
        const int g0 = c0 > 2 * r + 1 ? c0 : 2 * r + 1, g1 = c1 < r + d ? c1 : r + d;
        for (int c = g0; c <= g1; c++) W.add(c - c0, prod(xr, A[c - r]));
    }
    for (int c = c1; c >= c0; c--) C[c] = finish(W.total(c - c0), A, c, R);
}

// Small degrees D: the whole square with every loop bound a constant, so
// that the compiler unrolls it and no branch depends on the degree. With
// Carry (K = 4 < D+2) the rows go four at a time into 128-bit block sums,
// each added to a three-word total.
template <int D, bool Carry>
void square_fixed(const UINT64 *A, UINT64 *C, const RECIP &R) {
    UINT64 a[D + 1];
    WideSum acc[2 * D + 1];
#pragma GCC unroll 16
    for (int j = 0; j <= D; j++) a[j] = A[j];
    if (!Carry) {
#pragma GCC unroll 16
        for (int i = 0; i < D; i++) {
#pragma GCC unroll 16
            for (int j = i + 1; j <= D; j++) acc[i + j].S += prod(a[i], a[j]);
        }
    } else {
#pragma GCC unroll 4
        for (int i0 = 0; i0 < D; i0 += 4) {
            const int i1 = i0 + 3 < D - 1 ? i0 + 3 : D - 1;
            u128 blk[D + 4] = {};  // outputs 2*i0+1 .. i1+D
#pragma GCC unroll 4
            for (int i = i0; i <= i1; i++) {
#pragma GCC unroll 16
                for (int j = i + 1; j <= D; j++) blk[i + j - 2 * i0 - 1] += prod(a[i], a[j]);
            }
#pragma GCC unroll 16
            for (int k = 2 * i0 + 1; k <= i1 + D; k++) acc[k].fold(blk[k - 2 * i0 - 1]);
        }
    }
    // Every sum is formed before C is written: C may be A.
#pragma GCC unroll 32
    for (int k = 2 * D; k >= 0; k--) C[k] = finish(acc[k], a, k, R);
}

// 1 <= d <= kFixedMax.
template <bool Carry>
void square_fixed_degree(const UINT64 *A, UINT64 *C, int d, const RECIP &R) {
    switch (d) {
        case 1: square_fixed<1, Carry>(A, C, R); break;
        case 2: square_fixed<2, Carry>(A, C, R); break;
        case 3: square_fixed<3, Carry>(A, C, R); break;
        case 4: square_fixed<4, Carry>(A, C, R); break;
        case 5: square_fixed<5, Carry>(A, C, R); break;
        case 6: square_fixed<6, Carry>(A, C, R); break;
        case 7: square_fixed<7, Carry>(A, C, R); break;
        default: square_fixed<8, Carry>(A, C, R); break;
    }
}

template <int G, bool Carry, bool Split = false>
void square_rows(const UINT64 *A, UINT64 *C, int d, const RECIP &R) {
    // Runs from the top down, each written after its sums: C may be A.
    for (int c1 = 2 * d; c1 >= 0; c1 -= kWindow) {
        const int c0 = c1 - kWindow + 1 > 0 ? c1 - kWindow + 1 : 0;
        square_window<G, Carry, Split>(A, C, d, c0, c1, R);
    }
}

}  // namespace

namespace sparsemod {

// The classical square (every word of C[0..2d] written, d >= 0, C may be A).
void sqr_classical(const UINT64 *A, UINT64 *C, int d, UINT64 p, const RECIP &R) {
    const int K = block_limit(p);
    // Twice the off-diagonal sum plus the diagonal term is a sum of at most
    // d+2 products: with d+2 <= K, 128 bits hold it, doubling included.
    if (d == 0) {
        WideSum W;
        C[0] = finish(W, A, 0, R);
    } else if (d <= kFixedMax) {
        if (d + 2 <= K) square_fixed_degree<false>(A, C, d, R);
        else square_fixed_degree<true>(A, C, d, R);
    } else if (d + 2 <= K) {
        if (K >= 8) square_rows<8, false>(A, C, d, R);
        else square_rows<4, false>(A, C, d, R);
    } else if (K >= 8) {
        square_rows<8, true>(A, C, d, R);
    } else if (d >= 15) {
        square_rows<8, true, true>(A, C, d, R);  // K = 4: halves of four rows
    } else {
        square_rows<4, true>(A, C, d, R);
    }
}

}  // namespace sparsemod

extern "C" {

// C[0..2d] = A^2; C may be A (C[k] depends on A[0..k] only, and the
// coefficients are written from the top down). d < 0: C untouched, returns d.
// From the Karatsuba threshold on (fastmul.h) the same words by Karatsuba.
int polsqr64s(const UINT64 *A, UINT64 *C, int d, UINT64 p) {
    if (d < 0) return d;
    SPARSEMOD_ASSERT(modulus_in_range(p) && reduced(A, d, p));
    const RECIP R = recip1(p);
    if (!sqr_fast(A, C, d, p, R)) sqr_classical(A, C, d, p, R);
    return strip_degree(C, 2 * d);
}

}  // extern "C"
