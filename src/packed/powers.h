// Internal: the power tables of a point -- the one module for every
// evaluator of host expressions (src/dag) and of packed polynomials
// (src/packed) that needs the powers of a variable's value.
//
// The idea is one: for each variable, the table value^0 .. value^bound,
// built once per call with power_table (bound - 1 record products, each an
// exact residue), so that a factor value^e costs one load instead of the
// squarings of powmodP64s, and the same word. PowerTables is that table set,
// indexed by position in the variable SEQ, with the power beyond a bound
// taken by powmodP64s; PointTables builds it in one heap block. It serves
// eval64s, evallists64s, evalrec and evalpoly64s (dag/evaltables.cpp,
// dag/evalrec.cpp, packed/evalpolytab.cpp).
//
// Where that general form would cost speed in a hot loop, the module keeps
// a specialised form of the same tables, each built from the same products
// and giving the same words:
//   - FieldTables: PowerTables read in the field order of one POLY (its
//     variables found in X once, not once per term);
//   - DigitRows (evalPOLY64s): no bounds are known and exponents reach
//     2^b - 1, so a full table could cost far more products than the POLY has
//     terms; rows of value^(d*16^k) for the digits d cost at most 15 products
//     a row and one product per non-zero digit of an exponent;
//   - LazyRows (the sums of dag/sumvar): a SUM names its variables through
//     PROD factors found by a search of X, so bounds would need a second
//     pass of those searches; rows 0 .. 15 fill on demand instead;
//   - PointPowers (the supports and the degree-collected evaluation): the
//     tables of several fields are multiplied into one table of a group, so
//     that a monomial costs one load and one product per group, not per
//     variable.
#ifndef SPARSEMOD_PACKED_POWERS_H
#define SPARSEMOD_PACKED_POWERS_H

#include <cstdlib>

#include "arith/modmul_x8.h"
#include "dag/node.h"
#include "packed/monomial.h"

namespace sparsemod {

// a < p, R = recip1(p), T has room for B + 1 words, B >= 0: T[j] = a^j mod p
// for j = 0 .. B (T[0] = 1, T[1] = a). B - 1 products; nothing for B < 0.
inline void power_table(UINT64 a, long long B, UINT64 *T, const RECIP &R) {
    SPARSEMOD_ASSERT(a < record_modulus(R));
    if (B < 0) return;
    T[0] = 1;
    if (B == 0) return;
    T[1] = a;
    const UINT64 as = a << R.shift;
    for (long long j = 2; j <= B; ++j) T[j] = mulrec_shifted(T[j - 1], as, R) >> R.shift;
}

// The power tables of the variables of X (positions 1 .. n).
struct PowerTables {
    const UINT64 *const *T;  // T[i]: the table of variable i, entry e = value^e
    const UINT64 *alpha;     // alpha[i]: the value of variable i (read beyond a bound only)
    const long long *bound;  // bound[i]: the last entry of T[i]; null when trusted

    // The last entry of table i that may be read.
    UINT64 last(int i) const { return bound ? (UINT64)bound[i] : ~(UINT64)0; }

    // value_i^e mod p.
    UINT64 power(int i, UINT64 e, UINT64 p, const RECIP &P) const {
        if (e <= last(i)) return T[i][e];
        return powmodP64s(alpha[i], (long long)e, p, P);
    }
};

// The point of the recursive evaluator: reduced values, bounds and tables of
// variables 1 .. n, the tables in one heap block (none when n = 0), released
// by the destructor.
struct PointTables {
    int n = 0;
    UINT64 value[kMaxPolyVars + 1];
    long long bound[kMaxPolyVars + 1];
    const UINT64 *T[kMaxPolyVars + 1];
    UINT64 *block = nullptr;

    // value[1..n] and bound[1..n] set, bounds >= 0: the tables back to back.
    // A total beyond the word range saturates, and array reports it as out
    // of memory.
    void build(const RECIP &P) {
        if (n == 0) return;
        UINT64 words = 0;
        SPARSEMOD_ASSERT(n <= kMaxPolyVars);
        for (int i = 1; i <= n; ++i) {
            SPARSEMOD_ASSERT(bound[i] >= 0);
            const UINT64 add = (UINT64)bound[i] + 1;
            words = words > ~(UINT64)0 - add ? ~(UINT64)0 : words + add;
        }
        block = array(words);
        UINT64 *t = block;
        T[0] = nullptr;
        for (int i = 1; i <= n; ++i) {
            power_table(value[i], bound[i], t, P);
            T[i] = t;
            t += bound[i] + 1;
        }
    }
    PowerTables tables() const { return PowerTables{T, value, bound}; }
    PointTables() = default;
    PointTables(const PointTables &) = delete;
    PointTables &operator=(const PointTables &) = delete;
    ~PointTables() { free(block); }
};

// PowerTables in the field order of one POLY: field i (0 the lowest, the
// POLY's last variable) reads table pos[i] of W, up to last[i].
struct FieldTables {
    const UINT64 *tab[kMaxPolyVars];
    UINT64 last[kMaxPolyVars];
    int pos[kMaxPolyVars];

