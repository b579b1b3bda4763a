// Monic GCD of two dense polynomials modulo a prime, by the Euclidean
// remainder sequence run in place in the two input arrays.
#include <cstdio>

#include "poly/linstep.h"

using namespace sparsemod;

extern "C" {

// dA, dB >= 0 (else fatal "division by zero"), A != B, p prime: the monic gcd
// ends in A[0..dG]; B is clobbered; returns dG.
int polgcd64s(UINT64 *A, UINT64 *B, int dA, int dB, UINT64 p) {
    if (dB < 0) fatal("division by zero");
    const RECIP P = recip1(p);
    UINT64 *U = A, *V = B;
    int du = dA, dv = dB;
    if (dB > dA) {
        U = B, du = dB;
        V = A, dv = dA;
    }
    // After a failed degree-one step the sequence proceeds by general
    // division only: retrying the step on the same pair (which the exchange
    // hands back after a division with du < dv) would change nothing again
    // and never end. For a prime p and reduced words no step fails.
    bool general_only = false;
    // The inverse of V[dv] when a degree-one step computed it.
    UINT64 w_next = 0;
    bool have_w = false;
    for (;;) {
        int g;
        if (!general_only && dv > 0 && du - dv == 1) {
            // Degree-one step: the quotient a*x + b from the top two words.
            UINT64 w = have_w ? w_next : modinv64s((long long)V[dv], (long long)p);
            // b = (U[du-1] - a*V[dv-1])*w, formed as U[du-1]*w - a*(V[dv-1]*w):
            // the same residue with one product fewer on the dependent chain.
            UINT64 a = mulrec(U[du], w, P);
            UINT64 uw = mulrec(U[du - 1], w, P), vw = mulrec(V[dv - 1], w, P);
            UINT64 b = submod(uw, mulrec(a, vw, P), p);
            // The step of polsubmulP (the same words, with the inversion of
            // the next leading word folded in), and its report when the
            // degree did not change.
            g = sub_linear_times(U, V, a, b, du, dv, p, P, &w_next);
            if (g < 0) {
                w_next = w;  // V stays: its inverse is w
                have_w = true;
                break;
            }
            have_w = g == dv - 1;
            if (g == du) printf("polsubmul failure: dAin=%d dAout=%d\n", du, g);
            if (g >= dv) {
                // The remainder did not drop below the divisor (p not prime or
                // words not reduced); carry on from the exchanged pair.
                puts("failure");
                general_only = true;
            }
        } else {
            g = poldiv64s(U, V, du, dv, p);
            if (g < 0) break;  // V stays, and so does what is known of its inverse
            have_w = false;
        }
        UINT64 *t = U;
        U = V, du = dv;
        V = t, dv = g;
    }
    if (V != A) polcopy64s(V, dv, A);
    // Made monic as monic64s does; a known inverse of the leading word is
    // used rather than computed again, and a constant needs none.
    if (dv == 0) {
        A[0] = 1;
    } else if (A[dv] != 1) {
        scale_by(have_w ? w_next : modinv64s((long long)A[dv], (long long)p), A, dv - 1, P);
        A[dv] = 1;
    }
    return dv;
}

}  // extern "C"
