// Division with remainder of dense polynomials, in place.
#include "poly/accum.h"
#include "poly/dense.h"

using namespace sparsemod;

extern "C" {

// B[dB] invertible, B not A. A becomes the quotient in A[dB..dA] (A[dB+m] is
// its coefficient of x^m) and the remainder in A[0..dB-1]; returns the
// remainder's degree. dA < dB leaves A alone and returns dA. Nothing outside
// A[0..dA] is written.
int poldiv64s(UINT64 *A, const UINT64 *B, int dA, int dB, UINT64 p) {
    if (dB < 0) fatal("division by zero");
    if (dA < dB) return dA;
    SPARSEMOD_ASSERT(modulus_in_range(p) && A != B && B[dB] != 0 && reduced(A, dA, p) && reduced(B, dB, p));
    const RECIP R = recip1(p);
    const int K = block_limit(p);
    const UINT64 u = modinv64s((long long)B[dB], (long long)p);
    const UINT64 us = u << R.shift;
    const int dQ = dA - dB;
    for (int i = dA; i >= 0; i--) {
        const int lo = i - dQ > 0 ? i - dQ : 0;
        const int hi = dB - 1 < i ? dB - 1 : i;
        // S = sum of B[j]*A[dB+i-j], j = lo..hi; those words lie above i and
        // already hold quotient coefficients.
        WideSum W;
        if (lo <= hi) dot_reverse(W, B + lo, A + (dB + i - lo), hi - lo + 1, K);
        const UINT64 t = submod(A[i], residue(W, R), p);
        // u*t by the record gives the same residue as a hardware product.
        A[i] = (i >= dB && u != 1) ? mulrec_shifted(t, us, R) >> R.shift : t;
    }
    return strip_degree(A, dB - 1);
}

}  // extern "C"
