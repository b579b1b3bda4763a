// Internal: the per-variable power tables of the recursive evaluator.
//
// The entry points eval64s and evallists64s build, once per call, a table of
// the powers 0 .. d_i of the value of every variable i of X (1-based) in one
// heap block, and know every bound d_i; a lookup beyond its bound is then
// answered by powmodP64s on the variable's value, so no read leaves a table.
// The exported evalrec and evalpoly64s receive tables built by their caller
// without bounds: those lookups are trusted (bound is null), and a table is
// read only at exponents the expression uses (at most its largest one).
#ifndef SPARSEMOD_DAG_TABLES_H
#define SPARSEMOD_DAG_TABLES_H

#include "dag/node.h"

namespace sparsemod {

// More variables than this leave no bit per field in a packed monomial, and
// the entry points keep their tables in storage of this size.
constexpr int kMaxTableVars = 63;

struct PowerTables {
    const UINT64 *const *T;  // T[i]: the table of variable i, entry e = value^e
    const UINT64 *alpha;     // alpha[i]: the value of variable i (read beyond a bound only)
    const long long *bound;  // bound[i]: the last entry of T[i]; null when trusted

    // The last entry of table i that may be read.
    UINT64 last(int i) const { return bound ? (UINT64)bound[i] : ~(UINT64)0; }

    // value_i^e mod p.
    UINT64 power(int i, UINT64 e, UINT64 p, const RECIP &P) const {
        if (e <= last(i)) return T[i][e];
        return powmodP64s(alpha[i], (long long)e, p, P);
    }
};

// f any expression word, X the variables' SEQ: f at the point, or a negative
// code (see evalrec in sparsemod.h).
long long eval_rec(UINT64 f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P);

// f a node (a POLY for a meaningful answer): as evalpoly64s.
long long eval_poly_tables(DAG f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P);

}  // namespace sparsemod

#endif
