// Packed polynomials (POLY nodes) with the recursive evaluator's power tables.
#include <cstdio>

#include "dag/monomial.h"
#include "dag/tables.h"

namespace sparsemod {

namespace {

// Exponents below 16 in up to 8 variables may use tables of the products of
// two neighbouring fields' powers (16 x 16 words per pair, 8 KiB for 4 pairs
// on the stack), when building them costs no more products than there are
// terms. One product per pair of fields then replaces two.
constexpr unsigned kDigit = 16;
constexpr unsigned kPairVars = 8;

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

// Field i of a monomial word (i = 0 the lowest, the POLY's last variable):
// the table of its variable, the last entry that may be read there, and the
// variable's position in X (for powers beyond the table).
struct Fields {
    const UINT64 *tab[kMaxTableVars];
    UINT64 last[kMaxTableVars];
    int pos[kMaxTableVars];
};

// The terms one at a time: one product per non-zero exponent, the running
// product started at the coefficient (kept shifted by P.shift). An exponent
// beyond its table is powered by powmodP64s.
long long sum_terms(const UINT64 *term, size_t terms, const MonomialLayout &L, const Fields &F,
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
            const UINT64 v = e <= F.last[i] ? F.tab[i][e] : W.power(F.pos[i], e, p, P);
            h = mulrec_shifted(v, h, P);
        }
        acc = addmod(acc, h >> s, p);
    }
    return (long long)acc;
}

// The value of one term from the pair tables: one product per pair of
// fields and one for a last odd field, h starting at the shifted coefficient.
inline UINT64 paired_term(UINT64 w, UINT64 h, const MonomialLayout &L, const UINT64 (*pair)[kDigit * kDigit],
                          const UINT64 *odd_row, const RECIP &P) {
    const int npairs = L.n / 2;
    for (int j = 0; j < npairs; ++j)
        h = mulrec_shifted(pair[j][L.field(w, 2 * j) * kDigit + L.field(w, 2 * j + 1)], h, P);
    if (L.n & 1) h = mulrec_shifted(odd_row[L.field(w, L.n - 1)], h, P);
    return h;
}

// The terms two at a time (two independent product chains) from the pair
// tables; every exponent of every term is at most its row's top.
long long sum_terms_paired(const UINT64 *term, size_t terms, const MonomialLayout &L,
                           const UINT64 (*pair)[kDigit * kDigit], const UINT64 *odd_row, UINT64 p, const RECIP &P) {
    const UINT64 s = P.shift;
    UINT64 acc = 0;
    size_t t = 0;
    for (; t + 1 < terms; t += 2) {
        UINT64 c, c2;
        if (!poly_coeff(term[2 * t + 1], p, P, &c) || !poly_coeff(term[2 * t + 3], p, P, &c2)) return -8;
        const UINT64 h = paired_term(term[2 * t], c << s, L, pair, odd_row, P);
        const UINT64 h2 = paired_term(term[2 * t + 2], c2 << s, L, pair, odd_row, P);
        acc = addmod(acc, h >> s, p);
        acc = addmod(acc, h2 >> s, p);
    }
    if (t < terms) {
        UINT64 c;
        if (!poly_coeff(term[2 * t + 1], p, P, &c)) return -8;
        acc = addmod(acc, paired_term(term[2 * t], c << s, L, pair, odd_row, P) >> s, p);
    }
    return (long long)acc;
}

}  // namespace

// The variables' tables are found first (the last occurrence in X of each
// POLY variable), then the terms are summed. Powers come from the tables or,
// beyond a table, from powmodP64s; with few variables and small exponents
// from tables of products of two tables' entries, two terms at a time. All
// are exact residues, so the result is the term-by-term product of the
// tables' entries in every case.
long long eval_poly_tables(DAG f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P) {
    const unsigned len = dag_length(f);
    if (len < 2 || word_id(f[1]) != SEQ) return -7;
    const DAG V = word_node(f[1]);
    const unsigned m = node_length(V);
    // LENGTH 0 is no SEQ; more than 63 variables leave no bit per field.
    if (m == 0 || m - 1 > (unsigned)kMaxTableVars) return -7;
    const int nv = (int)m - 1;

    Fields F;
    const long long xn = dag_length(X);
    for (int k = 1; k <= nv; ++k) {
        int j = 0;
        for (long long i = xn - 1; i >= 1 && j == 0; --i)
            if (X[i] == V[k]) j = (int)i;
        if (j == 0 || W.T[j] == nullptr) {
            puts("poly is not fully evaluated");
            return -7;
        }
        F.tab[nv - k] = W.T[j];
        F.last[nv - k] = W.last(j);
        F.pos[nv - k] = j;
    }
    if (len <= 2) return 0;
    // A trailing monomial word without its coefficient: that coefficient is
    // no integer, and nothing else of the sum can be observed.
    if ((len - 2) & 1) return -8;
    const size_t terms = (len - 2) / 2;
    const UINT64 *term = f + 2;
    const MonomialLayout L(nv);

    // The OR of the monomial words bounds every exponent field from above.
    UINT64 any = 0;
    for (size_t t = 0; t < terms; ++t) any |= term[2 * t];
    UINT64 top[kMaxTableVars];
    bool small = nv >= 2 && nv <= (int)kPairVars;
    UINT64 pair_cost = 0;
    for (int i = 0; i < nv; ++i) {
        top[i] = L.field(any, i);
        if (top[i] >= kDigit) small = false;
    }
    if (small)
        for (int j = 0; j < nv / 2; ++j) pair_cost += top[2 * j] * top[2 * j + 1];
    if (!small || pair_cost > terms) return sum_terms(term, terms, L, F, W, p, P);

    // Rows of powers 0 .. top of every field, from the tables (products by
    // the value beyond a table), then the pair tables.
    UINT64 row[kPairVars][kDigit];
    for (int i = 0; i < nv; ++i) {
        row[i][0] = 1;
        for (UINT64 e = 1; e <= top[i]; ++e)
            row[i][e] = e <= F.last[i] ? F.tab[i][e] : mulrec(row[i][e - 1], W.alpha[F.pos[i]], P);
    }
    UINT64 pair[kPairVars / 2][kDigit * kDigit];
    for (int j = 0; j < nv / 2; ++j) {
        const UINT64 *ta = row[2 * j], *tb = row[2 * j + 1];
        for (UINT64 ea = 0; ea <= top[2 * j]; ++ea)
            for (UINT64 eb = 0; eb <= top[2 * j + 1]; ++eb)
                pair[j][ea * kDigit + eb] = ea == 0 ? tb[eb] : eb == 0 ? ta[ea] : mulrec(ta[ea], tb[eb], P);
    }
    return sum_terms_paired(term, terms, L, pair, row[nv - 1], p, P);
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

long long evalpoly64s(DAG f, DAG X, const UINT64 *alpha, const UINT64 *const *T, UINT64 p) {
    const PowerTables W{T, alpha, nullptr};
    return eval_poly_tables(f, X, W, p, recip1(p));
}

}  // extern "C"
