// Internal: what the analysis of packed polynomials (POLY nodes) shares --
// the terms of a POLY, the coefficient test, the degree bounds and the
// per-variable power tables.
#ifndef SPARSEMOD_PACKED_PACKED_H
#define SPARSEMOD_PACKED_PACKED_H

#include <cstdio>
#include <cstdlib>

#include "arith/modmul_x8.h"
#include "arith/powtable.h"
#include "packed/monomial.h"
#include "dag/node.h"

namespace sparsemod {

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

// The powers of every variable but x_k at a point, as tables from which a
// monomial's value is one load per table and one record product per table.
// Field i is the variable n - i, at position n - 1 - i of the point. A field
// whose exponents are all 0 (bound 0) adds the factor 1 and is left out.
// The others are walked from the lowest field up and cut into groups of
// consecutive fields: a group of one has the table value^0 .. ^bound; a
// group of several has one table of the products of its fields' powers,
// indexed by the exponents side by side, each in the bits of its bound (a
// shift and an OR per field, no multiplication; the entries with an
// exponent beyond its bound are 0 and never read). Fields join a group while
// its table costs at most half as many products as there are monomials to
// serve (and has at most 2^16 entries), so the tables never cost more than
// they save. Every
// product is an exact residue, so a monomial's value is the same word
// whatever the grouping. All tables sit in one block from array(), released
// by the destructor (on every returning path; a fatal path exits without
// freeing). A null point builds nothing.
class PointPowers {
  public:
    PointPowers(const PackedTerms &P, const UINT64 *point, long long uses) {
        const MonomialLayout &L = P.L;
        block_ = nullptr;
        if (point == nullptr) return;
        int field[kMaxPackedVars];
        unsigned bits[kMaxPackedVars];
        int fields = 0;
        for (int i = 0; i < L.n; ++i) {
            if (i == P.kfield || P.bound[i] == 0) continue;
            field[fields] = i;
            shift_[fields] = L.field_shift(i);
            bits[fields] = 64 - (unsigned)__builtin_clzll(P.bound[i]);
            ++fields;
        }
        // The groups; entries[c] is the size of group c's table.
        UINT64 words = 0, *const entries = entries_;
        first_[0] = 0;
        for (int f = 0; f < fields; ++f) {
            const UINT64 radix = (UINT64)1 << bits[f];
            words += P.bound[field[f]] + 1;
            const bool join = f > first_[count_] && entries[count_] * radix <= kMaxGroupEntries &&
                              (double)(entries[count_] * radix) <= (double)uses / 2;
            if (join) {
                offset_[f] = 63 - (unsigned)__builtin_clzll(entries[count_]);
                entries[count_] *= radix;
            } else {
                if (f > 0) first_[++count_] = f;
                offset_[f] = 0;
                entries[count_] = radix;
            }
        }
        if (fields == 0) return;
        first_[++count_] = fields;
        for (int c = 0; c < count_; ++c) {
            if (first_[c + 1] - first_[c] > 1)
                words += entries[c];
            else
                entries[c] = P.bound[field[first_[c]]] + 1;  // the single table itself
        }

        block_ = array(words);
        UINT64 *next = block_;
        const UINT64 *single[kMaxPackedVars];
        for (int f = 0; f < fields; ++f) {
            const UINT64 bound = P.bound[field[f]];
            power_table(point[L.n - 1 - field[f]], (long long)bound, next, P.R);
            single[f] = next;
            next += bound + 1;
        }
        // A group table grows one field at a time: the entries so far (the
        // exponent of the new field 0) times each further power of it, as
        // independent products over contiguous words; rows beyond a bound
        // stay 0.
        const UINT64 s = P.R.shift;
#ifdef SPARSEMOD_HAVE_X8
        const bool x8 = has_x8();
#endif
        for (int c = 0; c < count_; ++c) {
            const int f0 = first_[c], f1 = first_[c + 1];
            if (f1 - f0 == 1) {
                table_[c] = single[f0];
                continue;
            }
            UINT64 *T = next;
            next += entries[c];
            for (UINT64 i = 0; i < entries[c]; ++i) T[i] = 0;
            for (UINT64 i = 0; i <= P.bound[field[f0]]; ++i) T[i] = single[f0][i];
            UINT64 size = (UINT64)1 << bits[f0];
            for (int f = f0 + 1; f < f1; ++f) {
                const UINT64 bound = P.bound[field[f]];
                for (UINT64 e = 1; e <= bound; ++e) {
                    UINT64 *row = T + e * size;
#ifdef SPARSEMOD_HAVE_X8
                    if (x8) {
                        scale_x8(T, single[f][e], row, (long long)size, P.R);
                        continue;
                    }
#endif
                    const UINT64 xs = single[f][e] << s;
                    for (UINT64 i = 0; i < size; ++i) row[i] = mulrec_shifted(T[i], xs, P.R) >> s;
                }
                size <<= bits[f];
            }
            table_[c] = T;
        }
    }
    ~PointPowers() { free(block_); }
    PointPowers(const PointPowers &) = delete;
    PointPowers &operator=(const PointPowers &) = delete;

    // m[i] (shifted left by R.shift, below p << R.shift) times the value of
    // the monomial w[i] at the point without x_k, again shifted, i < K: K
    // independent chains of products side by side.
    template <int K>
    void products(const UINT64 *w, UINT64 *m, const PackedTerms &P) const {
        for (int c = 0; c < count_; ++c)
            for (int i = 0; i < K; ++i) m[i] = mulrec_shifted(table_[c][index(w[i], c, P.L)], m[i], P.R);
    }

    // The groups: their number, tables and table sizes, and fields first(c)
    // .. first(c+1)-1 with their shifts in the word and offsets in the index.
    int count() const { return count_; }
    const UINT64 *table(int c) const { return table_[c]; }
    int first(int c) const { return first_[c]; }
    unsigned shift(int f) const { return shift_[f]; }
    unsigned offset(int f) const { return offset_[f]; }
    UINT64 entries(int c) const { return entries_[c]; }

    // The index of w in the table of group c: each field's exponent is at
    // most its bound, below 2^bits of it, placed at the sum of the bits of
    // the fields before it, so the index is below entries(c) (for a group
    // of one, the exponent itself, at most the bound: entries(c) = bound + 1).
    UINT64 index(UINT64 w, int c, const MonomialLayout &L) const {
        UINT64 idx = 0;
        for (int f = first_[c]; f < first_[c + 1]; ++f) idx |= L.field_at(w, shift_[f]) << offset_[f];
        return idx;
    }

  private:
    static constexpr UINT64 kMaxGroupEntries = 1 << 16;

    UINT64 *block_;
    int count_ = 0;
    int first_[kMaxPackedVars + 1];
    unsigned shift_[kMaxPackedVars], offset_[kMaxPackedVars];
    UINT64 entries_[kMaxPackedVars];
    const UINT64 *table_[kMaxPackedVars];
};

}  // namespace sparsemod

#endif
