// Filling, copying and comparing plain vectors and dense polynomials, and
// random monic polynomials from the library's generator.
#include "sparsemod.h"

extern "C" {

// n <= 0 writes nothing.
void vecfill64s(UINT64 x, UINT64 *v, int n) {
    for (int i = 0; i < n; i++) v[i] = x;
}

// A and B disjoint or the same array; d < 0 copies nothing.
void polcopy64s(const UINT64 *A, int d, UINT64 *B) {
    if (A == B) return;
    for (int i = 0; i <= d; i++) B[i] = A[i];
}

// d >= 0: d draws of rand64s(p), lowest coefficient first, then A[d] = 1.
// A negative d writes nothing and draws nothing.
void polrand64s(UINT64 *A, int d, UINT64 p) {
    if (d < 0) return;
    for (int i = 0; i < d; i++) A[i] = (UINT64)rand64s((long long)p);
    A[d] = 1;
}

// Stops at the first difference; 1 for n <= 0.
int vecequal64s(const UINT64 *u, const UINT64 *v, int n) {
    for (int i = 0; i < n; i++)
        if (u[i] != v[i]) return 0;
    return 1;
}

// Compares A[0..d] with B[0..d]; 1 for d < 0.
int polequal64s(const UINT64 *A, const UINT64 *B, int d) {
    return vecequal64s(A, B, d + 1 > 0 ? d + 1 : 0);
}

}  // extern "C"
