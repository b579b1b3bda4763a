// Internal: Massey's shift-register form of Berlekamp-Massey modulo a
// prime, the path BerlekampMassey64s tries first where the steps of its
// remainder sequence are not vectorised (a header of its own so that tests
// run it on every processor).
#ifndef SPARSEMOD_INTERP_MASSEY_H
#define SPARSEMOD_INTERP_MASSEY_H

#include "poly/accum.h"
#include "poly/dense.h"

namespace sparsemod {

// C[j] -= alpha*B[j - k] for j = k..k+dB, by the precomputed quotient
// aq = floor(alpha*2^64/p): alpha*x - hi(aq*x)*p lies in [0, 2p).
inline void sub_scaled_shift(UINT64 *C, const UINT64 *B, int k, int dB, UINT64 alpha, UINT64 aq, UINT64 p) {
    UINT64 *c = C + k;
    for (int j = 0; j <= dB; ++j) {
        UINT64 r = alpha * B[j] - hi64((u128)aq * B[j]) * p;
        r = r >= p ? r - p : r;
        c[j] = submod(c[j], r, p);
    }
}

// Massey's algorithm on a[0..n-1], n = 2m, p prime. C and B take m+1 words
// each of W. Returns the order L <= m with Lambda in L[0..L], or -1 (L not
// written) once the order would exceed m.
inline int massey(const UINT64 *a, int n, int m, UINT64 *Lout, UINT64 *W, UINT64 p, const RECIP &P) {
    UINT64 *C = W, *B = W + m + 1;
    const int K = block_limit(p);
    C[0] = 1, B[0] = 1;
    int dC = 0, dB = 0, L = 0, k = 1;
    UINT64 binv = 1;
    for (int i = 0; i < n; ++i) {
        // The discrepancy sum_{j <= dC} C[j] a[i-j] (dC <= L <= i).
        WideSum S;
        dot_reverse(S, C, a + i, dC + 1, K);
        const UINT64 delta = residue(S, P);
        if (delta == 0) {
            ++k;
            continue;
        }
        const UINT64 alpha = mulrec(delta, binv, P), aq = shoup_quotient(alpha, P);
        const int top = dC > k + dB ? dC : k + dB;
        if (top > m) return -1;  // (deg C <= L: reached only past the order bound)
        if (2 * L <= i) {
            if (i + 1 - L > m) return -1;
            // C - alpha x^k B into C and the old C into B, from the top down:
            // B[j-k] is read before B[j-k] is overwritten (k >= 1).
            for (int j = top; j >= 0; --j) {
                const UINT64 c = j <= dC ? C[j] : 0;
                const int jb = j - k;
                if (jb >= 0 && jb <= dB) {
                    UINT64 r = alpha * B[jb] - hi64((u128)aq * B[jb]) * p;
                    r = r >= p ? r - p : r;
                    C[j] = submod(c, r, p);
                } else {
                    C[j] = c;
                }
                B[j] = c;
            }
            dB = dC;
            dC = strip_degree(C, top);
            L = i + 1 - L;
            binv = modinv64s((long long)delta, (long long)p);
            k = 1;
        } else {
            for (int j = dC + 1; j <= top; ++j) C[j] = 0;
            sub_scaled_shift(C, B, k, dB, alpha, aq, p);
            dC = strip_degree(C, top);
            ++k;
        }
    }
    for (int i = 0; i <= L; ++i) Lout[i] = L - i <= dC ? C[L - i] : 0;
    return L;
}

}  // namespace sparsemod

#endif
