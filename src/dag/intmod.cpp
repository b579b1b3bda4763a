// Host integers (immediate or multi-limb) reduced modulo p.
#include "dag/node.h"

namespace sparsemod {

// limbs[0..n-1], least significant first, n >= 1, reduced mod p < 2^63.
// Horner's rule over the limbs, most significant first: each step reduces
// acc*2^64 + limb (acc < p, so the shifted two-word number has its high word
// below the normalised modulus) by one 2-by-1 step with the record. This
// gives the same residue as multiplying by 2^64 mod p and adding the limb
// reduced by a division, with no division at all.
static UINT64 limbs_mod(const UINT64 *limbs, UINT64 n, const RECIP &P) {
    const UINT64 s = P.shift;  // 1..62 for 2 <= p < 2^63
    UINT64 acc = 0;
    for (UINT64 i = n; i-- > 0;) {
        UINT64 limb = limbs[i];
        // (limb >> 1) >> (63 - s) is limb >> (64 - s), also defined for s = 0.
        acc = rem_2by1((acc << s) | ((limb >> 1) >> (63 - s)), limb << s, P.dlo, P.inv);
        acc >>= s;
    }
    return acc;
}

UINT64 reduce_bigint_word(UINT64 w, UINT64 p, const RECIP &P) {
    int id = word_id(w);
    if (id != NEGINT && id != POSINT) fatal("integer expected");
    DAG f = word_node(w);
    UINT64 r = limbs_mod(bigint_limbs(f), bigint_size(f), P);
    return id == NEGINT ? negmod(r, p) : r;
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

UINT64 Zmodp(const UINT64 *limbs, long long n, UINT64 p, RECIP P) {
    (void)p;
    if (n <= 0) return 0;
    return limbs_mod(limbs, (UINT64)n, P);
}

UINT64 modINT(UINT64 a, UINT64 p, RECIP P) { return reduce_integer(a, p, P); }

}  // extern "C"
