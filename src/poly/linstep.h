// Internal: the degree-one remainder step A <- A - (a*x + b)*B and the
// scalings shared by the GCDs, Berlekamp-Massey and root finding.
//
// Every coefficient A[i] - a*B[i-1] - b*B[i] is formed as one 128-bit sum
//     (A[i] << s) + ((p - a) << s)*B[i-1] + ((p - b) << s)*B[i]
// and reduced once with the 2-by-1 step of the RECIP record: the sum is below
// d*(2p + 1) <= d*2^64 (d = p << s), so its high word is below d, and its
// remainder by d is the wanted residue shifted left by s. This gives exactly
// the residues of the two-products-then-subtract form, with one reduction per
// coefficient and no hardware division.
#ifndef SPARSEMOD_POLY_LINSTEP_H
#define SPARSEMOD_POLY_LINSTEP_H

#include "arith/modmul.h"

namespace sparsemod {

// Highest index j <= d with A[j] != 0, or -1.
inline int strip_degree(const UINT64 *A, int d) {
    while (d >= 0 && A[d] == 0) --d;
    return d;
}

// a, b residues, B normalised of degree dB, B != A; A of degree dA with room
// for max(dA, dB+1)+1 words; R = recip1(p). A <- A - (a*x + b)*B in place
// (A zero-extended to dB+1 first); returns the new degree of A.
inline int sub_linear_times(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB,
                            UINT64 p, const RECIP &R) {
    if (dB < 0) return dA;
    for (int i = dA + 1; i <= dB + 1; ++i) A[i] = 0;
    const unsigned s = (unsigned)R.shift;
    const UINT64 d = R.dlo, inv = R.inv;
    const UINT64 nas = negmod(a, p) << s, nbs = negmod(b, p) << s;
    {
        u128 u = (u128)(A[0] << s) + (u128)nbs * B[0];
        A[0] = rem_2by1(hi64(u), lo64(u), d, inv) >> s;
    }
    for (int i = 1; i <= dB; ++i) {
        u128 u = (u128)(A[i] << s) + (u128)nas * B[i - 1] + (u128)nbs * B[i];
        A[i] = rem_2by1(hi64(u), lo64(u), d, inv) >> s;
    }
    {
        u128 u = (u128)(A[dB + 1] << s) + (u128)nas * B[dB];
        A[dB + 1] = rem_2by1(hi64(u), lo64(u), d, inv) >> s;
    }
    return strip_degree(A, dA > dB + 1 ? dA : dB + 1);
}

// c a residue, R = recip1(p): A[i] = c*A[i] mod p for i = 0..d; nothing for c = 1.
// The same residues as scaling with one hardware division per coefficient.
inline void scale_by(UINT64 c, UINT64 *A, int d, const RECIP &R) {
    if (c == 1) return;
    const unsigned s = (unsigned)R.shift;
    const UINT64 cs = c << s;
    for (int i = 0; i <= d; ++i) A[i] = mulrec_shifted(A[i], cs, R) >> s;
}

// A[d] invertible modulo the prime p, R = recip1(p): A = A / A[d], A[d] set to 1.
// Nothing for d < 0 or A[d] = 1.
inline void make_monic(UINT64 *A, int d, UINT64 p, const RECIP &R) {
    if (d < 0 || A[d] == 1) return;
    UINT64 u = modinv64s((long long)A[d], (long long)p);
    scale_by(u, A, d - 1, R);
    A[d] = 1;
}

}  // namespace sparsemod

#endif
