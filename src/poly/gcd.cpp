// Monic GCD of two dense polynomials modulo a prime, by the Euclidean
// remainder sequence run in place in the two input arrays. At low degree
// the degree-one steps are scaled instead of normalised (no inversion per
// step), which gives the same monic gcd; blocks of them are checked with one
// inversion and undone for a composite modulus, so that every message and
// word of the plain steps is kept.
#include <cstdio>

#include "poly/linstep.h"

using namespace sparsemod;

namespace {

// Below this divisor degree the degree-one steps run scaled (no inversion
// per step), in blocks of kScaledBlock steps; tuned on the benchmark machine
// (see docs/performance.md).
constexpr int kScaledMax = 48;
constexpr int kScaledBlock = 8;

// The scaled degree-one step, du = dv + 1, dv >= 1: with c = V[dv],
// U <- c^2*U - (c*U[du]*x + c*U[du-1] - U[du]*V[dv-1])*V, which is c^2 times
// the remainder U - q*V of the plain step whenever c is invertible (then
// c^2*q is exactly that linear factor). Words du and du-1 of the result are
// 0 for every c and are not formed. Returns the new degree of U.
int scaled_step(UINT64 *U, const UINT64 *V, int du, int dv, UINT64 p, const RECIP &P) {
    const unsigned s = (unsigned)P.shift;
    const UINT64 c = V[dv], u1 = U[du], u0 = U[du - 1], v1 = V[dv - 1];
    const UINT64 c2s = mulrec(c, c, P) << s;
    const UINT64 nas = negmod(mulrec(c, u1, P), p) << s;
    const UINT64 nbs = negmod(submod(mulrec(c, u0, P), mulrec(u1, v1, P), p), p) << s;
    U[0] = sum3_mod(c2s, U[0], nbs, V[0], 0, 0, P);
    for (int i = 1; i < dv; ++i) U[i] = sum3_mod(c2s, U[i], nas, V[i - 1], nbs, V[i], P);
    return strip_degree(U, dv - 1);
}

// The remainder sequence state of polgcd64s.
struct Sequence {
    UINT64 *U, *V;
    int du, dv;
};

// Up to kScaledBlock scaled steps while the degrees differ by one (du <=
// kScaledMax), then one inversion of the product of the leading words used.
// When it is invertible, every step was c^2 times the plain one, the state
// is the plain state up to invertible factors (the same degrees, the same
// monic gcd, the same absence of messages) and the steps stand; *done tells
// whether the remainder reached zero (V then holds the gcd). Otherwise, which
// needs a composite modulus, U and V are put back as they were and false is
// returned: the plain steps then run, with their messages.
bool scaled_block(Sequence &S, bool *done, UINT64 p, const RECIP &P) {
    UINT64 saveU[kScaledMax + 1], saveV[kScaledMax + 1];
    const Sequence start = S;
    polcopy64s(S.U, S.du, saveU);
    polcopy64s(S.V, S.dv, saveV);
    UINT64 leads = 1;
    *done = false;
    for (int k = 0; k < kScaledBlock && S.dv > 0 && S.du - S.dv == 1; ++k) {
        leads = mulrec(leads, S.V[S.dv], P);
        const int g = scaled_step(S.U, S.V, S.du, S.dv, p, P);
        if (g < 0) {
            *done = true;
            break;
        }
        UINT64 *t = S.U;
        S.U = S.V, S.du = S.dv;
        S.V = t, S.dv = g;
    }
    if (modinv64s((long long)leads, (long long)p) != 0) return true;
    S = start;
    polcopy64s(saveU, S.du, S.U);
    polcopy64s(saveV, S.dv, S.V);
    *done = false;
    return false;
}

}  // namespace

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
    // Scaled steps at low degree, until a block of them has to be undone
    // (which needs a composite modulus).
    bool scaled = true;
    for (;;) {
        if (scaled && !general_only && dv > 0 && du - dv == 1 && du <= kScaledMax) {
            Sequence S{U, V, du, dv};
            bool done;
            if (scaled_block(S, &done, p, P)) {
                U = S.U, V = S.V, du = S.du, dv = S.dv;
                have_w = false;
                if (done) break;
                continue;
            }
            scaled = false;
        }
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
