// Internal: what the analysis of packed polynomials (POLY nodes) shares --
// the terms of a POLY, the coefficient test, the degree bounds and the
// per-variable power tables.
#ifndef SPARSEMOD_PACKED_PACKED_H
#define SPARSEMOD_PACKED_PACKED_H

#include <cstdio>
#include <cstdlib>

#include "arith/powtable.h"
#include "dag/monomial.h"
#include "dag/node.h"

namespace sparsemod {

// The supports and the degree-collected evaluation keep their tables in
// fixed arrays of this many variables.
constexpr int kMaxPackedVars = 32;

// Term i (from 0) of a POLY: the monomial word 2 + 2i, the coefficient 3 + 2i.
inline UINT64 term_monomial(DAG f, long long i) { return f[2 + 2 * i]; }
inline UINT64 term_coefficient(DAG f, long long i) { return f[3 + 2 * i]; }

// The value of a coefficient word, which must be an immediate integer;
// fatal "coefficient is not immediate" otherwise.
inline long long immediate_coefficient(UINT64 w) {
    if (!is_immediate(w)) fatal("coefficient is not immediate");
    return immediate_value(w);
}

// Prints a formatted line (the format ends in its newline) on standard
// output and ends the process with status 1.
template <typename... Args>
[[noreturn]] void fatal_printf(const char *format, Args... args) {
    printf(format, args...);
    exit(1);
}

// fatal(msg) unless f is a POLY node (an immediate word is none).
inline void require_poly(DAG f, const char *msg) {
    if (dag_id(f) != POLY) fatal(msg);
}

// The terms of a POLY as the supports and the degree-collected evaluation
// read them: the layout of n <= kMaxPackedVars variables, the main variable
// x_k (k = 0: none), the record of p, and upper bounds of the exponents for
// the power tables -- the fields of the OR of all t monomial words (at least
// the largest exponent of each field, and below twice it plus one), one OR
// per term.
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

// The powers of every variable but x_k at a point: for each field i a table
// of point[n-1-i]^0 .. ^bound[i] (field i is the variable n - i, at position
// n - 1 - i of the point), all in one block from array(), released by the
// destructor (so on every returning path; a fatal path exits without
// freeing), and the list of fields a term's product walks. A null point
// builds nothing.
class PointPowers {
  public:
    PointPowers(const PackedTerms &P, const UINT64 *point) {
        const MonomialLayout &L = P.L;
        block_ = nullptr;
        if (point == nullptr) return;
        UINT64 words = 0;
        for (int i = 0; i < L.n; ++i)
            if (i != P.kfield) words += P.bound[i] + 1;
        block_ = L.n > 0 ? array(words) : nullptr;
        UINT64 *next = block_;
        for (int i = 0; i < L.n; ++i) {
            if (i == P.kfield) continue;
            power_table(point[L.n - 1 - i], (long long)P.bound[i], next, P.R);
            shift_[count_] = L.field_shift(i);
            table_[count_++] = next;
            next += P.bound[i] + 1;
        }
    }
    ~PointPowers() { free(block_); }
    PointPowers(const PointPowers &) = delete;
    PointPowers &operator=(const PointPowers &) = delete;

    // m (shifted left by R.shift, below p << R.shift) times the value of
    // the monomial w at the point without x_k, again shifted: one record
    // product per variable, no powering.
    UINT64 product(UINT64 w, UINT64 m, const PackedTerms &P) const {
        for (int j = 0; j < count_; ++j) m = mulrec_shifted(table_[j][P.L.field_at(w, shift_[j])], m, P.R);
        return m;
    }

  private:
    UINT64 *block_;
    int count_ = 0;
    unsigned shift_[kMaxPackedVars];
    const UINT64 *table_[kMaxPackedVars];
};

}  // namespace sparsemod

#endif
