// Internal: the small helpers on dense coefficient vectors that the
// polynomial, interpolation and evaluation code share.
#ifndef SPARSEMOD_POLY_DENSE_H
#define SPARSEMOD_POLY_DENSE_H

#include "arith/modmul.h"

namespace sparsemod {

// Whether A[0..d] are residues modulo p (true for d < 0): the operands of
// the polynomial operations, checked by SPARSEMOD_ASSERT.
inline bool reduced(const UINT64 *A, int d, UINT64 p) {
    for (int i = 0; i <= d; ++i)
        if (A[i] >= p) return false;
    return true;
}

// Highest index j <= d with A[j] != 0, or -1.
inline int strip_degree(const UINT64 *A, int d) {
    while (d >= 0 && A[d] == 0) --d;
    return d;
}

// c a residue, R = recip1(p): A[i] = c*A[i] mod p for i = 0..d; nothing for c = 1.
// The same residues as scaling with one hardware division per coefficient.
inline void scale_by(UINT64 c, UINT64 *A, int d, const RECIP &R) {
    SPARSEMOD_ASSERT(c < record_modulus(R));
    if (c == 1) return;
    const unsigned s = (unsigned)R.shift;
    const UINT64 cs = c << s;
    for (int i = 0; i < d + 1; ++i) A[i] = mulrec_shifted(A[i], cs, R) >> s;
}

// A[d] invertible modulo the prime p, R = recip1(p): A = A / A[d], A[d] set to 1.
// Nothing for d < 0 or A[d] = 1.
inline void make_monic(UINT64 *A, int d, UINT64 p, const RECIP &R) {
    if (d < 0 || A[d] == 1) return;
    SPARSEMOD_ASSERT(A[d] != 0 && A[d] < p);
    UINT64 u = modinv64s((long long)A[d], (long long)p);
    scale_by(u, A, d - 1, R);
    A[d] = 1;
}

}  // namespace sparsemod

#endif
