// Inverse of a word modulo another, by the extended Euclidean algorithm.
#include "modmul.h"

extern "C" {

UINT64 modinv64s(long long a, long long m) {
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

}  // extern "C"
