// Internal: the recursive evaluator and its POLY reader, on the power tables
// of packed/powers.h.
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

#include "packed/powers.h"

namespace sparsemod {

// f any expression word, X the variables' SEQ: f at the point, or a negative
// code (see evalrec in sparsemod.h).
long long eval_rec(UINT64 f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P);

// f a node (a POLY for a meaningful answer): as evalpoly64s.
long long eval_poly_tables(DAG f, DAG X, const PowerTables &W, UINT64 p, const RECIP &P);

}  // namespace sparsemod

#endif
