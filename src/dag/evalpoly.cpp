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

}  // namespace

// Each term costs one product per non-zero exponent: its power comes from a
// per-call table (or from powmodP64s for an exponent beyond the table), and
// the running product starts at the coefficient instead of 1. Products are
// exact residues, so the result equals the term-by-term powering with
// powmodP64s; the table only saves the repeated squarings.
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

    const unsigned b = nv ? 64 / m : 0;
    const UINT64 mask = nv ? ((UINT64)1 << b) - 1 : 0;
    const unsigned terms = (len - 2) / 2;  // complete (monomial, coefficient) pairs
    const UINT64 *term = f + 2;
    const UINT64 s = P.shift;

    // The OR of all monomial words bounds every exponent field from above,
    // so each table row is only as long as the largest exponent needs.
    UINT64 table[kMaxVars][kTablePowers];
    if (nv) {
        UINT64 any = 0;
        for (unsigned t = 0; t < terms; ++t) any |= term[2 * t];
        for (unsigned i = 0; i < nv; ++i) {
            UINT64 top = (any >> (i * b)) & mask;
            if (top >= kTablePowers) top = kTablePowers - 1;
            UINT64 *row = table[i];
            row[0] = 1;
            if (top >= 1) row[1] = value[i];
            for (UINT64 e = 2; e <= top; ++e) row[e] = mulrec(value[i], row[e - 1], P);
        }
    }

    UINT64 acc = 0;
    for (unsigned t = 0; t < terms; ++t) {
        UINT64 w = term[2 * t];
        // h is kept shifted left by s: the product of an unshifted table
        // entry and a shifted h is again shifted, so no shift per factor.
        UINT64 h = reduce_integer(term[2 * t + 1], p, P) << s;
        for (unsigned i = 0; i < nv; ++i, w >>= b) {
            const UINT64 e = w & mask;
            if (e == 0) continue;
            const UINT64 pw = e < kTablePowers ? table[i][e] : powmodP64s(value[i], (long long)e, p, P);
            h = mulrec_shifted(pw, h, P);
        }
        acc = addmod(acc, h >> s, p);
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
