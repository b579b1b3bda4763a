// Internal: the signed extended Euclidean algorithm on words, the
// definition of modinv64s's result (and its route for the inputs the binary
// gcd does not take); the benchmarks time it as the baseline.
#ifndef SPARSEMOD_ARITH_EUCLID_H
#define SPARSEMOD_ARITH_EUCLID_H

#include "sparsemod.h"

namespace sparsemod {

// The inverse of a modulo m tracking only the coefficient of a: in [0, m)
// when gcd(a, m) = 1 and m > 1, 0 when there is none or m = 1, and for
// m = 0 the value 1 when a = 1, else 0. Any signed a, m; a negative modulus
// is handled as the loop handles it.
inline UINT64 euclid_inverse(long long a, long long m) {
    if (m == 0) return a == 1 ? 1 : 0;
    long long x = a, c = m, f = 1, e = 0;
    for (;;) {
        long long q = x / c, g = x - q * c, h = f - q * e;
        f = e;
        x = c;
        if (g == 0) break;
        c = g;
        e = h;
    }
    if (c != 1) return 0;
    return (UINT64)(e < 0 ? e + m : e);
}

}  // namespace sparsemod

#endif
