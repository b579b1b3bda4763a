// The product of two dense polynomials by delayed reduction.
#include "poly/accum.h"

using namespace sparsemod;

namespace {

inline u128 prod(UINT64 a, UINT64 b) { return (u128)a * b; }

// C[c] = sum of A[i]*B[c-i] over lo(c) <= i <= hi(c), lo(c) = max(0, c-dB),
// hi(c) = min(c, dA). One group: the outputs k, k-1, k-2, k-3, which share
// the range L = lo(k) .. H = hi(k-3) (not empty). Left says that lo moves
// with c (k-3 >= dB: output k-m starts m terms before L), otherwise lo is 0
// for the whole group; Right says that hi moves with c (k <= dA, H = k-3:
// output k-m ends 3-m terms after H), otherwise hi is dA for the whole group.
// The sums are all formed before C[k-3..k] are written (C may be A or B).
template <bool Left, bool Right>
inline void group4(const UINT64 *A, const UINT64 *B, UINT64 *C, int k, int L, int H, int K, const RECIP &R) {
    WideSum W[4];
    dot_reverse4(W, A, B, k, L, H, K);
    if (Left) {
        const UINT64 a1 = A[L - 1], a2 = A[L - 2], a3 = A[L - 3];
        const UINT64 b0 = B[k - L], b1 = B[k - 1 - L], b2 = B[k - 2 - L];
        W[1].fold(prod(a1, b0));
        W[2].fold(prod(a1, b1) + prod(a2, b0));
        W[3].fold(prod(a1, b2) + prod(a2, b1) + prod(a3, b0));
    }
    if (Right) {
        const UINT64 x2 = A[k - 2], x1 = A[k - 1], x0 = A[k];
        W[0].fold(prod(x2, B[2]) + prod(x1, B[1]) + prod(x0, B[0]));
        W[1].fold(prod(x2, B[1]) + prod(x1, B[0]));
        W[2].fold(prod(x2, B[0]));
    }
    const UINT64 r0 = residue(W[0], R), r1 = residue(W[1], R), r2 = residue(W[2], R), r3 = residue(W[3], R);
    C[k] = r0;
    C[k - 1] = r1;
    C[k - 2] = r2;
    C[k - 3] = r3;
}

}  // namespace

extern "C" {

// C[0..dA+dB] = A*B; C may be A or B: C[k] depends only on A[0..k] and
// B[0..k], and the coefficients are written from the top down. Either degree
// -1: C untouched, -1. Inputs need not be normalised; every word of C is
// written. Each C[k] is the sum of its products reduced once (accum.h); the
// outputs are formed four at a time where they share a range of terms.
int polmul64s(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p) {
    if (dA < 0 || dB < 0) return -1;
    const RECIP R = recip1(p);
    const int K = block_limit(p);
    const int dC = dA + dB;
    auto lo = [dB](int c) { return c - dB > 0 ? c - dB : 0; };
    auto hi = [dA](int c) { return c < dA ? c : dA; };
    int k = dC;
    while (k >= 0) {
        if (k >= 3) {
            const int L = lo(k), H = hi(k - 3);
            const bool left = k - 3 >= dB, left0 = k <= dB;
            const bool right = k <= dA, right0 = k - 3 >= dA;
            if (H >= L && (left || left0) && (right || right0)) {
                if (left) {
                    if (right) group4<true, true>(A, B, C, k, L, H, K, R);
                    else group4<true, false>(A, B, C, k, L, H, K, R);
                } else {
                    if (right) group4<false, true>(A, B, C, k, L, H, K, R);
                    else group4<false, false>(A, B, C, k, L, H, K, R);
                }
                k -= 4;
                continue;
            }
        }
        // Near the corners (and k < 3): one output at a time.
        WideSum W;
        dot_edge(W, A, B, k, lo(k), hi(k), K);
        C[k] = residue(W, R);
        k--;
    }
    int e = dC;
    while (e >= 0 && C[e] == 0) e--;
    return e;
}

}  // extern "C"
