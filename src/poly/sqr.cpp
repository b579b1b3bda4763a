// The square of a dense polynomial: each off-diagonal product formed once.
#include "poly/accum.h"

using namespace sparsemod;

namespace {

inline u128 prod(UINT64 a, UINT64 b) { return (u128)a * b; }

// C[c] = 2*(sum of A[i]*A[c-i] over lo(c) <= i <= hs(c)) + A[c/2]^2 (c even),
// lo(c) = max(0, c-d), hs(c) = floor((c-1)/2). Doubling the off-diagonal sum
// and adding the diagonal term gives the same residue as summing every term.
inline UINT64 finish(WideSum &W, const UINT64 *A, int c, const RECIP &R) {
    W.twice();
    if ((c & 1) == 0) W.fold(prod(A[c / 2], A[c / 2]));
    return residue(W, R);
}

// One group: outputs k..k-3 sharing the off-diagonal range L = lo(k) ..
// H = hs(k-3) (not empty). Left: lo moves with c (k-3 >= d), else lo is 0
// for the group. hs always moves, one step every two outputs: Odd is the
// parity of k, which fixes how many terms each output has after H.
template <bool Left, bool Odd>
inline void group4(const UINT64 *A, UINT64 *C, int k, int L, int H, int K, const RECIP &R) {
    WideSum W[4];
    dot_reverse4(W, A, A, k, L, H, K);
    if (Left) {
        const UINT64 a1 = A[L - 1], a2 = A[L - 2], a3 = A[L - 3];
        const UINT64 b0 = A[k - L], b1 = A[k - 1 - L], b2 = A[k - 2 - L];
        W[1].fold(prod(a1, b0));
        W[2].fold(prod(a1, b1) + prod(a2, b0));
        W[3].fold(prod(a1, b2) + prod(a2, b1) + prod(a3, b0));
    }
    const int t = H + 2;  // k = 2t+1 (Odd) or k = 2t
    if (Odd) {
        // Output k ends at i = t, k-1 and k-2 at i = t-1.
        W[0].fold(prod(A[t - 1], A[k - t + 1]) + prod(A[t], A[k - t]));
        W[1].fold(prod(A[t - 1], A[k - t]));
        W[2].fold(prod(A[t - 1], A[k - t - 1]));
    } else {
        // Outputs k and k-1 end at i = t-1.
        W[0].fold(prod(A[t - 1], A[k - t + 1]));
        W[1].fold(prod(A[t - 1], A[k - t]));
    }
    const UINT64 r0 = finish(W[0], A, k, R), r1 = finish(W[1], A, k - 1, R);
    const UINT64 r2 = finish(W[2], A, k - 2, R), r3 = finish(W[3], A, k - 3, R);
    C[k] = r0;
    C[k - 1] = r1;
    C[k - 2] = r2;
    C[k - 3] = r3;
}

}  // namespace

extern "C" {

// C[0..2d] = A^2; C may be A (C[k] depends on A[0..k] only, and the
// coefficients are written from the top down, each group after its sums are
// formed). d < 0: C untouched, returns d.
int polsqr64s(const UINT64 *A, UINT64 *C, int d, UINT64 p) {
    if (d < 0) return d;
    const RECIP R = recip1(p);
    const int K = block_limit(p);
    const int dC = 2 * d;
    auto lo = [d](int c) { return c - d > 0 ? c - d : 0; };
    auto hs = [](int c) { return (c - 1) >> 1; };
    int k = dC;
    while (k >= 0) {
        if (k >= 3) {
            const int L = lo(k), H = hs(k - 3);
            const bool left = k - 3 >= d, left0 = k <= d;
            if (H >= L && (left || left0)) {
                const bool odd = (k & 1) != 0;
                if (left) {
                    if (odd) group4<true, true>(A, C, k, L, H, K, R);
                    else group4<true, false>(A, C, k, L, H, K, R);
                } else {
                    if (odd) group4<false, true>(A, C, k, L, H, K, R);
                    else group4<false, false>(A, C, k, L, H, K, R);
                }
                k -= 4;
                continue;
            }
        }
        WideSum W;
        dot_edge(W, A, A, k, lo(k), hs(k), K);
        C[k] = finish(W, A, k, R);
        k--;
    }
    int e = dC;
    while (e >= 0 && C[e] == 0) e--;
    return e;
}

}  // extern "C"
