// Powers of a dense polynomial modulo another, by left-to-right binary
// powering with every square and product reduced at once.
#include "poly/linstep.h"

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
    // one sum V of three products of a residue by a shifted residue, and one
    // reduction. Each product is below p*d, so V < 3pd < 2d*2^64, but V
    // itself can reach 2^128 when p > 2^64/sqrt(6) (shift 1, d = 2p, 6p^2 >
    // 2^128): the first two products are summed in 128 bits (below 2pd <
    // 2^128), the third is added with its carry out kept. V >= d*2^64 exactly
    // when that carry is set or the high word is >= d, and then V - d*2^64 <
    // d*(3p - 2^64) < d*2^64: one subtraction of d from the high word (modulo
    // 2^64, which absorbs the carry) leaves a valid input of the 2-by-1 step.
    const UINT64 top = mulrec_shifted(R[dR], a1s, P) >> s;
    const UINT64 q = u == 1 ? top : mulrec(top, u, P);
    const UINT64 nqs = negmod(q, p) << s;
    for (int i = 0; i < dF; ++i) {
        u128 t = (u128)F[i] * nqs + (u128)R[i] * a0s;
        bool carry = false;
        if (i > 0) {
            const u128 x = (u128)R[i - 1] * a1s;
            t += x;
            carry = t < x;
        }
        UINT64 h = hi64(t);
        h = (carry || h >= d) ? h - d : h;
        W[i] = rem_2by1(h, lo64(t), d, P.inv) >> s;
    }
    W[dF] = q;
    return strip_degree(W, dF - 1);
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
