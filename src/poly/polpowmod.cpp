// Powers of a dense polynomial modulo another, by left-to-right binary
// powering with every square and product reduced at once.
#include "poly/fastmul.h"
#include "poly/dense.h"

using namespace sparsemod;

namespace {

// A of degree 1, R of degree dR with 0 <= dR < dF, F of degree dF, u the
// inverse of F[dF] (1 for a monic F): W = A*R reduced modulo F, with the
// words the general route (polmul64s, then poldiv64s) leaves in W: the
// product in W[0..dR+1], and when dR + 1 = dF its one quotient word in W[dF]
// with the remainder below it. Returns the degree of the result.
int times_linear_mod(const UINT64 *A, const UINT64 *R, int dR, const UINT64 *F, int dF, UINT64 u,
                     UINT64 *W, UINT64 p, const RECIP &P) {
    const unsigned s = (unsigned)P.shift;
    const UINT64 d = P.dlo, a0s = A[0] << s, a1s = A[1] << s;
    if (dR + 1 < dF) {
        W[0] = mulrec_shifted(R[0], a0s, P) >> s;
        for (int i = 1; i <= dR; ++i) {
            // The 128-bit sum A[0]*R[i] + A[1]*R[i-1], shifted, is below
            // 2pd < d*2^64: it does not wrap and its high word is below d.
            u128 t = (u128)R[i] * a0s + (u128)R[i - 1] * a1s;
            W[i] = rem_2by1(hi64(t), lo64(t), d, P.inv) >> s;
        }
        W[dR + 1] = mulrec_shifted(R[dR], a1s, P) >> s;
        return strip_degree(W, dR + 1);
    }
    // The product has degree dF: its top word A[1]*R[dF-1] times u is the
    // quotient, and each remainder word A[0]*R[i] + A[1]*R[i-1] - q*F[i] is
    // one sum of three products of a residue by a shifted residue, reduced
    // by sum3_mod (R[-1] read as 0).
    const UINT64 top = mulrec_shifted(R[dR], a1s, P) >> s;
    const UINT64 q = u == 1 ? top : mulrec(top, u, P);
    const UINT64 nqs = negmod(q, p) << s;
    W[0] = sum3_mod(nqs, F[0], a0s, R[0], a1s, 0, P);
    for (int i = 1; i < dF; ++i) W[i] = sum3_mod(nqs, F[i], a0s, R[i], a1s, R[i - 1], P);
    W[dF] = q;
    return strip_degree(W, dF - 1);
}

// Whether the powering modulo F of degree d reduces by the precomputed
// inverse of the reversed modulus (two short products per reduction instead
// of a classical division of about d^2 products): from kNewtonMin (below
// 2^62) or kNewtonMinWide (from 2^62 on) up to the degree at which its
// arrays fit the stack scratch, 1037: the inverse (d - 1 words), one product
// of two factors of length d and its scratch.
inline bool newton_fits(int d, UINT64 p) {
    return d >= (p >> 62 ? kNewtonMinWide : kNewtonMin) &&
           (d - 1) + (2 * d - 1) + product_scratch_words(d) <= kScratchWords;
}

// r[0..n-1] = a*b mod x^n for a, b of length n >= 1; r has room for 2n - 1
// words (those above n - 1 are left undefined), disjoint from a, b and t; t:
// avail words. Above kShortMin by the split of the factors at m ~ 0.7n: the
// full product of a[0..m-1] and b[0..m-1] gives every term a_i*b_j with i, j
// < m, and the terms with i >= m or j >= m and i + j < n (s = n - m <= m, so
// not both) are the two short products of a[m..n-1] by b[0..s-1] and of
// a[0..s-1] by b[m..n-1], added at x^m. About 0.82 of the full product at
// length 1024 for Karatsuba; the words are the unique residues either way.
void short_product(const UINT64 *a, const UINT64 *b, int n, UINT64 *r, UINT64 *t, int avail, UINT64 p,
                   const RECIP &P) {
    if (n < kShortMin) {
        product_into(a, n, b, n, r, t, avail, p, P);
        return;
    }
    const int m = (7 * n + 9) / 10, s = n - m;
    product_into(a, m, b, m, r, t, avail, p, P);  // 2m - 1 >= n words
    UINT64 *u = t + (2 * s - 1);
    const int left = avail - (2 * s - 1);
    short_product(a + m, b, s, t, u, left, p, P);
    for (int i = 0; i < s; ++i) r[m + i] = addmod(r[m + i], t[i], p);
    short_product(a, b + m, s, t, u, left, p, P);
    for (int i = 0; i < s; ++i) r[m + i] = addmod(r[m + i], t[i], p);
}

// The remainder of W (degree dW <= 2dF - 2) by F into R[0..dF-1], returns
// its degree; g[0..dF-2] = rev(F)^-1 mod x^(dF-1); t: avail words. The
// remainder is unique, so these are the words a classical division leaves
// below dF; W is clobbered. With k = dW - dF + 1 quotient words: rev(q) =
// rev(W) * g mod x^k, rev(W) mod x^k being W[dF..dW] read downwards, and r =
// W - q*F, of which only the low dF words are formed (q*F[0..dF-1]); both
// products are short products.
int reduce_by_inverse(UINT64 *W, int dW, const UINT64 *F, int dF, const UINT64 *g, UINT64 *R, UINT64 *t,
                      int avail, UINT64 p, const RECIP &P) {
    if (dW < dF) {
        polcopy64s(W, dW, R);
        return dW;
    }
    const int k = dW - dF + 1;
    if (2 * k < dF) {  // a short quotient: the classical division is cheaper
        const int dr = poldiv64s(W, F, dW, dF, p);
        polcopy64s(W, dr, R);
        return dr;
    }
    UINT64 *top = W + dF;
    for (int i = 0, j = k - 1; i < j; ++i, --j) {
        const UINT64 x = top[i];
        top[i] = top[j];
        top[j] = x;
    }
    short_product(top, g, k, t, t + (2 * k - 1), avail - (2 * k - 1), p, P);
    for (int i = 0; i < k; ++i) R[i] = t[k - 1 - i];  // q
    for (int i = k; i < dF; ++i) R[i] = 0;
    short_product(F, R, dF, t, t + (2 * dF - 1), avail - (2 * dF - 1), p, P);
    for (int i = 0; i < dF; ++i) R[i] = submod(W[i], t[i], p);
    return strip_degree(R, dF - 1);
}

// The powering loop of polpowmod64s with every reduction by the inverse of
// the reversed F, its squares and products in the same stack scratch (one
// array for the whole call). R holds A mod F (degree dR) on entry; W is the
// caller's 2dF - 1 words. The same R at every step as the classical loop.
__attribute__((noinline)) int power_by_inverse(const UINT64 *A, int dA, UINT64 e, const UINT64 *F, int dF,
                                               UINT64 *R, int dR, UINT64 *W, UINT64 p, const RECIP &P,
                                               bool linear, UINT64 u) {
    UINT64 scratch[kScratchWords];
    UINT64 *g = scratch, *t = scratch + (dF - 1);
    const int avail = kScratchWords - (dF - 1);
    // rev(F)^-1 mod x^(dF-1) is the quotient of x^(2dF-2) by F, reversed.
    vecfill64s(0, W, 2 * dF - 2);
    W[2 * dF - 2] = 1;
    poldiv64s(W, F, 2 * dF - 2, dF, p);
    for (int i = 0; i < dF - 1; ++i) g[i] = W[2 * dF - 2 - i];
    for (int j = 62 - __builtin_clzll(e); j >= 0; --j) {
        int dW = -1;
        if (dR >= 0) {
            square_into(R, dR + 1, W, t, avail, p, P);
            dW = strip_degree(W, 2 * dR);
        }
        dR = reduce_by_inverse(W, dW, F, dF, g, R, t, avail, p, P);
        if ((e >> j) & 1) {
            if (linear && dR >= 0) {
                dR = times_linear_mod(A, R, dR, F, dF, u, W, p, P);
                polcopy64s(W, dR, R);
            } else {
                dW = -1;
                if (dR >= 0) {
                    product_into(A, dA + 1, R, dR + 1, W, t, avail, p, P);
                    dW = strip_degree(W, dA + dR);
                }
                dR = reduce_by_inverse(W, dW, F, dF, g, R, t, avail, p, P);
            }
        }
    }
    return dR;
}

}  // namespace

