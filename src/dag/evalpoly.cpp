// Packed distributed polynomials (POLY nodes) at a point.
#include <cstdio>

#include "dag/node.h"

namespace sparsemod {

namespace {

// The packed format cuts a word into at least two fields of one bit or
// more, so a POLY has at most 63 variables.
constexpr unsigned kMaxVars = 63;

// Powers 0..kTablePowers-1 of every variable are tabulated once per call;
// larger exponents are powered on their own. 63 rows of 16 words: 8 KiB of
// stack.
constexpr unsigned kTablePowers = 16;

// POLYs of up to kPairVars variables whose exponents all lie in the table
// may also tabulate the products of two neighbouring fields' powers, one
// table of 16 x 16 words per pair (8 KiB for 4 pairs), when that costs
// fewer products than there are terms.
constexpr unsigned kPairVars = 8;

struct Layout {
    unsigned nv;    // number of variables, fields 0 .. nv-1
    unsigned b;     // field width
    UINT64 mask;    // 2^b - 1
};

inline UINT64 field(UINT64 w, unsigned i, const Layout &L) { return (w >> (i * L.b)) & L.mask; }

// Sum of the terms, one product per non-zero exponent: its power from the
// table row, or from powmodP64s beyond it.
UINT64 sum_terms(const UINT64 *term, unsigned terms, const Layout &L, const UINT64 (*table)[kTablePowers],
                 const UINT64 *value, UINT64 p, const RECIP &P) {
    const UINT64 s = P.shift;
    UINT64 acc = 0;
    for (size_t t = 0; t < terms; ++t) {
        UINT64 w = term[2 * t];
        // h is kept shifted left by s: the product of an unshifted power and
        // a shifted h is again shifted, so no shift per factor.
        UINT64 h = reduce_integer(term[2 * t + 1], p, P) << s;
        for (unsigned i = 0; i < L.nv; ++i, w >>= L.b) {
            const UINT64 e = w & L.mask;
            if (e == 0) continue;
            const UINT64 pw = e < kTablePowers ? table[i][e] : powmodP64s(value[i], (long long)e, p, P);
            h = mulrec_shifted(pw, h, P);
        }
        acc = addmod(acc, h >> s, p);
    }
    return acc;
}

// Sum of the terms when every exponent is below kTablePowers and pair tables
// are built: one product per pair of fields (and one for a last odd field),
// without branches.
UINT64 sum_terms_paired(const UINT64 *term, unsigned terms, const Layout &L, const UINT64 (*table)[kTablePowers],
                        const UINT64 (*pair)[kTablePowers * kTablePowers], UINT64 p, const RECIP &P) {
    const UINT64 s = P.shift;
    const unsigned npairs = L.nv / 2;
    UINT64 acc = 0;
    for (size_t t = 0; t < terms; ++t) {
        const UINT64 w = term[2 * t];
        UINT64 h = reduce_integer(term[2 * t + 1], p, P) << s;
        for (unsigned j = 0; j < npairs; ++j)
            h = mulrec_shifted(pair[j][field(w, 2 * j, L) * kTablePowers + field(w, 2 * j + 1, L)], h, P);
        if (L.nv & 1) h = mulrec_shifted(table[L.nv - 1][field(w, L.nv - 1, L)], h, P);
        acc = addmod(acc, h >> s, p);
    }
    return acc;
}

}  // namespace

// Powers come from per-call tables (rows of powers of each variable, and for
// few variables rows of products of two variables' powers), or from
// powmodP64s for an exponent beyond the tables, and the running product of a
// term starts at its coefficient instead of 1. Products are exact residues,
// so the result equals the term-by-term powering with powmodP64s; the tables
// only save the repeated squarings and products.
UINT64 eval_poly(DAG f, DAG X, const UINT64 *vals, const UINT64 *missing, UINT64 p, const RECIP &P) {
    if (dag_id(f) != POLY) fatal("evalPOLY: POLY expected");
    const unsigned len = node_length(f);
    if (len < 2 || word_id(f[1]) != SEQ) fatal("evalPOLY: bad variables");
    const DAG V = word_node(f[1]);
    const unsigned m = node_length(V);
    // LENGTH 0 is no SEQ at all; more than 63 variables leave no bit per field.
    if (m == 0 || m - 1 > kMaxVars) fatal("evalPOLY: bad variables");
    const unsigned nv = m - 1;

    // value[i]: the value of the variable in field i, i.e. variable nv - i.
    UINT64 value[kMaxVars];
    const long long xn = dag_length(X);
    for (unsigned k = 1; k <= nv; ++k) {
        int j = find_index(X, xn, V[k]);
        UINT64 v;
        if (j == 0) {
            puts("variable not in X");
            v = missing ? *missing : 0;
        } else {
            v = vals[j - 1];
        }
        value[nv - k] = v;
    }

    Layout L;
    L.nv = nv;
    L.b = nv ? 64 / m : 0;
    L.mask = nv ? ((UINT64)1 << L.b) - 1 : 0;
    const unsigned terms = (len - 2) / 2;  // complete (monomial, coefficient) pairs
    const UINT64 *term = f + 2;

    // The OR of all monomial words bounds every exponent field from above,
    // so each table row is only as long as the largest exponent needs.
    UINT64 table[kMaxVars][kTablePowers];
    UINT64 top[kMaxVars];
    bool all_in_table = true;
    if (nv) {
        UINT64 any = 0;
        for (size_t t = 0; t < terms; ++t) any |= term[2 * t];
        for (unsigned i = 0; i < nv; ++i) {
            top[i] = field(any, i, L);
            if (top[i] >= kTablePowers) {
                top[i] = kTablePowers - 1;
                all_in_table = false;
            }
            UINT64 *row = table[i];
            row[0] = 1;
            if (top[i] >= 1) row[1] = value[i];
            for (UINT64 e = 2; e <= top[i]; ++e) row[e] = mulrec(value[i], row[e - 1], P);
        }
    }

    UINT64 acc;
    UINT64 pair_cost = 0;
    if (all_in_table && nv >= 2 && nv <= kPairVars)
        for (unsigned j = 0; j < nv / 2; ++j) pair_cost += top[2 * j] * top[2 * j + 1];
    if (all_in_table && nv >= 2 && nv <= kPairVars && pair_cost <= terms) {
        UINT64 pair[kPairVars / 2][kTablePowers * kTablePowers];
        for (unsigned j = 0; j < nv / 2; ++j) {
            const UINT64 *ta = table[2 * j], *tb = table[2 * j + 1];
            for (UINT64 ea = 0; ea <= top[2 * j]; ++ea)
                for (UINT64 eb = 0; eb <= top[2 * j + 1]; ++eb)
                    pair[j][ea * kTablePowers + eb] = ea == 0 ? tb[eb] : eb == 0 ? ta[ea] : mulrec(ta[ea], tb[eb], P);
        }
        acc = sum_terms_paired(term, terms, L, table, pair, p, P);
    } else {
        acc = sum_terms(term, terms, L, table, value, p, P);
    }
    // A trailing monomial word without its coefficient (an odd LENGTH):
    // the missing word is no integer. Nothing past the node is read.
    if (len > 2 && (len & 1)) fatal("integer expected");
    return acc;
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

UINT64 evalPOLY64s(DAG f, DAG X, const UINT64 *a, UINT64 p, RECIP P) { return eval_poly(f, X, a + 1, a, p, P); }

}  // extern "C"
