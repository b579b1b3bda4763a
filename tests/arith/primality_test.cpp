// The internal primality test that picks the field-only fast paths (the root
// finder's shared powering, Berlekamp-Massey's shift-register form): a wrong
// "prime" would send a composite modulus down a path that assumes a field.
#include <gtest/gtest.h>
#include "arith/primality.h"

using namespace sparsemod;

namespace {

bool trial_division(UINT64 n) {
    if (n < 2) return false;
    for (UINT64 d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

}  // namespace

TEST(Primality, AgreesWithTrialDivisionBelowTwoHundredThousand) {
    for (UINT64 n = 2; n < 200000; ++n)
        ASSERT_EQ(is_prime_word(n, recip1(n)), trial_division(n)) << n;
}

TEST(Primality, LargePrimesAndStrongPseudoprimes) {
    struct Case {
        UINT64 n;
        bool prime;
    };
    const Case cases[] = {
        {(1ULL << 63) - 25, true},          // the largest prime below 2^63
        {(1ULL << 62) - 57, true},          // the largest prime below 2^62
        {(1ULL << 61) - 1, true},           // a Mersenne prime
        {(1ULL << 60) - 93, true},
        {4294967291ULL, true},              // the largest prime below 2^32
        {(1ULL << 63) - 27, false},         // odd, between them
        {561, false},                       // Carmichael
        {3215031751ULL, false},             // strong pseudoprime to 2, 3, 5, 7
        {2152302898747ULL, false},          // strong pseudoprime to 2 .. 11
        {3474749660383ULL, false},          // strong pseudoprime to 2 .. 13
        {341550071728321ULL, false},        // strong pseudoprime to 2 .. 17
        {3825123056546413051ULL, false},    // strong pseudoprime to 2 .. 23
        {3037000493ULL * 3037000453ULL, false},  // two primes just below 2^31.5
    };
    for (const Case &c : cases) EXPECT_EQ(is_prime_word(c.n, recip1(c.n)), c.prime) << c.n;
}
