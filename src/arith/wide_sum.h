// Internal: the three-word total of a sum of products of residues, added
// without reduction and reduced once (the product, the square, the division
// and the POLY evaluators with pair tables).
#ifndef SPARSEMOD_ARITH_WIDE_SUM_H
#define SPARSEMOD_ARITH_WIDE_SUM_H

#include "arith/modmul.h"

namespace sparsemod {

// The three-word total T*2^128 + S of a sum of n < 2^31 products of residues.
// T < p always: T*2^128 <= n*(p-1)^2 < 2^31 * p*2^63 < p*2^128.
struct WideSum {
    u128 S = 0;
    UINT64 T = 0;

    inline void fold(u128 x) {
        S += x;
        T += (S < x);
    }
    // Doubles the total (used by the square).
    inline void twice() {
        T = (T << 1) | (UINT64)(S >> 127);
        S <<= 1;
    }
};

// The residue of the total modulo p: the three words shifted left by the
// record's shift (T < p keeps the top word below d), then 2-by-1 steps. The
// first step is skipped when the top two words are already below d, which is
// the rule for short sums and primes below 2^62.
inline UINT64 residue(const WideSum &W, const RECIP &R) {
    const unsigned s = (unsigned)R.shift;  // 1..63 for 2 <= p < 2^63
    const UINT64 h = hi64(W.S), l = lo64(W.S);
    const UINT64 u2 = (W.T << s) | (h >> (64 - s));
    UINT64 u1 = (h << s) | (l >> (64 - s));
    const UINT64 u0 = l << s;
    if (u2 != 0 || u1 >= R.dlo) u1 = rem_2by1(u2, u1, R.dlo, R.inv);
    return rem_2by1(u1, u0, R.dlo, R.inv) >> s;
}

}  // namespace sparsemod

#endif