extern "C" {

// dF >= 1 with F[dF] invertible; A, F, R, W distinct. R (dF words) = A^n mod F,
// returns its degree; A is reduced modulo F in place when dA >= dF; n = 0
// gives 1, n < 0 gives A mod F; W: 2*dF - 1 words of scratch.
int polpowmod64s(UINT64 *A, long long n, const UINT64 *F, int dA, int dF, UINT64 *R, UINT64 *W,
                 UINT64 p) {
    if (n == 0) {
        R[0] = 1;
        return 0;
    }
    if (dA >= dF) dA = poldiv64s(A, F, dA, dF, p);
    polcopy64s(A, dA, R);
    if (n < 0) return dA;
    int dR = dA;
    const UINT64 e = (UINT64)n;
    // A linear base (the root finder's x and x + c) is multiplied in by one
    // pass instead of a general product and division.
    const bool linear = dA == 1 && dF >= 1;
    const RECIP P = recip1(p);
    const UINT64 u = linear ? modinv64s((long long)F[dF], (long long)p) : 0;
    if (newton_fits(dF, p) && e > 1) return power_by_inverse(A, dA, e, F, dF, R, dR, W, p, P, linear, u);
    for (int j = 62 - __builtin_clzll(e); j >= 0; --j) {
        int dW = polsqr64s(R, W, dR, p);
        dR = poldiv64s(W, F, dW, dF, p);
        polcopy64s(W, dR, R);
        if ((e >> j) & 1) {
            if (linear && dR >= 0) {
                dR = times_linear_mod(A, R, dR, F, dF, u, W, p, P);
            } else {
                dW = polmul64s(A, R, W, dA, dR, p);
                dR = poldiv64s(W, F, dW, dF, p);
            }
            polcopy64s(W, dR, R);
        }
    }
    return dR;
}

}  // extern "C"
