// Packed distributed polynomials (POLY nodes) at a point.
#include <cstdio>

#include "packed/powers.h"
#include "tune.h"

namespace sparsemod {

namespace {

// Exponents are read in base 16 (DigitRows): row k of a variable v holds
// v^(d*16^k) for the digits d = 0..15, so a power costs one product per
// non-zero digit.
constexpr unsigned kDigit = DigitRows::kDigit;
constexpr unsigned digits_of_bits(unsigned b) { return DigitRows::digits_of_bits(b); }

// The rows of all variables fit their storage for every variable count:
// nv * digits_of_bits(floor(64 / (nv + 1))) <= 63.
constexpr unsigned max_rows() {
    unsigned most = 0;
    for (unsigned nv = 1; nv <= (unsigned)kMaxPolyVars; ++nv) {
        unsigned r = nv * digits_of_bits(64 / (nv + 1));
        if (r > most) most = r;
    }
    return most;
}
static_assert(max_rows() <= DigitRows::kMaxRows, "power rows must fit their storage");

// Rows beyond the first (digits above the lowest) cost up to 16 products
// each to build; below kDigitRowsMinTerms terms, larger exponents are
// powered with powmodP64s instead. POLYs of up to kPairVars variables whose
// exponents are all below 16 may also tabulate the products of two
// neighbouring fields' powers, one table of 16 x 16 words per pair (8 KiB
// for 4 pairs), when that costs no more products than there are terms.

// Field i of w, 0 <= i < L.n.
inline UINT64 field(UINT64 w, int i, const MonomialLayout &L) { return L.field_at(w, L.field_shift(i)); }

// Sum of the terms, one product per non-zero base-16 digit of every
// exponent (or powmodP64s for an exponent beyond the rows).
UINT64 sum_terms(const UINT64 *term, size_t terms, const MonomialLayout &L, const DigitRows &W, const UINT64 *value,
                 UINT64 p, const RECIP &P) {
    const UINT64 s = P.shift;
    UINT64 acc = 0;
    for (size_t t = 0; t < terms; ++t) {
        const UINT64 w = term[2 * t];
        // h is kept shifted left by s: the product of an unshifted power and
        // a shifted h is again shifted, so no shift per factor.
        UINT64 h = reduce_integer(term[2 * t + 1], p, P) << s;
        for (int i = 0; i < L.n; ++i) {
            UINT64 e = field(w, i, L);
            if (e == 0) continue;
            const UINT64 *r = W.row[i];
            if (e < kDigit) {
                h = mulrec_shifted(r[e], h, P);
            } else if (e >> (4 * W.rows[i]) == 0) {
                for (; e != 0; e >>= 4, r += kDigit)
                    if (e & (kDigit - 1)) h = mulrec_shifted(r[e & (kDigit - 1)], h, P);
            } else {
                h = mulrec_shifted(powmodP64s(value[i], (long long)e, p, P), h, P);
            }
        }
        acc = addmod(acc, h >> s, p);
    }
    return acc;
}

// Sum of the terms when every exponent is below 16 and pair tables are
// built: one product per pair of fields (and one for a last odd field),
// without branches; two terms at a time, as two independent product chains.
UINT64 sum_terms_paired(const UINT64 *term, size_t terms, const MonomialLayout &L, const DigitRows &W,
                        const UINT64 (*pair)[kDigit * kDigit], UINT64 p, const RECIP &P) {
    const UINT64 s = P.shift;
    const int npairs = L.n / 2;
    const UINT64 *last = W.row[L.n - 1];
    UINT64 acc = 0;
    size_t t = 0;
    for (; t + 1 < terms; t += 2) {
        const UINT64 w = term[2 * t], w2 = term[2 * t + 2];
        UINT64 h = reduce_integer(term[2 * t + 1], p, P) << s;
        UINT64 h2 = reduce_integer(term[2 * t + 3], p, P) << s;
        for (int j = 0; j < npairs; ++j) {
            h = mulrec_shifted(pair[j][field(w, 2 * j, L) * kDigit + field(w, 2 * j + 1, L)], h, P);
            h2 = mulrec_shifted(pair[j][field(w2, 2 * j, L) * kDigit + field(w2, 2 * j + 1, L)], h2, P);
        }
        if (L.n & 1) {
            h = mulrec_shifted(last[field(w, L.n - 1, L)], h, P);
            h2 = mulrec_shifted(last[field(w2, L.n - 1, L)], h2, P);
        }
        acc = addmod(acc, h >> s, p);
        acc = addmod(acc, h2 >> s, p);
    }
    for (; t < terms; ++t) {
        const UINT64 w = term[2 * t];
        UINT64 h = reduce_integer(term[2 * t + 1], p, P) << s;
        for (int j = 0; j < npairs; ++j)
            h = mulrec_shifted(pair[j][field(w, 2 * j, L) * kDigit + field(w, 2 * j + 1, L)], h, P);
        if (L.n & 1) h = mulrec_shifted(last[field(w, L.n - 1, L)], h, P);
        acc = addmod(acc, h >> s, p);
    }
    return acc;
}

}  // namespace

// Powers come from per-call tables (base-16 digit rows of powers of each
// variable, and for few variables with small exponents tables of products
// of two variables' powers), or from powmodP64s for an exponent beyond them,
// and the running product of a term starts at its coefficient instead of 1.
// Products are exact residues, so the result equals the term-by-term
// powering with powmodP64s; the tables only save squarings and products.
UINT64 eval_poly(DAG f, DAG X, const UINT64 *vals, const UINT64 *missing, UINT64 p, const RECIP &P) {
    if (dag_id(f) != POLY) fatal("evalPOLY: POLY expected");
    const unsigned len = node_length(f);
    if (len < 2 || word_id(f[1]) != SEQ) fatal("evalPOLY: bad variables");
    const DAG V = word_node(f[1]);
    const unsigned m = node_length(V);
    // LENGTH 0 is no SEQ at all; more than kMaxPolyVars leave no bit per field.
    if (m == 0 || m - 1 > (unsigned)kMaxPolyVars) fatal("evalPOLY: bad variables");
    const unsigned nv = m - 1;

    // value[i]: the value of the variable in field i, i.e. variable nv - i.
    UINT64 value[kMaxPolyVars];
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

    const MonomialLayout L((int)nv);
    const size_t terms = (len - 2) / 2;  // complete (monomial, coefficient) pairs
    const UINT64 *term = f + 2;

    // The OR of all monomial words bounds every exponent field from above,
    // so each variable gets only the rows, and the top row only the
    // entries, that its largest exponent can use. The OR may exceed the
    // largest exponent (1 | 2 = 3), which only costs entries never read:
    // the rows are this function's own, built from the values up to top,
    // and every index stays within them, because an exponent e is a
    // bitwise part of top (so e >> 4k <= top >> 4k, the top row's `need`,
    // and a lower row's digit is at most 15), and e < 16 for the pair
    // tables and the single row when all_small.
    DigitRows W;
    UINT64 top[kMaxPolyVars];
    bool all_small = true;
    if (nv) {
        UINT64 any = 0;
        for (size_t t = 0; t < terms; ++t) any |= term[2 * t];
        for (unsigned i = 0; i < nv; ++i) {
            top[i] = field(any, i, L);
            if (top[i] >= kDigit) all_small = false;
            unsigned rows = 1;
            if (terms >= kDigitRowsMinTerms)
                while (rows < digits_of_bits(L.b) && (top[i] >> (4 * rows)) != 0) ++rows;
            W.add((int)i, value[i], top[i], rows, P);
        }
    }

    UINT64 acc;
    UINT64 pair_cost = 0;
    const bool pairs = all_small && nv >= 2 && nv <= kPairVars;
    if (pairs)
        for (unsigned j = 0; j < nv / 2; ++j) pair_cost += top[2 * j] * top[2 * j + 1];
    if (pairs && pair_cost <= terms) {
        UINT64 pair[kPairVars / 2][kDigit * kDigit];
        for (unsigned j = 0; j < nv / 2; ++j) {
            const UINT64 *ta = W.row[2 * j], *tb = W.row[2 * j + 1];
            for (UINT64 ea = 0; ea <= top[2 * j]; ++ea)
                for (UINT64 eb = 0; eb <= top[2 * j + 1]; ++eb)
                    pair[j][ea * kDigit + eb] = ea == 0 ? tb[eb] : eb == 0 ? ta[ea] : mulrec(ta[ea], tb[eb], P);
        }
        acc = sum_terms_paired(term, terms, L, W, pair, p, P);
    } else {
        acc = sum_terms(term, terms, L, W, value, p, P);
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
