// Exported accessors of the host node layout and the variable lookup.
// Each is one load or address computation; they check nothing.
#include "dag/node.h"

using namespace sparsemod;

extern "C" {

int ID(DAG f) { return node_id(f); }

unsigned int LENGTH(DAG f) { return node_length(f); }

unsigned int GMPsize(DAG f) { return bigint_size(f); }

const UINT64 *GMPint(DAG f) { return bigint_limbs(f); }

int indexofx(DAG X, int n, UINT64 v) { return find_index(X, n, v); }

}  // extern "C"
