// The feedback polynomial of a sequence modulo a prime, by the Euclidean form
// of Berlekamp-Massey: the half extended Euclidean algorithm on x^n and the
// reversed sequence, stopped once the remainder drops below degree n/2.
//
// From kMasseyMin terms on, the shortest recurrence is first sought by
// Massey's shift-register form, which takes about a third of the products
// (a discrepancy dot product and one scaled row per term, against the two
// three-word passes per step of the remainder sequence). When the terms
// used have a recurrence of order L <= m = n/2, the shortest one is unique
// and both forms give it: Massey's connection polynomial C (C[0] = 1) is
// the reversal of the monic feedback polynomial, Lambda_i = C[L - i]. Massey
// stops as soon as the order would pass m; the remainder sequence then gives
// what its own steps produce. The shift-register form needs a field, so it
// is taken for prime moduli only (a deterministic Miller-Rabin test), and
// only where the steps of the remainder sequence do not run eight
// coefficients at a time (linstep.h: AVX-512, every p), where the sequence
// is the faster (at t = 1024 near 2^63, 1.2 ms against 1.9 ms). Four at a
// time (AVX2, p < 2^61) it is not: 3.3 ms against 2.85 ms for Massey's form
// at t = 1024, p = 2^60 - 93.
#include "arith/primality.h"
#include "interp/massey.h"
#include "poly/accum.h"
#include "poly/linstep.h"
#include "tune.h"

using namespace sparsemod;

namespace {

}  // namespace

extern "C" {

// a[0..N-1] residues, N >= 0, p prime; L: floor(N/2)+1 words; W: 6*floor(N/2)+3
// words (four slots: dividend, divisor and their two cofactors, whose roles
// swap at every step). Returns deg of the monic feedback polynomial in L, or
// -1 (L untouched) when the terms used are all zero but the input is not.
int BerlekampMassey64s(const UINT64 *a, int N, UINT64 *L, UINT64 *W, UINT64 p) {
    if (N < 0) N = 0;  // no terms: the constant 1, as for N = 0
    SPARSEMOD_ASSERT(modulus_in_range(p) && reduced(a, N - 1, p));
    while (N > 0 && a[N - 1] == 0) --N;
    const int m = N / 2, n = 2 * m;
    if (n == 0) {
        L[0] = 1;
        return 0;
    }
    UINT64 *A = W, *B = W + n + 1;                      // x^n, then the reversed sequence
    UINT64 *V0 = W + 2 * n + 1, *V1 = W + 2 * n + m + 2;  // their cofactors
    vecfill64s(0, A, n);
    A[n] = 1;
    for (int i = 0; i < n; ++i) B[i] = a[n - 1 - i];
    int dA = n, dB = strip_degree(B, n - 1);
    if (dB < 0) return -1;
    V1[0] = 1;
    int d0 = -1, d1 = 0;
    if (dB < m) {
        L[0] = 1;
        return 0;
    }
    const RECIP P = recip1(p);
    if (n >= kMasseyMin && !linear_step_x8_taken() && is_prime_word(p, P)) {
        // In the cofactor slots, whose start is set again when Massey stops.
        const int d = massey(a, n, m, L, V0, p, P);
        if (d >= 0) return d;
        V1[0] = 1;
    }
    UINT64 u_next = 0;  // the inverse of B[dB] when have_u
    bool have_u = false;
    for (;;) {
        int dr, dv;
        if (dB > 0 && dA - dB == 1) {
            UINT64 u = have_u ? u_next : modinv64s((long long)B[dB], (long long)p);
            UINT64 q1, q0;
            linear_quotient(A, dA, B, dB, u, p, P, &q1, &q0);
            dr = sub_linear_times(A, B, q1, q0, dA, dB, p, P, &u_next);
            have_u = dr == dB - 1;
            dv = sub_linear_times(V0, V1, q1, q0, d0, d1, p, P);
        } else {
            have_u = false;
            dr = poldiv64s(A, B, dA, dB, p);
            int dl = polmul64s(A + dB, V1, L, dA - dB, d1, p);
            dv = polsub64s(V0, L, V0, d0, dl, p);
        }
        UINT64 *t = A;
        A = B, dA = dB;
        B = t, dB = dr;
        t = V0;
        V0 = V1, d0 = d1;
        V1 = t, d1 = dv;
        if (dr < m) break;
    }
    polcopy64s(V1, d1, L);
    make_monic(L, d1, p, P);
    return d1;
}

}  // extern "C"
