// The derivative of a dense polynomial.
#include "poly/dense.h"

using namespace sparsemod;

extern "C" {

// d <= p: D[i-1] = i*A[i] for i = 1..d; D may be A (A[i] is read one step
// before D[i] overwrites it). Returns the stripped degree, -1 for constants.
int poldiff64s(const UINT64 *A, int d, UINT64 *D, UINT64 p) {
    RECIP R = recip1(p);
    if (d <= 0) return -1;
    for (int i = 1; i <= d; i++) D[i - 1] = mulrec((UINT64)i, A[i], R);
    return strip_degree(D, d - 1);
}

}  // extern "C"
