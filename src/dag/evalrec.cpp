// Expressions of any nesting at a point, failures as negative codes.
#include <cstdio>

#include "dag/tables.h"

namespace sparsemod {

namespace {

// A SUM: term and coefficient of every pair are both evaluated before either
// result is looked at, so the coefficient's messages appear even when the
// term failed. A trailing term without its coefficient word (an even LENGTH)
// is evaluated and then answered with -1, as an expression that cannot be
// handled; nothing past the node is read.
long long eval_sum_rec(DAG f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P) {
    const unsigned len = node_length(f);
    UINT64 r = 0;
    for (UINT64 i = 1; i < len; i += 2) {
        const long long t = eval_rec(f[i], X, W, p, P);
        if (i + 1 >= len) return t < 0 ? t : -1;
        const long long c = eval_rec(f[i + 1], X, W, p, P);
        if (t < 0) return t;
        if (c < 0) return c;
        r = addmod(r, mulrec((UINT64)t, (UINT64)c, P), p);
    }
    return (long long)r;
}

// A PROD of powers of bases of any kind. The exponent word is checked before
// its base is looked at; a trailing base without one (an even LENGTH) has no
// immediate exponent, so -1. A base that is a variable of X (first
// occurrence) reads its table at |e|; any other base is evaluated and
// powered. A negative exponent inverts the power.
long long eval_prod_rec(DAG f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P) {
    const unsigned len = node_length(f);
    const long long xn = dag_length(X);
    UINT64 r = 1;
    for (UINT64 i = 1; i < len; i += 2) {
        if (i + 1 >= len || !is_immediate(f[i + 1])) return -1;
        const long long e = immediate_value(f[i + 1]);
        const UINT64 ae = e < 0 ? -(UINT64)e : (UINT64)e;  // |e| <= 2^62
        const int k = find_index(X, xn, f[i]);
        UINT64 t;
        if (k > 0) {
            t = W.power(k, ae, p, P);
        } else {
            const long long b = eval_rec(f[i], X, W, p, P);
            if (b < 0) return b;
            t = powmodP64s((UINT64)b, (long long)ae, p, P);
        }
        if (e < 0) {
            if (t == 0) {
                puts("division by zero");
                return -2;
            }
            t = modinv64s((long long)t, (long long)p);
        }
        r = mulrec(r, t, P);
    }
    return (long long)r;
}

}  // namespace

long long eval_rec(UINT64 f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P) {
    if (is_immediate(f)) return (long long)reduce_immediate(f, p, P);
    const DAG g = word_node(f);
    const int id = node_id(g);
    switch (id) {
        case POSINT:
        case NEGINT: return (long long)reduce_bigint_word(f, p, P);
        case SUM: return eval_sum_rec(g, X, W, p, P);
        case PROD: return eval_prod_rec(g, X, W, p, P);
        case NAME:
        case ALTNAME: {
            const int i = find_index(X, dag_length(X), f);
            if (i == 0) return -4;
            return (long long)W.power(i, 1, p, P);
        }
        case POLY: return eval_poly_tables(g, X, W, p, P);
        default: printf("idfail=%d\n", id); return -1;
    }
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

long long evalrec(UINT64 f, DAG X, const UINT64 *alpha, const UINT64 *const *T, UINT64 p, RECIP P) {
    const PowerTables W{T, alpha, nullptr};
    return eval_rec(f, X, W, p, P);
}

}  // extern "C"
