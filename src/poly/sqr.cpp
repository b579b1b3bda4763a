// The square of a dense polynomial: each off-diagonal product formed once.
#include "poly/accum.h"

using namespace sparsemod;

extern "C" {

// C[0..2d] = A^2; C may be A. d < 0: C untouched, returns d.
int polsqr64s(const UINT64 *A, UINT64 *C, int d, UINT64 p) {
    if (d < 0) return d;
    const int dC = 2 * d;
    for (int k = dC; k >= 0; k--) {
        const int lo = k - d > 0 ? k - d : 0;
        DelayedSum S;
        // Off-diagonal products A[i]*A[k-i] with i < k-i, in pairs.
        int i = lo;
        for (; i + 1 < k - (i + 1); i += 2) S.add_pair(A[i], A[k - i], A[i + 1], A[k - i - 1], p);
        if (i < k - i) S.add(A[i], A[k - i]);
        S.check(p);
        // Double the sum: H < p before, so H < 2p after.
        S.H = (S.H << 1) | (S.L >> 63);
        S.L <<= 1;
        S.check(p);
        if ((k & 1) == 0) S.add(A[k / 2], A[k / 2]);
        C[k] = S.residue(p);
    }
    int e = dC;
    while (e >= 0 && C[e] == 0) e--;
    return e;
}

}  // extern "C"