    // Field i is variable j of W.
    void bind(int i, const PowerTables &W, int j) {
        SPARSEMOD_ASSERT(i >= 0 && i < kMaxPolyVars && j >= 1);
        tab[i] = W.T[j];
        last[i] = W.last(j);
        pos[i] = j;
    }
    // value^e mod p for the variable of field i.
    UINT64 power(int i, UINT64 e, const PowerTables &W, UINT64 p, const RECIP &P) const {
        return e <= last[i] ? tab[i][e] : W.power(pos[i], e, p, P);
    }
};

// Base-16 digit rows of the variables of one POLY: row[i][16k + d] =
// value_i^(d*16^k) for the variable in field i, rows[i] rows of it, all in
// storage of kMaxRows rows (8 KiB, on the stack of the caller).
struct DigitRows {
    static constexpr unsigned kDigit = 16;
    static constexpr unsigned kMaxRows = 63;

    // Rows a field of b bits can need: one per base-16 digit of a b-bit number.
    static constexpr unsigned digits_of_bits(unsigned b) { return (b + 3) / 4; }

    const UINT64 *row[kMaxPolyVars];
    unsigned rows[kMaxPolyVars];

    // Field i, taken after fields 0 .. i-1: `rows` rows of the powers of
    // value, every row up to digit 15 but the top one, which goes up to the
    // top digit of top (the largest exponent the field may hold) only.
    void add(int i, UINT64 value, UINT64 top, unsigned nrows, const RECIP &P) {
        SPARSEMOD_ASSERT(i >= 0 && i < kMaxPolyVars && next_ + nrows * kDigit <= storage_ + kMaxRows * kDigit);
        UINT64 *r = next_;
        next_ += nrows * kDigit;
        row[i] = r;
        rows[i] = nrows;
        UINT64 base = value;
        for (unsigned k = 0; k < nrows; ++k, r += kDigit) {
            const UINT64 need = k + 1 < nrows ? kDigit - 1 : (top >> (4 * k)) < kDigit ? top >> (4 * k) : kDigit - 1;
            r[0] = 1;
            if (need >= 1) r[1] = base;
            for (UINT64 d = 2; d <= need; ++d) r[d] = mulrec(base, r[d - 1], P);
            if (k + 1 < nrows) base = mulrec(base, r[kDigit - 1], P);  // base^16
        }
    }

  private:
    UINT64 storage_[kMaxRows * kDigit];
    UINT64 *next_ = storage_;
};

// Powers 0 .. 15 of the values of the first kMaxPolyVars variables of X,
// filled on demand (one record product per new entry) and kept for the
// call, on the stack: a factor y^e then costs one lookup where powmodP64s
// would square its way up. Entries are exact residues, so every result is
// the one powmodP64s gives; the caller powers what covers() rejects.
class LazyRows {
public:
    static constexpr int kVars = kMaxPolyVars;
    static constexpr long long kExps = 16;

    LazyRows() {
        for (int &f : filled_) f = 0;
    }

    // Whether value^e of element j of X is kept here.
    static bool covers(int j, long long e) { return j <= kVars && e >= 0 && e < kExps; }

    // covers(j, e): value^e mod p, value being element j of X.
    UINT64 power(int j, UINT64 value, long long e, const RECIP &P) {
        SPARSEMOD_ASSERT(j >= 1 && covers(j, e));
        UINT64 *row = rows_[j - 1];
        int &f = filled_[j - 1];
        if (f == 0) {
            row[0] = 1;
            f = 1;
        }
        for (; f <= e; ++f) row[f] = mulrec(row[f - 1], value, P);
        return row[e];
    }

private:
    UINT64 rows_[kVars][kExps];
    int filled_[kVars];  // entries 0 .. filled - 1 of each row are set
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
