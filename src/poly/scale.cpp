// Scaling a dense polynomial by a constant and making it monic.
#include "arith/modmul.h"

using namespace sparsemod;

namespace {

// A[0..n-1] = c*A[i] mod p for any word c. Short vectors take one hardware
// division per word; longer ones build the RECIP record of p once (one
// division) and take the record product with A[i] as the shifted factor, so
// that c need not be reduced. Both give the residues of mul64s.
inline void scale_words(UINT64 c, UINT64 *A, int n, UINT64 p) {
    if (n <= 2) {
        for (int i = 0; i < n; i++) A[i] = mulmod_div(c, A[i], p);
        return;
    }
    const RECIP R = recip1(p);
    const unsigned s = (unsigned)R.shift;
    for (int i = 0; i < n; i++) A[i] = mulrec_shifted(c, A[i] << s, R) >> s;
}

}  // namespace

extern "C" {

// c any word: 1 changes nothing, 2^64-1 negates, anything else multiplies.
void polscamul64s(UINT64 c, UINT64 *A, int d, UINT64 p) {
    if (d < 0 || c == 1) return;
    if (c == ~(UINT64)0) {
        for (int i = 0; i <= d; i++) A[i] = negmod(A[i], p);
        return;
    }
    scale_words(c, A, d + 1, p);
}

// A[d] invertible mod p: divides A by A[d]; the leading word is set to 1.
void monic64s(UINT64 *A, int d, UINT64 p) {
    if (d < 0 || A[d] == 1) return;
    const UINT64 u = modinv64s((long long)A[d], (long long)p);
    scale_words(u, A, d, p);
    A[d] = 1;
}

}  // extern "C"
