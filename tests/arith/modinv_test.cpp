// modinv64s against a plain extended Euclidean algorithm on 128-bit integers
// (testkit::ref_inverse), for every a >= 0, m >= 0.
#include <gtest/gtest.h>

#include <vector>

#include "sparsemod.h"
#include "testkit.h"

using testkit::random_below;
using testkit::random_word;

namespace {

using testkit::ref_inverse;

constexpr UINT64 TOP = 0x7fffffffffffffffULL;  // 2^63 - 1, the largest admissible word

// Checks one input against the reference and against the definition.
void expect_inverse(UINT64 a, UINT64 m) {
    UINT64 got = modinv64s((long long)a, (long long)m);
    ASSERT_EQ(got, ref_inverse(a, m)) << "a=" << a << " m=" << m;
    if (m > 1) {
        ASSERT_LT(got, m) << "a=" << a << " m=" << m;
        if (testkit::ref_gcd(a % m, m) == 1)
            ASSERT_EQ(testkit::ref_mulmod(a % m, got, m), 1u) << "a=" << a << " m=" << m;
        else
            ASSERT_EQ(got, 0u) << "a=" << a << " m=" << m;
    }
}

}  // namespace

TEST(Modinv, EdgeCases) {
    struct Case {
        long long a, m;
        UINT64 inverse;
    };
    const Case cases[] = {
        {3, 7, 5},  {10, 7, 5}, {1, 7, 1}, {0, 7, 0}, {2, 4, 0}, {1, 1, 0}, {1, 0, 1},
        {5, 0, 0},  {0, 0, 0},  {0, 1, 0}, {7, 1, 0}, {1, 2, 1}, {0, 2, 0}, {3, 2, 1},
        {6, 9, 0},  {9, 9, 0},  {2, 3, 2}, {8, 3, 2}, {5, 8, 5}, {7, 8, 7},
        // a = m - 1 is its own inverse; a = m + 1 and a = 1 invert to 1.
        {(long long)testkit::P63 - 1, (long long)testkit::P63, testkit::P63 - 1},
        {(long long)testkit::P63 + 1, (long long)testkit::P63, 1},
        {(long long)TOP, (long long)testkit::P63, ref_inverse(TOP, testkit::P63)},
        {2, (long long)TOP, (TOP + 1) / 2},
        {1, (long long)TOP, 1},
        {(long long)TOP, (long long)TOP, 0},
        {(long long)TOP - 1, (long long)TOP, TOP - 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(modinv64s(c.a, c.m), c.inverse) << "a=" << c.a << " m=" << c.m;
}

TEST(Modinv, ExhaustiveSmallModuli) {
    for (UINT64 a = 0; a < 16; ++a) expect_inverse(a, 0);
    for (UINT64 m = 1; m < 300; ++m)
        for (UINT64 a = 0; a < 3 * m; ++a) expect_inverse(a, m);
}

TEST(Modinv, PowersOfTwoAndLongRuns) {
    // Powers of two take the most halvings; Fibonacci neighbours the most
    // Euclidean steps; both near the top of the word.
    const UINT64 moduli[] = {testkit::P63, testkit::P62, TOP, TOP - 2, 3, (1ULL << 62) + 1};
    for (UINT64 m : moduli) {
        for (int e = 0; e < 63; ++e) expect_inverse(1ULL << e, m);
        for (int e = 0; e < 63; ++e) expect_inverse(m - (1ULL << e) % m, m);
    }
    UINT64 f0 = 1, f1 = 2;
    while (f1 <= TOP - f0) {
        UINT64 f2 = f0 + f1;
        expect_inverse(f1, f2);
        expect_inverse(f0, f2);
        expect_inverse(f2, f1 | 1);
        f0 = f1;
        f1 = f2;
    }
}

TEST(Modinv, RandomAgainstReference) {
    std::vector<UINT64> moduli = {testkit::P63, testkit::P62, TOP, TOP - 1, 1ULL << 62, (1ULL << 63) - 27};
    for (int i = 0; i < 40; ++i) {
        UINT64 m = random_word() >> (1 + random_below(63));  // every size up to 2^63 - 1
        moduli.push_back(m);
        moduli.push_back(m | 1);
        moduli.push_back(m & ~1ULL);
    }
    for (UINT64 m : moduli) {
        if (m == 0) continue;
        for (int i = 0; i < 400; ++i) {
            expect_inverse(random_below(m), m);                 // reduced
            expect_inverse(random_word() >> 1, m);              // any admissible a, mostly a > m
            UINT64 q = random_below(TOP / m + 1);
            expect_inverse(q * m, m);                           // a multiple of m
            if (q * m <= TOP - 1) expect_inverse(q * m + 1, m); // a = 1 mod m
        }
    }
}

TEST(Modinv, SharedFactors) {
    // Non-trivial gcd at every size: a and m built from a common odd factor.
    for (int i = 0; i < 2000; ++i) {
        UINT64 g = (random_word() >> (34 + random_below(29))) | 3;
        UINT64 m = g * (random_below(TOP / g) + 1);
        UINT64 a = g * random_below(TOP / g + 1);
        expect_inverse(a, m);
        expect_inverse(a, m | 1);
    }
}
