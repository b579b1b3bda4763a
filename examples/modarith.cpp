// modarith: checks that a modulus is prime, then prints powers and inverses
// modulo it, using the library's one-word modular arithmetic.
//
//   modarith [p [a ...]]     (defaults: p = 2^63 - 25, a = 2 3 10 123456789)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sparsemod.h"

// Deterministic Miller-Rabin for all 64-bit words: these twelve bases suffice.
static bool is_prime(UINT64 p, RECIP R) {
    if (p < 2) return false;
    static const UINT64 small[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    for (UINT64 q : small) {
        // Settles every p up to 37 and leaves only odd p below, so p - 1 is even and nonzero and
        // the halving loop ends.
        if (p == q) return true;
        if (p % q == 0) return false;
    }
    // Writes p - 1 as d * 2^s with d odd: p = 41 gives d = 5, s = 3.
    UINT64 d = p - 1;
    int s = 0;
    while ((d & 1) == 0) { d >>= 1; ++s; }
    for (UINT64 a : small) {
        UINT64 x = powmodP64s(a % p, (long long)d, p, R);
        if (x == 1 || x == p - 1) continue;
        bool composite = true;
        // At most s - 1 squarings of a^d; a prime must reach p - 1 on the way. For p = 41, a = 2:
        // 2^5 = 32, then 32^2 = 40 mod 41, so this base passes.
        for (int i = 1; i < s && composite; ++i) {
            x = mulrec64(x, x, R);
            if (x == p - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

// Base 0 takes decimal, 0x hex and leading-zero octal ("010" is 8). *out is written only on
// success.
static bool parse_word(const char *text, UINT64 *out) {
    errno = 0;
    char *end = nullptr;
    unsigned long long v = strtoull(text, &end, 0);
    // strtoull wraps "-1" to 2^64 - 1 without setting errno, hence the sign test; end == text
    // catches input with no digits.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
    *out = v;
    return true;
}

int main(int argc, char **argv) {
    UINT64 p = 9223372036854775783ULL;
    if (argc > 1 && !parse_word(argv[1], &p)) {
        fprintf(stderr, "modarith: '%s' is not a word\n", argv[1]);
        return 2;
    }
    // Tested before recip1; the upper bound also keeps the casts of p to long long non-negative.
    if (p < 2 || p >= (1ULL << 63)) {
        fprintf(stderr, "modarith: the modulus must satisfy 2 <= p < 2^63\n");
        return 2;
    }
    RECIP R = recip1(p);
    if (!is_prime(p, R)) {
        printf("%llu is not prime\n", p);
        return 1;
    }
    printf("p = %llu is prime; RECIP = {shift %llu, inv %#llx, d %#llx}\n", p, R.shift, R.inv, R.dlo);

    std::vector<UINT64> values;
    for (int i = 2; i < argc; ++i) {
        UINT64 a;
        if (!parse_word(argv[i], &a)) {
            fprintf(stderr, "modarith: '%s' is not a word\n", argv[i]);
            return 2;
        }
        // A multiple of p becomes 0 here.
        values.push_back(a % p);
    }
    if (values.empty()) values = {2, 3, 10, 123456789 % p};

    for (UINT64 a : values) {
        UINT64 inv = modinv64s((long long)a, (long long)p);
        UINT64 fermat = powmodP64s(a, (long long)(p - 2), p, R);  // a^(p-2) = 1/a
        UINT64 order_check = powmodP64s(a, (long long)(p - 1), p, R);
        printf("a = %llu: 1/a = %llu (a*(1/a) = %llu, a^(p-2) = %llu), a^(p-1) = %llu, a^100 = %llu\n", a, inv,
               mul64s(a, inv, p), fermat, order_check, powmod64s((long long)a, 100, p));
        // Zero has no inverse, so it is printed but not checked.
        if (a != 0 && (inv != fermat || mulrec64(a, inv, R) != 1)) {
            printf("inconsistent inverse for %llu\n", a);
            return 1;
        }
    }
    return 0;
}
