// Sums of integers, variables and products of powers at a point.
#include "dag/node.h"

namespace sparsemod {

// f a SUM of (term, coefficient) pairs. An integer term contributes its own
// value and its coefficient word is not read; any other term has its
// coefficient reduced first, then must be a variable or a PROD. A trailing
// non-integer term without a coefficient word (an even LENGTH) is reported
// as a coefficient that is no integer, so nothing past the node is read.
UINT64 eval_sum(DAG f, DAG X, const UINT64 *vals, UINT64 p, const RECIP &P) {
    const unsigned len = dag_length(f);
    UINT64 r = 0;
    for (UINT64 i = 1; i < len; i += 2) {  // term at i, coefficient at i + 1
        const UINT64 t = f[i];
        if (is_immediate(t)) {
            r = addmod(r, reduce_immediate(t, p, P), p);
            continue;
        }
        const int id = node_id(word_node(t));
        if (id == NEGINT || id == POSINT) {
            r = addmod(r, reduce_bigint_word(t, p, P), p);
            continue;
        }
        if (i + 1 >= len) fatal("integer expected");
        const UINT64 cv = reduce_integer(f[i + 1], p, P);
        UINT64 v;
        if (id == NAME || id == ALTNAME)
            v = eval_name(word_node(t), X, vals);
        else if (id == PROD)
            v = eval_prod(word_node(t), X, vals, p, P);
        else
            fatal("evalSUM: case not handled");
        r = addmod(r, mulrec(v, cv, P), p);
    }
    return r;
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

UINT64 evalSUM64s2(DAG f, DAG X, const UINT64 *a, UINT64 p, RECIP P) { return eval_sum(f, X, a + 1, p, P); }

}  // extern "C"
