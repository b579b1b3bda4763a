// Internal: the degree-one remainder step A <- A - (a*x + b)*B shared by the
// GCDs and Berlekamp-Massey, its quotient, and its scalar coefficient forms.
#ifndef SPARSEMOD_POLY_LINSTEP_H
#define SPARSEMOD_POLY_LINSTEP_H

#include "arith/modmul.h"
#include "poly/dense.h"
#include "poly/linstep_lanes.h"
#include "poly/stepped_inverse.h"
#include "tune.h"

namespace sparsemod {

// V[dv] invertible with inverse w, dv >= 1, du = dv + 1: the quotient a*x + b
// of U by V from their top two words, a = U[du]*w and b = (U[du-1] -
// a*V[dv-1])*w, formed as U[du-1]*w - a*(V[dv-1]*w): the same residue with one
// product fewer on the dependent chain from one step to the next.
inline void linear_quotient(const UINT64 *U, int du, const UINT64 *V, int dv, UINT64 w, UINT64 p, const RECIP &P,
                            UINT64 *a, UINT64 *b) {
    SPARSEMOD_ASSERT(dv >= 1 && du == dv + 1 && w < p);
    *a = mulrec(U[du], w, P);
    const UINT64 uw = mulrec(U[du - 1], w, P), vw = mulrec(V[dv - 1], w, P);
    *b = submod(uw, mulrec(*a, vw, P), p);
}

// One coefficient of A - (a*x + b)*B (at the two ends the caller passes 0
// for the missing B[-1] or B[dB+1]): each new coefficient A[i] - a*B[i-1] -
// b*B[i] is computed exactly, as the two-products-then-subtract form gives
// it, in one of two ways:
//   - p < 2^62: with the precomputed quotients aq = floor(a*2^64/p) and
//     bq = floor(b*2^64/p), t = a*B[i-1] + b*B[i] - (hi(aq*B[i-1]) +
//     hi(bq*B[i]))*p modulo 2^64 lies in [0, 4p) (each quotient is short by
//     at most one), so two conditional subtractions give the residue; the
//     word is exact, 4p < 2^64;
//   - otherwise: the 128-bit sum (A[i] << s) + ((p-a) << s)*B[i-1] +
//     ((p-b) << s)*B[i] is below d*(2p+1) <= d*2^64 (d = p << s): it does
//     not wrap, its high word is below d, and one 2-by-1 reduction by the
//     RECIP record gives the residue shifted by s.
// Neither uses a hardware division. On processors with AVX-512 the long
// loops run eight coefficients at a time instead, on those with AVX2 only
// four at a time for p < 2^61 (linstep_lanes.h), with the same words.
struct LinearStep {
    UINT64 a, b, aq, bq, p, p2, nas, nbs;
    RECIP R;
    bool shoup, x8 = false, x4 = false;
    LinearStep(UINT64 a_, UINT64 b_, UINT64 p_, const RECIP &R_) : a(a_), b(b_), p(p_), R(R_) {
        shoup = p < (1ULL << 62);
        x8 = linear_step_x8_taken();
        x4 = linear_step_x4_taken(p);
        p2 = 2 * p;
        nas = negmod(a, p) << R.shift;
        nbs = negmod(b, p) << R.shift;
        if (shoup || x8) {
            aq = shoup_quotient(a, R);
            bq = shoup_quotient(b, R);
        }
    }
    inline UINT64 reduce4(UINT64 t) const {  // t < 4p: t mod p
        t = t >= p2 ? t - p2 : t;
        return t >= p ? t - p : t;
    }
    // A_i - a*u - b*v, u = B[i-1], v = B[i].
    inline UINT64 shoup_coef(UINT64 Ai, UINT64 u, UINT64 v) const {
        UINT64 q = hi64((u128)aq * u) + hi64((u128)bq * v);
        UINT64 t = a * u + b * v - q * p;
        return submod(Ai, reduce4(t), p);
    }
    inline UINT64 record_coef(UINT64 Ai, UINT64 u, UINT64 v) const {
        const unsigned s = (unsigned)R.shift;
        u128 w = (u128)(Ai << s) + (u128)nas * u + (u128)nbs * v;
        return rem_2by1(hi64(w), lo64(w), R.dlo, R.inv) >> s;
    }
    inline UINT64 coef(UINT64 Ai, UINT64 u, UINT64 v) const {
        return shoup ? shoup_coef(Ai, u, v) : record_coef(Ai, u, v);
    }
};

// Loop over i in [lo, hi] writing A[i] = A[i] - a*B[i-1] - b*B[i] (1 <= lo),
// one inversion step per coefficient when inv is given. The inversion state
// is held in locals for the loop, so that its division chain does not pass
// through memory.
template <bool Shoup>
inline void linear_step_range(UINT64 *A, const UINT64 *B, int lo, int hi, const LinearStep &L,
                              SteppedInverse *inv) {
    int i = lo;
    if (inv && !inv->done) {
        long long x = inv->x, c = inv->c, f = inv->f, e = inv->e;
        bool done = false;
#ifdef SPARSEMOD_HAVE_X8
        // Four coefficients to a division where the four-lane step is taken
        // and the range is long enough (kX4InvertingMin) for the whole chain
        // (about 35 divisions for a 60-bit prime) to run inside it; on
        // shorter ranges one coefficient to a division hides more of it.
        if (Shoup && L.x4 && hi - i >= kX4InvertingMin)
            i = linear_step_x4_inverting(A, B, i, hi, L, x, c, f, e, done);
#endif
        for (; !done && i <= hi; ++i) {
            A[i] = Shoup ? L.shoup_coef(A[i], B[i - 1], B[i]) : L.record_coef(A[i], B[i - 1], B[i]);
            done = euclid_step(x, c, f, e);
        }
        inv->x = x, inv->c = c, inv->f = f, inv->e = e, inv->done = done;
    }
#ifdef SPARSEMOD_HAVE_X8
    if (L.x8 && hi - i >= 15) {
        if (L.p < (1ULL << 61))
            linear_step_x8<true>(A, B, i, hi, L.a, L.b, L.aq, L.bq, L.p);
        else
            linear_step_x8<false>(A, B, i, hi, L.a, L.b, L.aq, L.bq, L.p);
        return;
    }
    if (Shoup && L.x4 && hi - i >= 7) {
        linear_step_x4(A, B, i, hi, L);
        return;
    }
#endif
    for (; i <= hi; ++i) A[i] = Shoup ? L.shoup_coef(A[i], B[i - 1], B[i]) : L.record_coef(A[i], B[i - 1], B[i]);
}

// a, b residues, B normalised of degree dB, B != A; A of degree dA with room
// for max(dA, dB+1)+1 words; R = recip1(p). A <- A - (a*x + b)*B in place
// (A zero-extended to dB+1 first); returns the new degree of A.
//
// With winv given and dB >= 1, *winv receives the inverse modulo p of the new
// A[dB-1] (0 when it has none, also when that word is 0), the leading word of
// the remainder when the step lowers the degree below dB as it should.
// The remainder sequences that call this invert that word next; the
// inverse is computed here, one Euclidean step per coefficient, inside the
// loop, so that the division chain of the inversion runs alongside the
// products instead of after them. It is the same word modinv64s returns.
inline int sub_linear_times(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB,
                            UINT64 p, const RECIP &R, UINT64 *winv = nullptr) {
    if (dB < 0) return dA;
    SPARSEMOD_ASSERT(a < p && b < p && A != B && p == record_modulus(R));
    for (int i = dA + 1; i <= dB + 1; ++i) A[i] = 0;
    const LinearStep L(a, b, p, R);
    SteppedInverse inv;
    SteppedInverse *pinv = nullptr;
    int lo = 1, hi = dB;
    if (winv && dB >= 1) {
        // The word that leads the remainder first, then its inversion
        // alongside the other coefficients.
        const int k = dB - 1;
        // (The record form here: it needs no precomputed quotient, which
        // keeps this word early on the chain from one inversion to the next.)
        A[k] = k == 0 ? L.record_coef(A[0], 0, B[0]) : L.record_coef(A[k], B[k - 1], B[k]);
        inv.start(A[k], p);
        pinv = &inv;
        if (k == 0) {
            lo = 1;
        } else {
            if (L.shoup)
                linear_step_range<true>(A, B, k + 1, dB, L, pinv);
            else
                linear_step_range<false>(A, B, k + 1, dB, L, pinv);
            hi = k - 1;
        }
    }
    if (!(winv && dB == 1)) A[0] = L.coef(A[0], 0, B[0]);
    if (L.shoup)
        linear_step_range<true>(A, B, lo, hi, L, pinv);
    else
        linear_step_range<false>(A, B, lo, hi, L, pinv);
    A[dB + 1] = L.coef(A[dB + 1], B[dB], 0);
    if (winv && dB >= 1) *winv = A[dB - 1] == 0 ? 0 : inv.finish();
    return strip_degree(A, dA > dB + 1 ? dA : dB + 1);
}

}  // namespace sparsemod

#endif
