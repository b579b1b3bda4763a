// The square of a dense polynomial: each off-diagonal product formed once.
#include "poly/accum.h"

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

// Outputs c0..c1 (at most kWindow) of A^2, d >= 7, summed row by row: row i
// adds A[i]*A[c-i] to the outputs c = 2i+1 .. i+d. Rows 0 .. d-7 go four at
// a time (row i+t adds to c >= 2i+2t+1 and c <= i+t+d); the last rows, whose
// ranges are short, one at a time.
template <bool Carry>
void square_window(const UINT64 *A, UINT64 *C, int d, int c0, int c1, const RECIP &R) {
    WindowSums<Carry> W;
    W.clear(c1 - c0 + 1);
    const int rows4 = (d - 3) & ~3;  // groups start at i = 0, 4, ..., each i <= d-7
    // Group i adds to outputs 2i+1 .. i+d+3; start at the first that reaches c0.
    int i = c0 - d - 3 > 0 ? (c0 - d - 3) & ~3 : 0;
    for (; i < rows4 && 2 * i + 1 <= c1; i += 4) {
        const UINT64 x0 = A[i], x1 = A[i + 1], x2 = A[i + 2], x3 = A[i + 3];
        const UINT64 xs[4] = {x0, x1, x2, x3};
        // Outputs 2i+1 .. 2i+6: rows i+t with 2i+2t+1 <= c. Straight-line code
        // unless the run's boundary cuts through them.
        if (2 * i + 1 >= c0 && 2 * i + 6 <= c1) {
            const UINT64 *a = A + i;
            const int m = 2 * i + 1 - c0;
            W.add(m, prod(x0, a[1]));
            W.add(m + 1, prod(x0, a[2]));
            W.add(m + 2, prod(x0, a[3]) + prod(x1, a[2]));
            W.add(m + 3, prod(x0, a[4]) + prod(x1, a[3]));
            W.add(m + 4, prod(x0, a[5]) + prod(x1, a[4]) + prod(x2, a[3]));
            W.add(m + 5, prod(x0, a[6]) + prod(x1, a[5]) + prod(x2, a[4]));
        } else {
            for (int c = (c0 > 2 * i + 1 ? c0 : 2 * i + 1); c <= 2 * i + 6 && c <= c1; c++) {
                u128 s = 0;
                for (int t = 0; 2 * i + 2 * t + 1 <= c && t <= 3; t++) s += prod(xs[t], A[c - i - t]);
                W.add(c - c0, s);
            }
        }
        // Outputs 2i+7 .. i+d: all four rows.
        const int f0 = c0 > 2 * i + 7 ? c0 : 2 * i + 7, f1 = c1 < i + d ? c1 : i + d;
        for (int c = f0; c <= f1; c++) {
            const UINT64 *b = A + (c - i);
            W.add(c - c0, prod(x0, b[0]) + prod(x1, b[-1]) + prod(x2, b[-2]) + prod(x3, b[-3]));
        }
        // Outputs i+d+1 .. i+d+3: rows c-i-d .. 3 only.
        if (i + d + 1 >= c0 && i + d + 3 <= c1) {
            const int m = i + d + 1 - c0;
            W.add(m, prod(x1, A[d]) + prod(x2, A[d - 1]) + prod(x3, A[d - 2]));
            W.add(m + 1, prod(x2, A[d]) + prod(x3, A[d - 1]));
            W.add(m + 2, prod(x3, A[d]));
        } else {
            for (int c = (c0 > i + d + 1 ? c0 : i + d + 1); c <= i + d + 3 && c <= c1; c++) {
                u128 s = 0;
                for (int t = c - i - d; t <= 3; t++) s += prod(xs[t], A[c - i - t]);
                W.add(c - c0, s);
            }
        }
    }
    for (int r = rows4; r < d && 2 * r + 1 <= c1; r++) {
        const UINT64 x = A[r];
        const int g0 = c0 > 2 * r + 1 ? c0 : 2 * r + 1, g1 = c1 < r + d ? c1 : r + d;
        for (int c = g0; c <= g1; c++) W.add(c - c0, prod(x, A[c - r]));
    }
    for (int c = c1; c >= c0; c--) C[c] = finish(W.total(c - c0), A, c, R);
}

template <bool Carry>
void square_rows(const UINT64 *A, UINT64 *C, int d, const RECIP &R) {
    // Runs from the top down, each written after its sums: C may be A.
    for (int c1 = 2 * d; c1 >= 0; c1 -= kWindow) {
        const int c0 = c1 - kWindow + 1 > 0 ? c1 - kWindow + 1 : 0;
        square_window<Carry>(A, C, d, c0, c1, R);
    }
}

}  // namespace

extern "C" {

// C[0..2d] = A^2; C may be A (C[k] depends on A[0..k] only, and the
// coefficients are written from the top down). d < 0: C untouched, returns d.
int polsqr64s(const UINT64 *A, UINT64 *C, int d, UINT64 p) {
    if (d < 0) return d;
    const RECIP R = recip1(p);
    const int K = block_limit(p);
    const int dC = 2 * d;
    if (d < 7) {
        // Short squares: the product A*A (the same residues, a few more
        // products, but no ranges that change from output to output).
        return polmul64s(A, A, C, d, d, p);
    } else if (d + 2 <= K) {
        // Twice the off-diagonal sum plus the diagonal term is a sum of at
        // most d+2 products: 128 bits hold it, doubling included.
        square_rows<false>(A, C, d, R);
    } else {
        square_rows<true>(A, C, d, R);
    }
    int e = dC;
    while (e >= 0 && C[e] == 0) e--;
    return e;
}

}  // extern "C"
