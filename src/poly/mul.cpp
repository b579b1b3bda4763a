// The product of two dense polynomials by delayed reduction.
#include "poly/accum.h"

using namespace sparsemod;

extern "C" {

// C[0..dA+dB] = A*B; C may be A or B: C[k] is produced from the top down and
// depends only on A[0..k] and B[0..k]. Either degree -1: C untouched, -1.
int polmul64s(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p) {
    if (dA < 0 || dB < 0) return -1;
    const int dC = dA + dB;
    for (int k = dC; k >= 0; k--) {
        const int lo = k - dB > 0 ? k - dB : 0;
        const int hi = k < dA ? k : dA;
        DelayedSum S;
        int i = lo;
        for (; i + 1 <= hi; i += 2) S.add_pair(A[i], B[k - i], A[i + 1], B[k - i - 1], p);
        if (i == hi) {
            S.add(A[i], B[k - i]);
            S.check(p);
        }
        C[k] = S.residue(p);
    }
    int e = dC;
    while (e >= 0 && C[e] == 0) e--;
    return e;
}

}  // extern "C"
