// The entry points of the recursive evaluator: the point given as host lists,
// one block of power tables per call.
#include <cstdio>
#include <cstdlib>

#include "dag/tables.h"

namespace sparsemod {

namespace {

// The code both entry points give for more than kMaxPolyVars variables.
constexpr long long kTooManyVars = -11;

}  // namespace

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

long long eval64s(UINT64 f, DAG X, DAG alpha, DAG D, UINT64 p) {
    const RECIP P = recip1(p);
    if (dag_id(X) != LIST) return -2;
    const DAG xs = list_seq_or_null(X);
    if (xs == nullptr || node_id(xs) != SEQ) return -3;
    if (dag_id(alpha) != LIST) return -4;
    const DAG as = list_seq_or_null(alpha);
    if (as == nullptr || node_id(as) != SEQ) return -5;
    if (dag_id(D) != LIST) return -7;
    const DAG ds = list_seq_or_null(D);
    if (ds == nullptr || node_id(ds) != SEQ) return -8;
    const unsigned len = node_length(xs);
    if (node_length(as) != len || node_length(ds) != len) return -8;
    if (len > (unsigned)kMaxPolyVars + 1) return kTooManyVars;
    PointTables pt;
    pt.n = len ? (int)len - 1 : 0;
    for (int i = 1; i <= pt.n; ++i) {
        if (!is_immediate(as[i])) return -6;
        pt.value[i] = reduce_immediate(as[i], p, P);
    }
    for (int i = 1; i <= pt.n; ++i) {
        if (!is_immediate(ds[i]) || immediate_value(ds[i]) < 0) return -10;
        pt.bound[i] = immediate_value(ds[i]);
    }
    pt.build(P);
    return eval_rec(f, xs, pt.tables(), p, P);
}

long long evallists64s(DAG L, DAG X, DAG alpha, DAG D, UINT64 *out, UINT64 p) {
    const RECIP P = recip1(p);
    const DAG xs = list_seq_or_null(X);
    if (xs == nullptr) return -1;
    const DAG as = list_seq_or_null(alpha);
    if (as == nullptr) return -2;
    const DAG ds = list_seq_or_null(D);
    if (ds == nullptr) return -5;
    const unsigned len = node_length(xs);
    if (node_length(as) != len) return -3;
    if (node_length(ds) != len) return -6;
    if (len > (unsigned)kMaxPolyVars + 1) return kTooManyVars;
    const int n = len ? (int)len - 1 : 0;
    PointTables pt;
    pt.n = n;
    for (int i = 1; i <= n; ++i) {
        if (!is_immediate(as[i])) return -4;
        pt.value[i] = reduce_immediate(as[i], p, P);
    }
    for (int i = 1; i <= n; ++i) {
        if (!is_immediate(ds[i]) || immediate_value(ds[i]) < 0) {
            puts("bad degrees");
            return -6;
        }
        pt.bound[i] = immediate_value(ds[i]);
    }
    // L and its inner lists must hold SEQs: the words of a node of another
    // type (a big integer's limbs) are no elements to read or evaluate.
    const DAG ls = list_seq_or_null(L);
    if (ls == nullptr || node_id(ls) != SEQ) return -7;
    const unsigned rows = node_length(ls);
    unsigned inner_len = 0;  // LENGTH of every inner SEQ
    for (unsigned j = 1; j < rows; ++j) {
        const DAG inner = is_immediate(ls[j]) ? nullptr : list_seq_or_null(word_node(ls[j]));
        if (inner == nullptr || node_id(inner) != SEQ) {
            puts("list expected");
            return -9;
        }
        if (j == 1) {
            inner_len = node_length(inner);
        } else if (node_length(inner) != inner_len) {
            puts("lists must be same length");
            return -10;
        }
    }
    pt.build(P);
    const PowerTables W = pt.tables();
    // Row-major at the stride of the inner lists' own length K: expression i
    // of inner list j at (j - 1) K + (i - 1), so rows never overlap.
    const UINT64 K = inner_len ? inner_len - 1 : 0;
    for (unsigned j = 1; j < rows; ++j) {
        const DAG inner = word_node(word_node(ls[j])[1]);
        for (UINT64 i = 1; i <= K; ++i) {
            const long long r = eval_rec(inner[i], xs, W, p, P);
            if (r < 0) return r;
            out[(j - 1) * K + (i - 1)] = (UINT64)r;
        }
    }
    return 1;
}

}  // extern "C"
