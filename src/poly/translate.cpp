// The Taylor shift B(x) = A(x + a).
#include "arith/modmul.h"

using namespace sparsemod;

extern "C" {

// a < p; B has d+1 words and is not A. Horner's scheme on polynomials:
// B = A[d], then B = B*(x + a) + A[d-r] for r = 1..d.
void poltranslate64s(const UINT64 *A, int d, UINT64 a, UINT64 *B, UINT64 p) {
    RECIP R = recip1(p);
    if (d < 0) return;
    const UINT64 as = a << R.shift;
    const UINT64 s = R.shift;
    B[0] = A[d];
    for (int r = 1; r <= d; r++) {
        B[r] = B[r - 1];
        // Descending j keeps B[j-1] at its old value until it is used.
        for (int j = r - 1; j >= 1; j--) B[j] = addmod(mulrec_shifted(B[j], as, R) >> s, B[j - 1], p);
        B[0] = addmod(mulrec_shifted(B[0], as, R) >> s, A[d - r], p);
    }
}

}  // extern "C"
