// Division with remainder of dense polynomials, in place.
#include "poly/accum.h"

using namespace sparsemod;

extern "C" {

// B[dB] invertible, B not A. A becomes the quotient in A[dB..dA] (A[dB+m] is
// its coefficient of x^m) and the remainder in A[0..dB-1]; returns the
// remainder's degree. dA < dB leaves A alone and returns dA.
int poldiv64s(UINT64 *A, const UINT64 *B, int dA, int dB, UINT64 p) {
    if (dB < 0) fatal("division by zero");
    if (dA < dB) return dA;
    const UINT64 u = modinv64s((long long)B[dB], (long long)p);
    const int dQ = dA - dB;
    for (int i = dA; i >= 0; i--) {
        const int lo = i - dQ > 0 ? i - dQ : 0;
        const int hi = dB - 1 < i ? dB - 1 : i;
        // S = sum of B[j]*A[dB+i-j] for j = lo..hi; those words lie above i
        // and already hold quotient coefficients.
        DelayedSum S;
        int j = lo;
        for (; j + 1 <= hi; j += 2) S.add_pair(B[j], A[dB + i - j], B[j + 1], A[dB + i - j - 1], p);
        if (j == hi) {
            S.add(B[j], A[dB + i - j]);
            S.check(p);
        }
        const UINT64 t = submod(A[i], S.residue(p), p);
        A[i] = (i >= dB && u != 1) ? mulmod_div(u, t, p) : t;
    }
    int e = dB - 1;
    while (e >= 0 && A[e] == 0) e--;
    return e;
}

}  // extern "C"
