// Evaluation of a dense polynomial at one point or at many points.
#include "arith/modmul.h"

using namespace sparsemod;

namespace {

// A(x) mod p, d >= 0, x < p. Horner's rule is one chain of dependent
// products; here the coefficients are split by index mod 4, A(x) =
// H0(x^4) + x*H1(x^4) + x^2*H2(x^4) + x^3*H3(x^4), and the four Horner chains
// in y = x^4 run side by side, so four products are in flight at once. The
// result is the residue of A(x), the same word as plain Horner's rule gives.
// Running values stay below 2p (a residue of the record product plus a
// coefficient) and are reduced once at the end; the record product takes any
// word as its first factor.
inline UINT64 horner(const UINT64 *A, int d, UINT64 x, UINT64 p, const RECIP &R) {
    const unsigned s = (unsigned)R.shift;
    const UINT64 xs = x << s;
    auto reduce = [p](UINT64 v) { return v >= p ? v - p : v; };
    if (d < 8) {
        UINT64 r = A[d];
        for (int i = d - 1; i >= 0; i--) r = A[i] + (mulrec_shifted(r, xs, R) >> s);
        return reduce(r);
    }
    // Indices 0 .. 4M-1 go to the four chains; the top d+1-4M coefficients
    // (at most three) are summed first and lead chain 0 (x^(4M) = y^M).
    const int M = (d + 1) / 4;
    UINT64 h0 = 0;
    for (int i = d; i >= 4 * M; i--) h0 = A[i] + (mulrec_shifted(h0, xs, R) >> s);
    const UINT64 x2 = mulrec_shifted(x, xs, R) >> s;
    const UINT64 y = mulrec_shifted(x2, x2 << s, R) >> s;
    const UINT64 ys = y << s;
    UINT64 h1 = 0, h2 = 0, h3 = 0;
    for (int j = M - 1; j >= 0; j--) {
        const UINT64 *a = A + 4 * j;
        h0 = a[0] + (mulrec_shifted(h0, ys, R) >> s);
        h1 = a[1] + (mulrec_shifted(h1, ys, R) >> s);
        h2 = a[2] + (mulrec_shifted(h2, ys, R) >> s);
        h3 = a[3] + (mulrec_shifted(h3, ys, R) >> s);
    }
    UINT64 r = reduce(h2) + (mulrec_shifted(reduce(h3), xs, R) >> s);
    r = reduce(h1) + (mulrec_shifted(reduce(r), xs, R) >> s);
    r = reduce(h0) + (mulrec_shifted(reduce(r), xs, R) >> s);
    return reduce(r);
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
