// Shared pieces of the fuzz targets: reading words from the fuzzer's bytes
// with a bias toward edge values, guarded caller arrays, primes, and the
// report of a finding.
#ifndef SPARSEMOD_FUZZ_COMMON_H
#define SPARSEMOD_FUZZ_COMMON_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "guard_words.h"
#include "testkit.h"
#include "sparsemod.h"

namespace fuzz {

typedef unsigned __int128 u128;

// A finding: the check that failed, then abort so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char *what, const char *file, int line) {
    fprintf(stderr, "FINDING %s:%d: %s\n", file, line, what);
    abort();
}
#define FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) ::fuzz::fail(#cond, __FILE__, __LINE__); \
    } while (0)

// A word: raw bytes most of the time, else one of the values where carries,
// normalisation shifts and reductions change behaviour.
inline UINT64 word(FuzzedDataProvider &in) {
    static const UINT64 special[] = {0, 1, 2, 3, ~0ULL, ~0ULL - 1, 1ULL << 63, (1ULL << 63) - 1, (1ULL << 63) + 1,
                                     1ULL << 32, (1ULL << 32) - 1, (1ULL << 62), 0xffffffff00000000ULL,
                                     0x00000000ffffffffULL, 9223372036854775783ULL};
    unsigned kind = in.ConsumeIntegral<uint8_t>();
    if (kind < 176) return in.ConsumeIntegral<UINT64>();
    if (kind < 240) return special[kind % (sizeof special / sizeof special[0])];
    // A small value or its negation.
    UINT64 s = in.ConsumeIntegral<uint8_t>();
    return kind & 1 ? s : ~s;
}

// A residue below p, biased toward 0, 1, p - 1 and p - 2.
inline UINT64 residue(FuzzedDataProvider &in, UINT64 p) {
    unsigned kind = in.ConsumeIntegral<uint8_t>();
    switch (kind & 7) {
        case 0: return 0;
        case 1: return p - 1;
        case 2: return 1 % p;
        case 3: return (p - 2) % p;
        default: return word(in) % p;
    }
}

using testkit::ref_mulmod;
using testkit::ref_powmod;

using testkit::ref_is_prime;

// A prime below 2^63: a fixed one (tight delayed-reduction bounds at
// 2^63 - 25, tiny fields where every residue can be tried) or the first
// prime at or below a fuzzed value.
inline UINT64 prime(FuzzedDataProvider &in) {
    static const UINT64 fixed[] = {9223372036854775783ULL, 4611686018427387847ULL, 576460752303423433ULL,
                                   4294967291ULL, 65537, 1009, 101, 13, 7, 5, 3, 2};
    unsigned kind = in.ConsumeIntegral<uint8_t>();
    if (kind < 160) return fixed[kind % (sizeof fixed / sizeof fixed[0])];
    UINT64 n = in.ConsumeIntegral<UINT64>() >> 1;
    if (kind < 208) n >>= in.ConsumeIntegralInRange<int>(0, 60);
    if (n < 2) n = 2;
    while (!ref_is_prime(n)) --n;
    return n;
}

// Caller arrays with guard words (poisoned under the address sanitizer).
using Guarded = testkit::GuardWords;
constexpr UINT64 kMarker = testkit::kGuardMarker;

}  // namespace fuzz

#endif
