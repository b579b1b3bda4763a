// Scalar operations on residues modulo a one-word modulus.
#include "modmul.h"

using namespace sparsemod;

extern "C" {

int min32s(int a, int b) { return b < a ? b : a; }

int max32s(int a, int b) { return b > a ? b : a; }

UINT64 add64s(UINT64 a, UINT64 b, UINT64 p) {
    // Both operands must already be residues below p: they are asserted here, not reduced.
    SPARSEMOD_ASSERT(modulus_in_range(p) && a < p && b < p);
    return addmod(a, b, p);
}

UINT64 sub64s(UINT64 a, UINT64 b, UINT64 p) {
    SPARSEMOD_ASSERT(modulus_in_range(p) && a < p && b < p);
    return submod(a, b, p);
}

UINT64 neg64s(UINT64 a, UINT64 p) { return negmod(a, p); }

// Needs only the bare modulus, through the same mulmod_div call as mulmod64; mulrec64 instead
// takes a RECIP that can be reused across products.
UINT64 mul64s(UINT64 a, UINT64 b, UINT64 p) { return mulmod_div(a, b, p); }

}  // extern "C"
