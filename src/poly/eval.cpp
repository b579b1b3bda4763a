// Evaluation of a dense polynomial at one point or at many points.
#include "arith/modmul.h"

using namespace sparsemod;

namespace {

// A(x) mod p by Horner's rule from the top; d >= 0, x < p.
inline UINT64 horner(const UINT64 *A, int d, UINT64 x, UINT64 p, const RECIP &R) {
    UINT64 xs = x << R.shift;
    UINT64 r = A[d];
    for (int i = d - 1; i >= 0; i--) r = addmod(A[i], mulrec_shifted(r, xs, R) >> R.shift, p);
    return r;
}

}  // namespace

extern "C" {

// x < p; 0 for the zero polynomial.
UINT64 poleval64s(const UINT64 *A, int d, UINT64 x, UINT64 p) {
    RECIP R = recip1(p);
    if (d < 0) return 0;
    return horner(A, d, x, p, R);
}

// Y[i] = A(X[i]) for i = 0..n-1 in order; Y may be X (X[i] is read before Y[i] is written).
void polmultieval64s(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int n, UINT64 p) {
    if (n <= 0) return;
    RECIP R = recip1(p);
    for (int i = 0; i < n; i++) Y[i] = d < 0 ? 0 : horner(A, d, X[i], p, R);
}

}  // extern "C"
