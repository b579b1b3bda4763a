// Packed polynomials (POLY nodes) with the recursive evaluator's power tables.
#include <cstdio>

#include "arith/wide_sum.h"
#include "dag/tables.h"
#include "tune.h"

namespace sparsemod {

namespace {

// Exponents below 16 in up to kPairVars variables may use tables of the
// products of two neighbouring fields' powers (16 x 16 words per pair, 8 KiB
// for 4 pairs on the stack), when building them costs no more products than
// there are terms. One product per pair of fields then replaces two.
constexpr unsigned kDigit = DigitRows::kDigit;

// c a POLY coefficient word: reduced mod p into *v; false when c is no
// integer (neither immediate nor a NEGINT/POSINT node).
inline bool poly_coeff(UINT64 c, UINT64 p, const RECIP &P, UINT64 *v) {
    if (is_immediate(c)) {
        *v = reduce_immediate(c, p, P);
        return true;
    }
    const int id = node_id(word_node(c));
    if (id != NEGINT && id != POSINT) return false;
    *v = reduce_bigint_word(c, p, P);
    return true;
}

// The terms one at a time: one product per non-zero exponent, the running
// product started at the coefficient (kept shifted by P.shift). An exponent
// beyond its table is powered by powmodP64s.
long long sum_terms(const UINT64 *term, size_t terms, const MonomialLayout &L, const FieldTables &F,
                    const PowerTables &W, UINT64 p, const RECIP &P) {
    const UINT64 s = P.shift;
    UINT64 acc = 0;
    for (size_t t = 0; t < terms; ++t) {
        UINT64 c;
        if (!poly_coeff(term[2 * t + 1], p, P, &c)) return -8;
        UINT64 h = c << s;
        const UINT64 w = term[2 * t];
        for (int i = 0; i < L.n; ++i) {
            const UINT64 e = L.field(w, i);
            if (e == 0) continue;
            h = mulrec_shifted(F.power(i, e, W, p, P), h, P);
        }
        acc = addmod(acc, h >> s, p);
    }
    return (long long)acc;
}

// One term of a POLY in NV variables from the pair tables (fields 2j and
// 2j + 1 index pair table j, a last odd field odd_row), coefficient c < p:
// the residue of the coefficient times all factors but the last (a chain of
// record products, kept shifted by P.shift), times the last factor without
// reduction: below p^2. Every field of w is at most its top (below 16), so
// a pair index is below 256 and only entries built from the rows are read.
template <int NV>
inline u128 paired_term(UINT64 w, UINT64 c, const UINT64 (*pair)[kDigit * kDigit], const UINT64 *odd_row,
                        const RECIP &P) {
    constexpr int K = NV / 2 + (NV & 1);
    UINT64 g[K];
    for (int j = 0; j < NV / 2; ++j)
        g[j] = pair[j][MonomialLayout::field_of<NV>(w, 2 * j) * kDigit + MonomialLayout::field_of<NV>(w, 2 * j + 1)];
    if (NV & 1) g[K - 1] = odd_row[MonomialLayout::field_of<NV>(w, NV - 1)];
    UINT64 h = c;
    if (K > 1) {
        h <<= P.shift;
        for (int j = 0; j < K - 1; ++j) h = mulrec_shifted(g[j], h, P);
        h >>= P.shift;
    }
    return (u128)h * g[K - 1];
}

// The terms of a POLY in NV variables four at a time (four independent
// product chains) from the pair tables, summed without reduction (WideSum:
// every product below p^2; a POLY has fewer than 2^31 terms, so the top word
// stays below p) and reduced once.
// The residue is the same as the sum of the terms reduced one by one.
template <int NV>
long long sum_terms_paired(const UINT64 *term, size_t terms, const UINT64 (*pair)[kDigit * kDigit],
                           const UINT64 *odd_row, UINT64 p, const RECIP &P) {
    WideSum acc;
    size_t t = 0;
    for (; t + 4 <= terms; t += 4) {
        const UINT64 *q = term + 2 * t;
        UINT64 c0, c1, c2, c3;
        if (!poly_coeff(q[1], p, P, &c0) || !poly_coeff(q[3], p, P, &c1) || !poly_coeff(q[5], p, P, &c2) ||
            !poly_coeff(q[7], p, P, &c3))
            return -8;
        const u128 v0 = paired_term<NV>(q[0], c0, pair, odd_row, P);
        const u128 v1 = paired_term<NV>(q[2], c1, pair, odd_row, P);
        const u128 v2 = paired_term<NV>(q[4], c2, pair, odd_row, P);
        const u128 v3 = paired_term<NV>(q[6], c3, pair, odd_row, P);
        acc.fold(v0);
        acc.fold(v1);
        acc.fold(v2);
        acc.fold(v3);
    }
    for (; t < terms; ++t) {
        UINT64 c;
        if (!poly_coeff(term[2 * t + 1], p, P, &c)) return -8;
        acc.fold(paired_term<NV>(term[2 * t], c, pair, odd_row, P));
    }
    return (long long)residue(acc, P);
}

// sum_terms_paired for nv = 2 .. 8 variables.
long long sum_terms_paired_any(int nv, const UINT64 *term, size_t terms, const UINT64 (*pair)[kDigit * kDigit],
                               const UINT64 *odd_row, UINT64 p, const RECIP &P) {
    switch (nv) {
        case 2: return sum_terms_paired<2>(term, terms, pair, odd_row, p, P);
        case 3: return sum_terms_paired<3>(term, terms, pair, odd_row, p, P);
        case 4: return sum_terms_paired<4>(term, terms, pair, odd_row, p, P);
        case 5: return sum_terms_paired<5>(term, terms, pair, odd_row, p, P);
        case 6: return sum_terms_paired<6>(term, terms, pair, odd_row, p, P);
        case 7: return sum_terms_paired<7>(term, terms, pair, odd_row, p, P);
        default: return sum_terms_paired<8>(term, terms, pair, odd_row, p, P);
    }
}

}  // namespace

// The variables' tables are found first (the last occurrence in X of each
// POLY variable), then the terms are summed. Powers come from the tables or,
// beyond a table, from powmodP64s; with few variables and small exponents
// from tables of products of two tables' entries, four terms at a time. All
// are exact residues, so with tables of powers (what every caller passes)
// the result is the term-by-term product of the tables' entries in every
// case. No table is read beyond the largest exponent that occurs in its
// field, nor beyond its bound where the bound is known.
long long eval_poly_tables(DAG f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P) {
    const unsigned len = dag_length(f);
    if (len < 2 || word_id(f[1]) != SEQ) return -7;
    const DAG V = word_node(f[1]);
    const unsigned m = node_length(V);
    // LENGTH 0 is no SEQ; more than kMaxPolyVars leave no bit per field.
    if (m == 0 || m - 1 > (unsigned)kMaxPolyVars) return -7;
    const int nv = (int)m - 1;

    FieldTables F;
    const long long xn = dag_length(X);
    for (int k = 1; k <= nv; ++k) {
        int j = 0;
        for (long long i = xn - 1; i >= 1 && j == 0; --i)
            if (X[i] == V[k]) j = (int)i;
        if (j == 0 || W.T[j] == nullptr) {
            puts("poly is not fully evaluated");
            return -7;
        }
        F.bind(nv - k, W, j);
    }
    if (len <= 2) return 0;
    // A trailing monomial word without its coefficient: that coefficient is
    // no integer, and nothing else of the sum can be observed.
    if ((len - 2) & 1) return -8;
    const size_t terms = (len - 2) / 2;
    const UINT64 *term = f + 2;
    const MonomialLayout L(nv);

    // Only 2 .. 8 variables may take the pair tables; the others need no
    // scan of the words.
    if (nv < 2 || nv > (int)kPairVars) return sum_terms(term, terms, L, F, W, p, P);

    // The OR of the monomial words bounds every exponent field from above
    // (each exponent is a bitwise part of its field of the OR), but may
    // exceed the largest exponent (1 | 2 = 3). When every field is below 16
    // (the only case that uses the result) and the tables' bounds are known,
    // adding 15 - min(last_i, 15) to field i carries into its bit 4 exactly
    // when its exponent exceeds min(last_i, 15), without reaching the next
    // field (fields are at least 7 bits wide for up to 8 variables); so the
    // OR of the sums tells whether the bound of the table holds for all
    // terms, and the pair tables need rows only up to it.
    // A caller's table has no known bound (last = ~0): its lift is 0 and
    // the bound never clamps.
    UINT64 lift = 0;
    for (int i = 0; i < nv; ++i)
        lift |= (kDigit - 1 - (F.last[i] < kDigit - 1 ? F.last[i] : kDigit - 1)) << (i * L.b);
    UINT64 any = 0, over = 0;
    for (size_t t = 0; t < terms; ++t) {
        any |= term[2 * t];
        over |= term[2 * t] + lift;
    }
    UINT64 top[kPairVars];
    bool small = true;
    UINT64 pair_cost = 0;
    for (int i = 0; i < nv; ++i) {
        top[i] = L.field(any, i);
        if (top[i] >= kDigit) small = false;
        if (!((L.field(over, i) >> 4) & 1) && top[i] > F.last[i]) top[i] = F.last[i];
    }
    if (small)
        for (int j = 0; j < nv / 2; ++j) pair_cost += top[2 * j] * top[2 * j + 1];
    if (!small || pair_cost > terms) return sum_terms(term, terms, L, F, W, p, P);

    // Rows of powers 0 .. top of every field (top <= 15, the row's size).
    // A table is read only at entries it is known to hold: up to its bound
    // when known; for a caller's table, which holds the powers up to the
    // largest exponent used, up to the highest power of two in top (the
    // highest bit of the OR is set in some exponent, so that exponent is at
    // least as large). The entries above are products by the value (entry 1
    // of a caller's table): the same residues the table holds.
    UINT64 row[kPairVars][kDigit];
    for (int i = 0; i < nv; ++i) {
        row[i][0] = 1;
        if (top[i] == 0) continue;
        const UINT64 readable = W.bound ? F.last[i] : (UINT64)1 << (63 - __builtin_clzll(top[i]));
        const UINT64 value = W.bound ? W.alpha[F.pos[i]] : F.tab[i][1];
        for (UINT64 e = 1; e <= top[i]; ++e)
            row[i][e] = e <= readable ? F.tab[i][e] : mulrec(row[i][e - 1], value, P);
    }
    UINT64 pair[kPairVars / 2][kDigit * kDigit];
    for (int j = 0; j < nv / 2; ++j) {
        const UINT64 *ta = row[2 * j], *tb = row[2 * j + 1];
        const UINT64 ha = top[2 * j], hb = top[2 * j + 1];
        for (UINT64 eb = 0; eb <= hb; ++eb) pair[j][eb] = tb[eb];
        for (UINT64 ea = 1; ea <= ha; ++ea) {
            // Row ea: ta[ea] times row tb, ta[ea] shifted once for the row.
            UINT64 *out = pair[j] + ea * kDigit;
            const UINT64 as = ta[ea] << P.shift;
            out[0] = ta[ea];
            for (UINT64 eb = 1; eb <= hb; ++eb) out[eb] = mulrec_shifted(tb[eb], as, P) >> P.shift;
        }
    }
    return sum_terms_paired_any(nv, term, terms, pair, row[nv - 1], p, P);
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

long long evalpoly64s(DAG f, DAG X, const UINT64 *alpha, const UINT64 *const *T, UINT64 p) {
    const PowerTables W{T, alpha, nullptr};
    return eval_poly_tables(f, X, W, p, recip1(p));
}

}  // extern "C"
