// Monic GCD of two dense polynomials modulo a prime, by the Euclidean
// remainder sequence run in place in the two input arrays.
#include <cstdio>
#include <cstring>

#include "poly/linstep.h"
#include "poly/scaled_step.h"

using namespace sparsemod;

namespace {

// The end of the remainder sequence from (U, V), du >= dv >= 0, du <= kScaledMax,
// without inverting leading words: every remainder is the exact one times a
// unit (scaled_remainder; an occasional drop of two or more degrees goes
// through poldiv64s, whose remainder is exact). The units are invertible and
// the monic gcd is unchanged exactly when every leading word used as a
// divisor is invertible, that is when their product pi is, which one
// inversion at the end checks (with p prime it always is). Then V (degree dv)
// is the gcd times a unit, *winv the inverse of V[dv], and the result true.
// Otherwise (p not prime) U, V, du and dv are put back as they were, from a
// copy on the stack, and the result is false: the caller goes on with the
// inverting steps, which then report what they find.
bool scaled_tail(UINT64 *&U, UINT64 *&V, int &du, int &dv, UINT64 p, const RECIP &P, UINT64 *winv) {
    UINT64 saved[kScaledTailStackWords];
    UINT64 *const U0 = U, *const V0 = V;
    const int du0 = du, dv0 = dv;
    std::memcpy(saved, U, (size_t)(du + 1) * sizeof(UINT64));
    std::memcpy(saved + du + 1, V, (size_t)(dv + 1) * sizeof(UINT64));
    UINT64 pi = 1;
    while (dv > 0) {
        pi = mulrec(pi, V[dv], P);
        const int r = du - dv <= 1 ? scaled_remainder(U, V, du, dv, p, P) : poldiv64s(U, V, du, dv, p);
        if (r < 0) break;
        UINT64 *t = U;
        U = V, du = dv;
        V = t, dv = r;
    }
    const UINT64 lead = V[dv];
    const UINT64 t = modinv64s((long long)mulrec(pi, lead, P), (long long)p);
    if (t == 0) {
        U = U0, V = V0, du = du0, dv = dv0;
        std::memcpy(U, saved, (size_t)(du + 1) * sizeof(UINT64));
        std::memcpy(V, saved + du + 1, (size_t)(dv + 1) * sizeof(UINT64));
        return false;
    }
    *winv = mulrec(t, pi, P);
    return true;
}

}  // namespace

extern "C" {

// dA, dB >= 0 (else fatal "division by zero"), A != B, p prime: the monic gcd
// ends in A[0..dG]; B is clobbered; returns dG.
int polgcd64s(UINT64 *A, UINT64 *B, int dA, int dB, UINT64 p) {
    if (dB < 0) fatal("division by zero");
    SPARSEMOD_ASSERT(modulus_in_range(p) && A != B && reduced(A, dA, p) && reduced(B, dB, p));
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
    // Whether the inversion-free end of the sequence has been tried.
    // (Not for a zero A, which the general step reports as a division by zero.)
    bool tail_tried = dA < 0 || A[dA] == 0 || B[dB] == 0;
    for (;;) {
        int g;
        if (!general_only && !tail_tried && du <= kScaledMax) {
            tail_tried = true;
            if (scaled_tail(U, V, du, dv, p, P, &w_next)) {
                have_w = true;
                break;
            }
            have_w = false;
            continue;
        }
        if (!general_only && dv > 0 && du - dv == 1) {
            // Degree-one step: the quotient a*x + b from the top two words.
            UINT64 w = have_w ? w_next : modinv64s((long long)V[dv], (long long)p);
            UINT64 a, b;
            linear_quotient(U, du, V, dv, w, p, P, &a, &b);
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
