// Internal: a deterministic primality test of a one-word modulus, for the
// fast paths that need a field (they are taken only when the modulus is
// prime; otherwise the plain path runs and behaves as it always has).
#ifndef SPARSEMOD_ARITH_PRIMALITY_H
#define SPARSEMOD_ARITH_PRIMALITY_H

#include "arith/modmul.h"

namespace sparsemod {

// Whether p (2 <= p < 2^63, R = recip1(p)) is prime: Miller-Rabin with the
// seven bases 2, 325, 9375, 28178, 450775, 9780504, 1795265022, which decide
// every number below 2^64. About seven modular powers.
inline bool is_prime_word(UINT64 p, const RECIP &R) {
    if (p < 4) return p >= 2;
    if (p % 2 == 0) return false;
    UINT64 q = p - 1;
    int e = 0;
    while (q % 2 == 0) q /= 2, ++e;
    static const UINT64 bases[] = {2, 325, 9375, 28178, 450775, 9780504, 1795265022};
    for (UINT64 base : bases) {
        const UINT64 a = base % p;
        if (a == 0) continue;
        UINT64 x = powmodP64s(a, (long long)q, p, R);
        if (x == 1 || x == p - 1) continue;
        int i = 1;
        for (; i < e; ++i) {
            x = mulrec(x, x, R);
            if (x == p - 1) break;
        }
        if (i == e) return false;
    }
    return true;
}

}  // namespace sparsemod

#endif
