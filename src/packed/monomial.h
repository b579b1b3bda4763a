// Internal: the packed monomial word of a POLY node and the terms of a POLY,
// read in one place.
//
// A POLY in n variables packs each monomial into one word: n exponent fields
// of b = floor(64 / (n + 1)) bits, the last variable in the lowest field and
// variable v (counted from 1) at shift (n - v) b, and the total degree above
// them from bit n b up. Every reader of the format (list evaluation, the
// recursive evaluator, degree bounds, supports, degree-collected evaluation)
// goes through MonomialLayout, so the shift arithmetic exists once.
//
// Widths are chosen so that no shift is ever by 64 or by a negative amount:
// n <= 0 gives one field of 64 bits (no exponent fields; the whole word is
// the total degree), and n >= 64 gives b = 0 (every field reads 0).
#ifndef SPARSEMOD_DAG_MONOMIAL_H
#define SPARSEMOD_DAG_MONOMIAL_H

#include "dag/node.h"

namespace sparsemod {

// More variables than this leave no bit per field in a packed monomial
// (at least two fields of one bit or more in 64 bits); every reader of POLY
// nodes, and the point tables of the recursive evaluator, are sized by it.
constexpr int kMaxPolyVars = 63;

struct MonomialLayout {
    int n;        // number of exponent fields (0 when the caller's n <= 0)
    unsigned b;   // field width in bits, 0 .. 64
    UINT64 mask;  // 2^b - 1 (all ones for b = 64)

    explicit MonomialLayout(int nvars) {
        if (nvars <= 0) {
            n = 0;
            b = 64;
            mask = ~(UINT64)0;
        } else {
            n = nvars;
            b = (unsigned)(64 / ((long long)nvars + 1));
            mask = b == 0 ? 0 : b == 64 ? ~(UINT64)0 : ((UINT64)1 << b) - 1;
        }
    }

    // Field i counted from the lowest (field i holds variable n - i), 0 <= i < n.
    UINT64 field(UINT64 w, int i) const { return shr(w, (unsigned)i * b) & mask; }

    // Field i of the word of a POLY in N variables (1 <= N <= kMaxPolyVars, 0 <= i < N),
    // the same value as MonomialLayout(N).field(w, i), with the width known
    // at compile time (constant shifts and mask in loops specialised on N).
    template <int N>
    static UINT64 field_of(UINT64 w, int i) {
        static_assert(N >= 1 && N <= kMaxPolyVars, "a POLY has 1 to 63 variables here");
        constexpr unsigned width = 64 / (N + 1);
        return (w >> ((unsigned)i * width)) & (((UINT64)1 << width) - 1);
    }

    // Total degree: the word above the exponent fields, unmasked.
    UINT64 total_degree(UINT64 w) const { return shr(w, (unsigned)n * b); }

    // For hot loops: the shift of field i, 0 <= i < n, always below 64 (so
    // it needs no range test), and the field that starts at such a shift.
    unsigned field_shift(int i) const { return (unsigned)i * b; }
    UINT64 field_at(UINT64 w, unsigned shift) const { return (w >> shift) & mask; }

  private:
    static UINT64 shr(UINT64 w, unsigned s) { return s >= 64 ? 0 : w >> s; }
};

// The supports and the degree-collected evaluation keep their tables in
// fixed arrays of this many variables.
constexpr int kMaxPackedVars = 32;

// Term i (from 0) of a POLY: the monomial word 2 + 2i, the coefficient 3 + 2i.
inline UINT64 term_monomial(DAG f, long long i) { return f[2 + 2 * i]; }
inline UINT64 term_coefficient(DAG f, long long i) { return f[3 + 2 * i]; }

// fatal(msg) unless f is a POLY node (an immediate word is none).
inline void require_poly(DAG f, const char *msg) {
    if (dag_id(f) != POLY) fatal(msg);
}

// The terms of a POLY as the supports and the degree-collected evaluation
// read them: the layout of n <= kMaxPackedVars variables, the main variable
// x_k (k = 0: none), the record of p, and upper bounds of the exponents for
// the power tables -- the fields of the OR of all t monomial words (at least
// the largest exponent of each field, and below twice it plus one), one OR
// per term. The bounds size only tables this code builds itself from the
// point (PointPowers), never a read of the caller's arrays, and each term's
// exponent is a bitwise part of its field's bound, so at most the bound.
struct PackedTerms {
    MonomialLayout L;
    int kfield;        // field of x_k (variable k is field n - k), -1 for none
    unsigned kshift;   // its shift
    UINT64 bound[kMaxPackedVars];  // bound[i] for field i < L.n
    RECIP R;

    PackedTerms(DAG f, int t, int n, int k, UINT64 p) : L(n), R(recip1(p)) {
        kfield = k >= 1 && k <= L.n ? L.n - k : -1;
        kshift = kfield >= 0 ? L.field_shift(kfield) : 0;
        UINT64 any = 0;
        for (long long i = 0; i < t; ++i) any |= term_monomial(f, i);
        for (int i = 0; i < L.n; ++i) bound[i] = L.field_at(any, L.field_shift(i));
    }

    // The degree of w in x_k.
    UINT64 main_degree(UINT64 w) const { return L.field_at(w, kshift); }
};

}  // namespace sparsemod

#endif
