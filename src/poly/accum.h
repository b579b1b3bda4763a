// Internal: the delayed-reduction accumulator shared by the product, the
// square and the division of dense polynomials.
#ifndef SPARSEMOD_POLY_ACCUM_H
#define SPARSEMOD_POLY_ACCUM_H

#include "arith/modmul.h"

namespace sparsemod {

// A 128-bit sum (H, L) of products of residues modulo p < 2^63, kept with
// H < 2p: a product of two residues adds less than p/2 to H, so after a
// check (H < p) two more products can be added before the next check.
struct DelayedSum {
    UINT64 H = 0, L = 0;

    // Adds a*b (a, b residues) without a check.
    inline void add(UINT64 a, UINT64 b) {
        u128 s = (((u128)H << 64) | L) + (u128)a * b;
        H = hi64(s);
        L = lo64(s);
    }
    // Subtracts p from H when H >= p, which keeps the residue.
    inline void check(UINT64 p) { H = H >= p ? H - p : H; }
    // Adds the two products a0*b0 and a1*b1: a check after the first.
    inline void add_pair(UINT64 a0, UINT64 b0, UINT64 a1, UINT64 b1, UINT64 p) {
        add(a0, b0);
        check(p);
        add(a1, b1);
    }
    // The residue of the sum: H brought below p, then one division.
    inline UINT64 residue(UINT64 p) const {
        UINT64 h = H >= p ? H - p : H;
        return rem_div(h, L, p);
    }
};

}  // namespace sparsemod

#endif
