// Variables and products of powers of variables at a point.
#include "dag/node.h"

namespace sparsemod {

// f a NAME/ALTNAME that occurs in X: its value, taken unchanged.
UINT64 eval_name(DAG f, DAG X, const UINT64 *vals) {
    int id = dag_id(f);
    if (id != NAME && id != ALTNAME) fatal("evalNAME: name expected");
    int i = find_index(X, dag_length(X), node_word(f));
    if (i == 0) fatal("variable not evaluated");
    return vals[i - 1];
}

// f a PROD: the product of its bases (variables of X) to non-negative
// immediate powers. A trailing base without its exponent word (an even
// LENGTH) is evaluated and then reported like a non-immediate exponent,
// so nothing past the node is read.
UINT64 eval_prod(DAG f, DAG X, const UINT64 *vals, UINT64 p, const RECIP &P) {
    const unsigned len = dag_length(f);
    UINT64 r = 1;  // a residue: the shifted factor of every product
    for (UINT64 i = 1; i < len; i += 2) {  // base at i, exponent at i + 1
        UINT64 v = eval_name(word_node(f[i]), X, vals);
        if (i + 1 >= len || !is_immediate(f[i + 1])) fatal("power too big");
        long long e = immediate_value(f[i + 1]);
        if (e < 0) fatal("negative powers not implemented");
        r = mulrec(powmodP64s(v, e, p, P), r, P);
    }
    return r;
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

UINT64 evalNAME64s(DAG f, DAG X, const UINT64 *a, UINT64 p) {
    (void)p;
    return eval_name(f, X, a + 1);
}

UINT64 evalPROD64s(DAG f, DAG X, const UINT64 *a, UINT64 p, RECIP P) { return eval_prod(f, X, a + 1, p, P); }

}  // extern "C"
