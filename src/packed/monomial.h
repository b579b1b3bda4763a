// Internal: the packed monomial word of a POLY node, read in one place.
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

#include "sparsemod.h"

namespace sparsemod {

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

    // Field i of the word of a POLY in N variables (1 <= N <= 63, 0 <= i < N),
    // the same value as MonomialLayout(N).field(w, i), with the width known
    // at compile time (constant shifts and mask in loops specialised on N).
    template <int N>
    static UINT64 field_of(UINT64 w, int i) {
        static_assert(N >= 1 && N <= 63, "a POLY has 1 to 63 variables here");
        constexpr unsigned width = 64 / (N + 1);
        return (w >> ((unsigned)i * width)) & (((UINT64)1 << width) - 1);
    }

    // Exponent of variable v (1 .. n); 0 for any v outside 1 .. n.
    UINT64 exponent(UINT64 w, int v) const {
        if (v < 1 || v > n) return 0;
        return field(w, n - v);
    }

    // Total degree: the word above the exponent fields, unmasked.
    UINT64 total_degree(UINT64 w) const { return shr(w, (unsigned)n * b); }

    // The total-degree field read through the b-bit mask (the k = 0 field of
    // the term counts).
    UINT64 total_field(UINT64 w) const { return total_degree(w) & mask; }

    // w shifted past its lowest field, for loops that walk the fields from
    // the lowest up; a 64-bit field leaves 0.
    UINT64 next(UINT64 w) const { return shr(w, b); }

    // For hot loops: the shift of field i, 0 <= i < n, always below 64 (so
    // it needs no range test), and the field that starts at such a shift.
    unsigned field_shift(int i) const { return (unsigned)i * b; }
    UINT64 field_at(UINT64 w, unsigned shift) const { return (w >> shift) & mask; }

  private:
    static UINT64 shr(UINT64 w, unsigned s) { return s >= 64 ? 0 : w >> s; }
};

}  // namespace sparsemod

#endif
