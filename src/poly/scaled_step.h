// Internal: the remainder step without an inversion, for the short ends of
// the remainder sequence of polgcd64s.
#ifndef SPARSEMOD_POLY_SCALED_STEP_H
#define SPARSEMOD_POLY_SCALED_STEP_H

#include "arith/modmul.h"
#include "poly/dense.h"
#include "tune.h"

namespace sparsemod {

// The inversion-free end of the remainder sequence in polgcd64s starts at
// degree kScaledMax of the dividend (tune.h), for every p. The stack copy of
// the pair it keeps (to start again with inversions when the modulus turns
// out not to be prime) takes kScaledTailStackWords words, 2064 bytes.
constexpr int kScaledTailStackWords = 2 * (kScaledMax + 1);

// The remainder step without an inversion (ScaledStep), for the short ends of remainder
// sequences, where inverting each new leading word (a chain of about 35
// dependent divisions) costs more than the step itself: with u = lc(U) and
// v = lc(V), the remainder of U by V times the unit v^2 (degrees differing by
// one) or v (equal degrees) is c*U - (a*x + b)*V for the residues
//     c = v^2, a = v*u, b = v*U[du-1] - u*V[dv-1]   (du = dv + 1),
//     c = v,   a = 0,   b = u                       (du = dv).
// Each coefficient is the 128-bit sum (c << s)*U[i] + ((p-a) << s)*V[i-1] +
// ((p-b) << s)*V[i], a multiple of 2^s reduced by the RECIP record (d = p << s,
// every shifted factor at most d - 2^s < d, every other factor at most p - 1):
//   - p <= 2^62 (!Big): the whole sum is below 3*d*(p-1) < d*2^64, so its high
//     word is below d and one 2-by-1 step gives the residue;
//   - p > 2^62 (Big): the sum may pass d*2^64 (and 2^128); sum3_mod keeps
//     its carry and takes d off the high word once, then one 2-by-1 step.
// The residues are those of the three-products-then-subtract form.
struct ScaledStep {
    UINT64 cs, nas, nbs;
    RECIP R;
    ScaledStep(UINT64 c, UINT64 a, UINT64 b, UINT64 p, const RECIP &R_) : R(R_) {
        cs = c << R.shift;
        nas = negmod(a, p) << R.shift;
        nbs = negmod(b, p) << R.shift;
    }
    // c*x - a*u - b*v mod p, u = V[i-1], v = V[i].
    template <bool Big>
    inline UINT64 coef(UINT64 x, UINT64 u, UINT64 v) const {
        if (Big) return sum3_mod(cs, x, nas, u, nbs, v, R);
        const u128 w = (u128)cs * x + (u128)nas * u + (u128)nbs * v;
        return rem_2by1(hi64(w), lo64(w), R.dlo, R.inv) >> R.shift;
    }
};

// U[i] = c*U[i] - a*V[i-1] - b*V[i] for i = 0..k (V[-1] read as 0), k >= 0.
template <bool Big>
inline void scaled_step_range(UINT64 *U, const UINT64 *V, int k, const ScaledStep &S) {
    U[0] = S.coef<Big>(U[0], 0, V[0]);
    for (int i = 1; i <= k; ++i) U[i] = S.coef<Big>(U[i], V[i - 1], V[i]);
}

// du = dv + 1 or du = dv, dv >= 1, V[dv] != 0, U != V: U <- the remainder of U
// by V times v^2 (or v), in U[0..dv-1]; returns its degree. No inversion.
inline int scaled_remainder(UINT64 *U, const UINT64 *V, int du, int dv, UINT64 p, const RECIP &R) {
    SPARSEMOD_ASSERT(dv >= 1 && (du == dv || du == dv + 1) && V[dv] != 0 && U != V);
    const UINT64 u = U[du], v = V[dv];
    UINT64 c, a, b;
    if (du == dv) {
        c = v, a = 0, b = u;
    } else {
        c = mulrec(v, v, R);
        a = mulrec(v, u, R);
        b = submod(mulrec(v, U[du - 1], R), mulrec(u, V[dv - 1], R), p);
    }
    const ScaledStep S(c, a, b, p, R);
    if (p > (1ULL << 62))
        scaled_step_range<true>(U, V, dv - 1, S);
    else
        scaled_step_range<false>(U, V, dv - 1, S);
    return strip_degree(U, dv - 1);
}

}  // namespace sparsemod

#endif
