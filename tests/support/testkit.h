// Shared helpers for the test suite.
#ifndef SPARSEMOD_TESTKIT_H
#define SPARSEMOD_TESTKIT_H

#include <functional>
#include <random>
#include <string>

#include "sparsemod.h"

namespace testkit {

// What a call did when run in a child process: its exit status (or 128 plus
// the signal number when a signal ended it) and everything it wrote on
// standard output.
struct ChildResult {
    int status;
    std::string out;
};

// Runs fn in a forked child with standard output captured; the child exits
// with status 0 when fn returns. The library's fatal paths print on stdout
// and exit 1, which death tests (stderr only) cannot see.
ChildResult run_in_child(const std::function<void()> &fn);

// Runs fn in this process and returns what it wrote on standard output.
std::string capture_stdout(const std::function<void()> &fn);

// Runs fn on a new thread whose whole stack is stack_bytes and waits for it;
// false when the thread could not be made.
bool run_on_stack_of(size_t stack_bytes, const std::function<void()> &fn);

// Plain references with unsigned __int128, for randomized checks.
inline UINT64 ref_mulmod(UINT64 a, UINT64 b, UINT64 p) {
    return (UINT64)(((unsigned __int128)a * b) % p);
}
inline UINT64 ref_addmod(UINT64 a, UINT64 b, UINT64 p) {
    return (UINT64)(((unsigned __int128)a + b) % p);
}
inline UINT64 ref_submod(UINT64 a, UINT64 b, UINT64 p) {
    return (UINT64)(((unsigned __int128)a + p - b) % p);
}

// The signed extended Euclidean algorithm that defines modinv64s, tracking
// the coefficient of a only: the reference for the library's inverse.
inline UINT64 reference_inverse(long long a, long long m) {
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

// A fixed-seed 64-bit generator for reproducible random cases.
inline std::mt19937_64 &rng() {
    static std::mt19937_64 gen(0x5eed5eedULL);
    return gen;
}
inline UINT64 random_below(UINT64 n) { return std::uniform_int_distribution<UINT64>(0, n - 1)(rng()); }
inline UINT64 random_word() { return rng()(); }

// Primes used throughout the tests.
constexpr UINT64 P63 = 9223372036854775783ULL;  // 2^63 - 25
constexpr UINT64 P62 = 4611686018427387847ULL;  // a prime just below 2^62
constexpr UINT64 P101 = 101;

}  // namespace testkit

#endif
