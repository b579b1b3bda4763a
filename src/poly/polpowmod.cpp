// Powers of a dense polynomial modulo another, by left-to-right binary
// powering with every square and product reduced at once.
#include "sparsemod.h"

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
    for (int j = 62 - __builtin_clzll(e); j >= 0; --j) {
        int dW = polsqr64s(R, W, dR, p);
        dR = poldiv64s(W, F, dW, dF, p);
        polcopy64s(W, dR, R);
        if ((e >> j) & 1) {
            dW = polmul64s(A, R, W, dA, dR, p);
            dR = poldiv64s(W, F, dW, dF, p);
            polcopy64s(W, dR, R);
        }
    }
    return dR;
}

}  // extern "C"
