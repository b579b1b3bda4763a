// Internal: the delayed-reduction accumulator shared by the product, the
// square and the division of dense polynomials.
//
// A coefficient of a product is a sum of n products of residues. With
// p - 1 < 2^b each product is below 2^(2b), so a plain 128-bit sum of up to
// K = 2^(128-2b) of them cannot overflow (K = 4 for p close to 2^63, 256 for
// p below 2^60). Sums are therefore formed in 128-bit blocks of at most K
// products with no check inside a block, and each block is added to a
// three-word total (T, S), the carry out of the 128-bit word going into T;
// when the caller knows that no total can reach 2^128, T is not kept at all.
// Only the final total is reduced: by one 2-by-1 step of the RECIP record
// when its top two words are below the normalised modulus (short sums, or
// primes below 2^62), else by two; no hardware division.
//
// This gives the same residue as summing with a conditional subtraction of p
// from the high word after every other product and one division per
// coefficient: the residue of a sum is unique. It takes fewer instructions
// per product (no compare at all) and no division.
#ifndef SPARSEMOD_POLY_ACCUM_H
#define SPARSEMOD_POLY_ACCUM_H

#include "arith/modmul.h"
#include "arith/wide_sum.h"

namespace sparsemod {

// Products per 128-bit partial sum: with p - 1 < 2^b, each product is below
// 2^(2b), so 2^(128-2b) of them fit in 128 bits (4 for b = 63, 256 for
// b = 60). Capped at 2^29 so that a block of two partial sums (2K products)
// still fits an int; p >= 2.
inline int block_limit(UINT64 p) {
    const int b = 64 - __builtin_clzll(p - 1);
    const int e = 128 - 2 * b;
    return e >= 29 ? (1 << 29) : (1 << e);
}

// Adds a[0]*b[0] + a[1]*b[-1] + ... + a[n-1]*b[-(n-1)] to W: the second
// operand is read downwards, as in a coefficient of a product. K from
// block_limit. Two independent 128-bit partial sums per block, each of at
// most K products.
inline void dot_reverse(WideSum &W, const UINT64 *a, const UINT64 *b, int n, int K) {
    while (n > 0) {
        const int m = n < 2 * K ? n : 2 * K;
        u128 s0 = 0, s1 = 0;
        int j = 0;
        for (; j + 3 < m; j += 4) {
            s0 += (u128)a[j] * b[-j];
            s1 += (u128)a[j + 1] * b[-j - 1];
            s0 += (u128)a[j + 2] * b[-j - 2];
            s1 += (u128)a[j + 3] * b[-j - 3];
        }
        for (; j + 1 < m; j += 2) {
            s0 += (u128)a[j] * b[-j];
            s1 += (u128)a[j + 1] * b[-j - 1];
        }
        if (j < m) s0 += (u128)a[j] * b[-j];
        W.fold(s0);
        W.fold(s1);
        a += m;
        b -= m;
        n -= m;
    }
}

// Adds a[i]*b[c-i] for lo <= i <= hi (possibly empty) into W: the edge
// terms of one output next to the range shared with its neighbours.
inline void dot_edge(WideSum &W, const UINT64 *a, const UINT64 *b, int c, int lo, int hi, int K) {
    if (lo <= hi) dot_reverse(W, a + lo, b + (c - lo), hi - lo + 1, K);
}

// A run of consecutive output coefficients summed row by row (product and
// square): 64 three-word totals on the stack (1.5 KB, no heap), zeroed per
// run. With Carry false the caller has shown that no total can reach 2^128,
// and the top words are neither kept nor read.
constexpr int kWindow = 256;

template <bool Carry>
struct WindowSums {
    u128 S[kWindow];
    UINT64 T[Carry ? kWindow : 1];

    inline void clear(int n) {
        SPARSEMOD_ASSERT(n >= 0 && n <= kWindow);
        for (int m = 0; m < n; m++) S[m] = 0;
        if (Carry)
            for (int m = 0; m < n; m++) T[m] = 0;
    }
    inline void add(int m, u128 x) {
        S[m] += x;
        if (Carry) T[m] += (S[m] < x);
    }
    inline WideSum total(int m) const {
        WideSum W;
        W.S = S[m];
        W.T = Carry ? T[m] : 0;
        return W;
    }
};

// The sum of the products of one output within a group of rows (product and
// square): one 128-bit
// sum, or with Split (eight rows, K = 4) two, rows 0-3 and rows 4-7, each
// within K products. Put adds it to the run's total m.
template <bool Split>
struct GroupSum {
    u128 h0 = 0, h1 = 0;
    inline void add(int t, u128 x) {
        if (Split && t >= 4) h1 += x;
        else h0 += x;
    }
    template <bool Carry>
    inline void put(WindowSums<Carry> &W, int m) const {
        W.add(m, h0);
        if (Split) W.add(m, h1);
    }
};

// Output c of a group of G rows x[t] (row i+t) against Y where every row
// reaches it (product and square): the sum of x[t]*Y[c-i-t], t < G.
template <int G, bool Carry, bool Split>
__attribute__((always_inline)) inline void group_all_rows(const UINT64 *x, const UINT64 *Y, int i, int c, int c0,
                                                          WindowSums<Carry> &W) {
    const UINT64 *b = Y + (c - i);
    GroupSum<Split> s;
#pragma GCC unroll 8
    for (int t = 0; t < G; t++) s.add(t, (u128)x[t] * b[-t]);
    s.put(W, c - c0);
}

// The outputs i+d+1 .. i+d+G-1 of a group of G rows x[t] (row i+t) against
// Y of degree d (product and square), those within c0 .. c1 of the run:
// output i+d+m takes rows m .. G-1 only, x[t]*Y[d+m-t]. Constant bounds,
// unrolled, unless the run's boundary cuts through them.
template <int G, bool Carry, bool Split>
__attribute__((always_inline)) inline void group_top(const UINT64 *x, const UINT64 *Y, int i, int d, int c0, int c1,
                                                     WindowSums<Carry> &W) {
    if (i + d + 1 >= c0 && i + d + G - 1 <= c1) {
#pragma GCC unroll 8
        for (int m = 1; m < G; m++) {
            GroupSum<Split> s;
#pragma GCC unroll 8
            for (int t = m; t < G; t++) s.add(t, (u128)x[t] * Y[d + m - t]);
            s.put(W, i + d + m - c0);
        }
    } else {
        for (int c = (c0 > i + d + 1 ? c0 : i + d + 1); c <= i + d + G - 1 && c <= c1; c++) {
            GroupSum<Split> s;
            for (int t = c - i - d; t < G; t++) s.add(t, (u128)x[t] * Y[c - i - t]);
            s.put(W, c - c0);
        }
    }
}

}  // namespace sparsemod

#endif
