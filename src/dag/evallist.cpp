// A list of host expressions evaluated at one point.
#include <cstdio>
#include <cstdlib>

#include "dag/node.h"

namespace sparsemod {

// L must be a LIST node whose word 1 addresses its SEQ. A LIST without a
// word 1, or with an immediate or a node of another type there, is reported
// like any non-list: its elements cannot be read (the words of a big
// integer, say, are no operand words).
static DAG list_seq(DAG L, const char *not_a_list) {
    if (dag_id(L) != LIST || node_length(L) < 2 || word_id(L[1]) != SEQ) fatal(not_a_list);
    return word_node(L[1]);
}

// One element of L: an integer, a POLY, SUM, PROD or variable.
static UINT64 eval_element(UINT64 e, DAG X, const UINT64 *a, UINT64 p, const RECIP &P) {
    if (is_immediate(e)) return reduce_immediate(e, p, P);
    const DAG f = word_node(e);
    switch (node_id(f)) {
        case NEGINT:
        case POSINT: return reduce_bigint_word(e, p, P);
        // A POLY variable missing from X takes 0: the caller's array has no
        // entry before its first value.
        case POLY: return eval_poly(f, X, a, nullptr, p, P);
        case SUM: return eval_sum(f, X, a, p, P);
        case PROD: return eval_prod(f, X, a, p, P);
        case NAME:
        case ALTNAME: return eval_name(f, X, a);
        default: fatal("type not handled");
    }
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

void evalLIST64s(DAG L, DAG X, const UINT64 *a, UINT64 *out, UINT64 p) {
    const DAG elements = list_seq(L, "L must be a list");
    const DAG vars = list_seq(X, "X must be a list");
    const RECIP P = recip1(p);
    const long long n = (long long)node_length(vars) - 1;
    for (long long i = 1; i <= n; ++i) {
        if (a[i - 1] >= p) {
            printf("a[%d]=%lld must be reduced mod p\n", (int)i, (long long)a[i - 1]);
            exit(1);
        }
    }
    const unsigned len = node_length(elements);
    for (unsigned i = 1; i < len; ++i) out[i - 1] = eval_element(elements[i], vars, a, p, P);
}

}  // extern "C"
