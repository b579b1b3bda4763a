// Scalar residue arithmetic, powers by hardware products, min/max.
#include <gtest/gtest.h>

#include "testkit.h"

using namespace testkit;

TEST(Scalar, MinMaxAreSigned) {
    EXPECT_EQ(min32s(-1, 0), -1);
    EXPECT_EQ(max32s(-1, 0), 0);
    EXPECT_EQ(min32s(7, 7), 7);
    EXPECT_EQ(max32s(-2147483647 - 1, 2147483647), 2147483647);
}

TEST(Scalar, AddSubNegEdges) {
    for (UINT64 p : {UINT64(2), UINT64(3), P101, P62, P63}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(add64s(p - 1, p - 1, p), p - 2);
        EXPECT_EQ(add64s(0, 0, p), 0u);
        EXPECT_EQ(add64s(p - 1, 1, p), 0u);
        EXPECT_EQ(sub64s(0, p - 1, p), 1u);
        EXPECT_EQ(sub64s(p - 1, p - 1, p), 0u);
        EXPECT_EQ(sub64s(0, 0, p), 0u);
        EXPECT_EQ(neg64s(0, p), 0u);
        EXPECT_EQ(neg64s(1, p), p - 1);
        EXPECT_EQ(mul64s(p - 1, p - 1, p), 1u);
    }
}

TEST(Scalar, RandomAgainstWideReference) {
    for (UINT64 p : {UINT64(3), P101, UINT64(1000003), P62, P63}) {
        for (int i = 0; i < 20000; ++i) {
            UINT64 a = random_below(p), b = random_below(p);
            ASSERT_EQ(add64s(a, b, p), ref_addmod(a, b, p));
            ASSERT_EQ(sub64s(a, b, p), ref_submod(a, b, p));
            ASSERT_EQ(neg64s(a, p), ref_submod(0, a, p));
            ASSERT_EQ(mul64s(a, b, p), ref_mulmod(a, b, p));
            // One factor may be any word as long as the other is reduced.
            UINT64 w = random_word();
            ASSERT_EQ(mul64s(w, b, p), ref_mulmod(w, b, p));
            ASSERT_EQ(mulmod64(a, w, p), ref_mulmod(a, w, p));
        }
    }
}

TEST(Scalar, PowmodEdges) {
    struct Case { long long a, n; UINT64 p, want; };
    const Case cases[] = {
        {0, 0, 101, 1}, {5, 0, 101, 1}, {-1, 1, 101, 100}, {7, -3, 101, 1}, {2, 10, 101, 14},
        {-2, 3, 101, 93}, {-101, 1, 101, 0}, {0, 5, 101, 0}, {2, 62, (UINT64)P63, 1ULL << 62},
        {-1, (long long)P63 - 1, P63, 1}, {-1, (long long)P63 - 2, P63, P63 - 1},
    };
    for (const Case &c : cases) EXPECT_EQ(powmod64s(c.a, c.n, c.p), c.want) << c.a << "^" << c.n << " mod " << c.p;
}

TEST(Scalar, PowersAgreeWithReference) {
    // Even and odd moduli, one where the first correction of the record
    // product applies about half the time (2^62 + 135), and the largest.
    for (UINT64 p : {UINT64(2), UINT64(3), P101, UINT64(1000), (1ULL << 62) + 135, P62, P63}) {
        RECIP R = recip1(p);
        for (int i = 0; i < 2000; ++i) {
            UINT64 a = random_below(p);
            UINT64 n = random_word() >> (1 + random_below(63));
            UINT64 want = n == 1 ? a : ref_powmod(a, n, p);
            ASSERT_EQ(powmod64s((long long)a, (long long)n, p), want);
            ASSERT_EQ(powmodP64s(a, (long long)n, p, R), want);
            // A negative base of the same class gives the same power.
            if (a != 0) ASSERT_EQ(powmod64s((long long)a - (long long)p, (long long)n, p), want);
        }
    }
}

TEST(Scalar, RecordPowersForModuliWithTopBitSet) {
    // recip1 accepts any non-zero word; powers by the record stay exact.
    for (UINT64 p : {~0ULL - 58, ~0ULL, 1ULL << 63}) {
        RECIP R = recip1(p);
        for (int i = 0; i < 500; ++i) {
            UINT64 a = random_below(p), n = random_word() >> 2;
            ASSERT_EQ(powmodP64s(a, (long long)n, p, R), ref_powmod(a, n, p)) << p;
        }
    }
}
