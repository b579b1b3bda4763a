// Internal: tables of the first powers of a residue, by the record product.
#ifndef SPARSEMOD_ARITH_POWTABLE_H
#define SPARSEMOD_ARITH_POWTABLE_H

#include "arith/modmul.h"

namespace sparsemod {

// a < p, R = recip1(p), T has room for B + 1 words, B >= 0: T[j] = a^j mod p
// for j = 0 .. B (T[0] = 1, T[1] = a). B - 1 products; nothing for B < 0.
inline void power_table(UINT64 a, long long B, UINT64 *T, const RECIP &R) {
    if (B < 0) return;
    T[0] = 1;
    if (B == 0) return;
    T[1] = a;
    const UINT64 as = a << R.shift;
    for (long long j = 2; j <= B; ++j) T[j] = mulrec_shifted(T[j - 1], as, R) >> R.shift;
}

}  // namespace sparsemod

#endif
