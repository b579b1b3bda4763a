// The Vandermonde matrix of n points modulo p, one row per point.
#include <cstddef>

#include "arith/modmul.h"

using namespace sparsemod;

extern "C" {

// n <= 0 writes nothing; x[i] any words: M[i*n + j] = x[i]^j mod p, row-major.
// Each step multiplies the running power (a residue) by the point, with the
// RECIP product: the same residues as one hardware division per entry.
void VandermondeMatrix(UINT64 *M, int n, const UINT64 *x, UINT64 p) {
    if (n <= 0) return;
    const RECIP R = recip1(p);
    const unsigned s = (unsigned)R.shift;
    for (int i = 0; i < n; ++i) {
        UINT64 *row = M + (size_t)i * (size_t)n;
        const UINT64 xi = x[i];
        UINT64 b = 1;
        for (int j = 0; j < n; ++j) {
            row[j] = b;
            b = mulrec_shifted(xi, b << s, R) >> s;
        }
    }
}

}  // extern "C"
