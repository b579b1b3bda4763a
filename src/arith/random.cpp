// The library's pseudo-random generator: a multiplicative congruential
// generator modulo 2^64, stepped twice per draw. Its two words are the only
// state the library keeps between calls.
#include "modmul.h"

extern "C" {

UINT64 seed = 0;
UINT64 mult = 0;

UINT64 rand64s(long long n) {
    UINT64 x1 = seed * mult;
    UINT64 x2 = x1 * mult;
    seed = x2;
    UINT64 r = ((x1 >> 32) << 31) | (x2 >> 32);  // below 2^63
    return (UINT64)((long long)r % n);
}

}  // extern "C"
