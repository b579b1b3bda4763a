// The Vandermonde matrix of n points modulo p, one row per point.
#include <cstddef>

#include "arith/modmul.h"

using namespace sparsemod;

extern "C" {

// n <= 0 writes nothing; x[i] any words: M[i*n + j] = x[i]^j mod p, row-major.
// Each step multiplies the running power (a residue) by the point with the
// RECIP product, the same residues as one hardware division per entry. Four
// rows advance together so that their independent chains of products overlap.
void VandermondeMatrix(UINT64 *M, int n, const UINT64 *x, UINT64 p) {
    if (n <= 0) return;
    const RECIP R = recip1(p);
    const unsigned s = (unsigned)R.shift;
    const size_t N = (size_t)n;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        UINT64 *r0 = M + (size_t)i * N, *r1 = r0 + N, *r2 = r1 + N, *r3 = r2 + N;
        const UINT64 x0 = x[i], x1 = x[i + 1], x2 = x[i + 2], x3 = x[i + 3];
        UINT64 b0 = 1, b1 = 1, b2 = 1, b3 = 1;
        for (int j = 0; j < n; ++j) {
            r0[j] = b0, r1[j] = b1, r2[j] = b2, r3[j] = b3;
            b0 = mulrec_shifted(x0, b0 << s, R) >> s;
            b1 = mulrec_shifted(x1, b1 << s, R) >> s;
            b2 = mulrec_shifted(x2, b2 << s, R) >> s;
            b3 = mulrec_shifted(x3, b3 << s, R) >> s;
        }
    }
    for (; i < n; ++i) {
        UINT64 *row = M + (size_t)i * N;
        const UINT64 xi = x[i];
        UINT64 b = 1;
        for (int j = 0; j < n; ++j) {
            row[j] = b;
            b = mulrec_shifted(xi, b << s, R) >> s;
        }
    }
}

}  // extern "C"
