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

// The line and exit status 1 that a fatal path is expected to give.
void expect_fatal(const ChildResult &r, const std::string &out);

// Plain references on 128-bit integers, for randomized checks: each written
// from the definition, none from the library's code.
inline UINT64 ref_mulmod(UINT64 a, UINT64 b, UINT64 p) {
    return (UINT64)(((unsigned __int128)a * b) % p);
}
inline UINT64 ref_addmod(UINT64 a, UINT64 b, UINT64 p) {
    return (UINT64)(((unsigned __int128)a + b) % p);
}
inline UINT64 ref_submod(UINT64 a, UINT64 b, UINT64 p) {
    return (UINT64)(((unsigned __int128)a + p - b % p) % p);
}

// a^n mod p by square and multiply.
inline UINT64 ref_powmod(UINT64 a, UINT64 n, UINT64 p) {
    UINT64 r = 1 % p;
    for (a %= p; n; n >>= 1, a = ref_mulmod(a, a, p))
        if (n & 1) r = ref_mulmod(r, a, p);
    return r;
}

// Miller-Rabin with the first twelve prime bases: deterministic below 2^64.
inline bool ref_is_prime(UINT64 n) {
    if (n < 2) return false;
    static const UINT64 bases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    for (UINT64 b : bases)
        if (n % b == 0) return n == b;
    UINT64 d = n - 1;
    int s = 0;
    while ((d & 1) == 0) d >>= 1, ++s;
    for (UINT64 b : bases) {
        UINT64 x = ref_powmod(b, d, n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int r = 1; r < s && composite; ++r) {
            x = ref_mulmod(x, x, n);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

// The largest prime below bound (bound > 2).
inline UINT64 largest_prime_below(UINT64 bound) {
    UINT64 q = bound - 1;
    while (!ref_is_prime(q)) q--;
    return q;
}

// The greatest common divisor by Euclid's algorithm (gcd(a, 0) = a).
inline UINT64 ref_gcd(UINT64 a, UINT64 b) {
    while (b != 0) {
        const UINT64 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// The inverse of a modulo m in [0, m), or 0 when there is none (gcd(a, m) > 1
// or m = 1); modulo 0 (the integers) only 1 has one, itself. The extended
// Euclidean algorithm on signed 128-bit integers, where no step can overflow:
// r0 = s0 a and r1 = s1 a modulo m all along.
inline UINT64 ref_inverse(UINT64 a, UINT64 m) {
    if (m == 0) return a == 1 ? 1 : 0;
    __int128 r0 = m, r1 = a % m, s0 = 0, s1 = 1;
    while (r1 != 0) {
        const __int128 q = r0 / r1, r2 = r0 - q * r1, s2 = s0 - q * s1;
        r0 = r1, r1 = r2;
        s0 = s1, s1 = s2;
    }
    if (r0 != 1 || m == 1) return 0;
    const __int128 x = s0 % (__int128)m;
    return (UINT64)(x < 0 ? x + m : x);
}

// c reduced into [0, p).
inline UINT64 ref_reduce(long long c, UINT64 p) {
    const __int128 r = (__int128)c % (__int128)p;
    return (UINT64)(r < 0 ? r + p : r);
}

// A decimal text (digits after an optional sign) modulo p, digit by digit.
inline UINT64 ref_decimal_mod(const std::string &d, UINT64 p) {
    const bool neg = !d.empty() && d[0] == '-';
    UINT64 acc = 0;
    for (size_t i = !d.empty() && (d[0] == '-' || d[0] == '+') ? 1 : 0; i < d.size(); ++i)
        acc = ref_addmod(ref_mulmod(acc, 10, p), (UINT64)(d[i] - '0') % p, p);
    return neg && acc ? p - acc : acc;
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
