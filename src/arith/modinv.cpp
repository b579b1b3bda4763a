// Inverse of a word modulo another.
//
// The result is fixed by the signed extended Euclidean algorithm (euclid_inverse,
// arith/euclid.h): the inverse in [0, m) when gcd(a, m) = 1 and m > 1, 0
// when there is none or m = 1, and for m = 0 the value 1 when a = 1, else 0.
// That value is unique, so any correct inversion method returns the same
// word. For an odd modulus m > 1 and a >= 0, the common case (every prime
// modulus but 2), a binary extended gcd computes it without division; every
// other input goes through the Euclidean loop itself, so even out-of-contract
// arguments (negative words) behave exactly as that loop does.
#include "euclid.h"
#include "modmul.h"

using namespace sparsemod;

namespace {

// m odd, x < m, t <= 63, minv = m^-1 mod 2^64: x 2^-t mod m, by one
// Montgomery step: q = -x m^-1 mod 2^t makes x + q m divisible by 2^t, and
// (x + q m) / 2^t <= (m - 1 + (2^t - 1) m) / 2^t < m needs no correction.
inline UINT64 halve_mod(UINT64 x, unsigned t, UINT64 m, UINT64 minv) {
    UINT64 q = (0 - x * minv) & ((1ULL << t) - 1);
    return (UINT64)(((u128)q * m + x) >> t);
}

// As halve_mod with t = 64.
inline UINT64 halve64_mod(UINT64 x, UINT64 m, UINT64 minv) {
    UINT64 q = 0 - x * minv;
    return hi64((u128)q * m + x);
}

// m odd, m > 1, 0 < a < m: the inverse of a modulo m, or 0 when gcd(a, m) > 1.
//
// Binary extended gcd on a pair (u, v) of odd words, starting from (m, a
// without its factors of 2). Each step replaces the pair by
// (min(u, v), |v - u| / 2^t), t the number of trailing zeros of v - u, until
// u = v = gcd(a, m). The coefficients cu, cv (from 0, 1) and the count k of
// halvings keep, modulo m,
//     a cu = e u 2^k,   a cv = -e v 2^k,   e = +1 or -1,
// and over the integers u cv + v cu = m, so 0 <= cu, cv <= m always fit a
// word. A step that takes min(u, v) = v swaps the roles of the two words and
// flips e; the parity of flips is kept in `flips` (odd means e = -1).
// At the end (u = v = 1) the inverse is e cu 2^-k with 0 < cu < m, and
// k < log2(a m) < 126: two Montgomery halvings remove the power of two.
//
// The step is branch-free: which word shrinks is a coin toss on random input,
// so a branch there mispredicts about half the time. On x86-64 the loop is
// written out so that the flags of the subtraction v - u drive the selects
// directly and it stays at 15 instructions per step; compilers otherwise emit
// that branch, or some 25 instructions. tzcnt runs as bsf on processors
// without it, with the same result for the non-zero word it is given here.
UINT64 binary_inverse_odd(UINT64 a, UINT64 m) {
    UINT64 k = (UINT64)__builtin_ctzll(a);
    UINT64 u = m, v = a >> k, cu = 0, cv = 1, flips = 1;
#if defined(__x86_64__)
    UINT64 d, negd, sum, t;
    __asm__(
        "mov %[u], %[negd]\n\t"
        "sub %[v], %[negd]\n\t"
        "mov %[v], %[d]\n\t"
        "sub %[u], %[d]\n\t"              // d = v - u; carry: v < u
        "jz 2f\n"
        "1:\n\t"
        "lea (%[cu],%[cv]), %[sum]\n\t"
        "cmovb %[negd], %[d]\n\t"         // d = |v - u|
        "cmovb %[v], %[u]\n\t"            // u = min(u, v)
        "cmovb %[cv], %[cu]\n\t"          // its coefficient
        "adc $0, %[flips]\n\t"
        "tzcnt %[d], %[t]\n\t"
        "mov %[sum], %[cv]\n\t"           // cv = cu + cv
        "shr %%cl, %[d]\n\t"
        "shl %%cl, %[cu]\n\t"
        "add %[t], %[k]\n\t"
        "mov %[d], %[v]\n\t"              // v = |v - u| / 2^t
        "mov %[u], %[negd]\n\t"
        "sub %[d], %[negd]\n\t"
        "sub %[u], %[d]\n\t"
        "jnz 1b\n"
        "2:"
        : [u] "+&r"(u), [v] "+&r"(v), [cu] "+&r"(cu), [cv] "+&r"(cv), [flips] "+&r"(flips),
          [k] "+&r"(k), [d] "=&r"(d), [negd] "=&r"(negd), [sum] "=&r"(sum), [t] "=&c"(t)
        :
        : "cc");
#else
    for (UINT64 d = v - u; d != 0; d = v - u) {
        UINT64 t = (UINT64)__builtin_ctzll(d);
        UINT64 low = u, clow = cu;
        if (v < u) {
            low = v;
            d = u - v;
            clow = cv;
            flips += 1;
        }
        cv = cu + cv;
        cu = clow << t;
        u = low;
        v = d >> t;
        k += t;
    }
#endif
    if (u != 1) return 0;
    UINT64 minv = inverse_mod_2_64(m), x = cu;
    if (k >= 64) {
        x = halve64_mod(x, m, minv);
        k -= 64;
    }
    x = halve_mod(x, (unsigned)k, m, minv);
    return (flips & 1) ? m - x : x;
}

}  // namespace

extern "C" {

UINT64 modinv64s(long long a, long long m) {
    if (a < 0 || m <= 1 || (m & 1) == 0) return euclid_inverse(a, m);
    UINT64 ua = (UINT64)a, um = (UINT64)m;
    if (ua >= um) ua %= um;
    // 0 and 1 are their own answers; the binary loop would take a step per
    // bit of m to find that 1 is its own inverse, and monic divisors ask
    // for exactly that in every division.
    if (ua <= 1) return ua;
    return binary_inverse_odd(ua, um);
}

}  // extern "C"
