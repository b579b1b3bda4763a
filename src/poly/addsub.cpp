// Sums and differences of dense polynomials.
#include "poly/dense.h"

using namespace sparsemod;

extern "C" {

// C = A + B in max(dA, dB)+1 words; C may be A or B (each C[i] is written
// after A[i] and B[i] are read). Only equal degrees can cancel at the top.
int poladd64s(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p) {
    SPARSEMOD_ASSERT(modulus_in_range(p));
    int m = dA < dB ? dA : dB;
    for (int i = 0; i <= m; i++) C[i] = addmod(A[i], B[i], p);
    if (dA > dB) {
        for (int i = dB + 1; i <= dA; i++) C[i] = A[i];
        return dA;
    }
    if (dA < dB) {
        for (int i = dA + 1; i <= dB; i++) C[i] = B[i];
        return dB;
    }
    return strip_degree(C, dA);
}

// C = A - B in max(dA, dB)+1 words; C may be A or B.
int polsub64s(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p) {
    SPARSEMOD_ASSERT(modulus_in_range(p));
    int m = dA < dB ? dA : dB;
    for (int i = 0; i <= m; i++) C[i] = submod(A[i], B[i], p);
    if (dA > dB) {
        for (int i = dB + 1; i <= dA; i++) C[i] = A[i];
        return dA;
    }
    if (dA < dB) {
        for (int i = dA + 1; i <= dB; i++) C[i] = negmod(B[i], p);
        return dB;
    }
    return strip_degree(C, dA);
}

}  // extern "C"
