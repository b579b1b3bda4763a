// Two- and four-word integer arithmetic: carries and borrows through every
// word, the permitted overlaps, and randomized checks against GMP's mpn layer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "sparsemod.h"
#include "testkit.h"
#include "wide_words.h"

#if SPARSEMOD_HAVE_GMP
#include <gmp.h>
#endif

namespace {

using namespace widewords;

TEST(Int128, SumsAndDifferencesWrapAtTheTopWord) {
    struct Case {
        W2 x, y, sum, diff;
    };
    // Words are stored low first, so {0, 1} is 2^64. The rows cover a carry into the high word, a
    // carry lost off the top, a borrow from the high word, and differences that wrap below zero.
    const Case cases[] = {
        {{ONES, 0}, {1, 0}, {0, 1}, {ONES - 1, 0}},
        {{ONES, ONES}, {1, 0}, {0, 0}, {ONES - 1, ONES}},
        {{0, 1}, {1, 0}, {1, 1}, {ONES, 0}},
        {{0, 0}, {1, 0}, {1, 0}, {ONES, ONES}},
        {{0, 0}, {ONES, ONES}, {ONES, ONES}, {1, 0}},
    };
    for (const Case &c : cases) {
        // The sum and the difference replace the first operand, so each needs its own copy of x.
        W2 s = c.x, d = c.x;
        add128(s.data(), c.y.data());
        sub128(d.data(), c.y.data());
        EXPECT_EQ(s, c.sum);
        EXPECT_EQ(d, c.diff);
    }
}

TEST(Int128, OperandMayBeTheResult) {
    W2 x = {0x8000000000000001ULL, 0x4000000000000000ULL};
    add128(x.data(), x.data());
    // The low words add to 2^64 + 2, leaving 2 and a carry, and the high words give 2^63 + 1. A
    // carry found by comparing the sum with an operand word already overwritten would be lost
    // here.
    EXPECT_EQ(x, (W2{2, 0x8000000000000001ULL}));
    sub128(x.data(), x.data());
    EXPECT_EQ(x, (W2{0, 0}));
}

TEST(Int128, WordProductsAndFusedForms) {
    W2 x;
    mul128(x.data(), ONES, ONES);
    // (2^64-1)^2 = 2^128 - 2^65 + 1, so the high word is 2^64 - 2 and the low word 1.
    EXPECT_EQ(x, (W2{1, ONES - 1}));
    x = {ONES, 0};
    fma128(x.data(), 1, 1);
    EXPECT_EQ(x, (W2{0, 1}));
    x = {0, 0};
    fms128(x.data(), 1, 1);
    EXPECT_EQ(x, (W2{ONES, ONES}));
    // The largest product plus the largest accumulator wraps mod 2^128.
    x = {ONES, ONES};
    fma128(x.data(), ONES, ONES);
    // Modulo 2^128 this is -1 + (1 - 2^65) = -2^65, which leaves a zero low word.
    EXPECT_EQ(x, (W2{0, ONES - 1}));
    x = {0, 0};
    fms128(x.data(), ONES, ONES);
    // The negated product is 2^65 - 1 modulo 2^128.
    EXPECT_EQ(x, (W2{ONES, 1}));
}

TEST(Int128, RandomAgainstNativeArithmetic) {
    for (int i = 0; i < 2000; ++i) {
        W2 x = {testkit::random_word(), testkit::random_word()};
        W2 y = {testkit::random_word(), testkit::random_word()};
        UINT64 a = testkit::random_word(), b = testkit::random_word();
        // Unsigned 128-bit arithmetic wraps modulo 2^128 just as the functions must, so the
        // expected values need no correction. The cast comes before the product; without it the
        // high word would be lost.
        const UINT128 X = u128_of(x), Y = u128_of(y), P = (UINT128)a * b;
        W2 r = x;
        add128(r.data(), y.data());
        EXPECT_EQ(u128_of(r), X + Y);
        r = x;
        sub128(r.data(), y.data());
        EXPECT_EQ(u128_of(r), X - Y);
        // r still holds the difference from the last check, so this also shows that the product
        // overwrites its target instead of adding to it.
        mul128(r.data(), a, b);
        EXPECT_EQ(u128_of(r), P);
        r = x;
        fma128(r.data(), a, b);
        EXPECT_EQ(u128_of(r), X + P);
        r = x;
        fms128(r.data(), a, b);
        EXPECT_EQ(u128_of(r), X - P);
    }
}

TEST(Int256, CarryAndBorrowRunThroughAllWords) {
    W4 x = {ONES, ONES, ONES, 0};
    const W4 one = {1, 0, 0, 0};
    // The carry out of word 0 must pass through two words of all ones before it settles in word 3;
    // the subtraction then sends a borrow back the same way.
    add256(x.data(), one.data());
    EXPECT_EQ(x, (W4{0, 0, 0, 1}));
    sub256(x.data(), one.data());
    EXPECT_EQ(x, (W4{ONES, ONES, ONES, 0}));
    x = {ONES, ONES, ONES, ONES};
    add256(x.data(), one.data());
    EXPECT_EQ(x, (W4{0, 0, 0, 0}));
    sub256(x.data(), one.data());
    EXPECT_EQ(x, (W4{ONES, ONES, ONES, ONES}));
}

TEST(Int256, OperandMayBeTheResult) {
    W4 x = {ONES, 0x8000000000000000ULL, ONES, 0x1234};
    add256(x.data(), x.data());
    // Every word but the top one carries: word 1 doubles to 2^64 and takes the carry in to end as
    // 1, and the top word becomes 2*0x1234 + 1 = 0x2469.
    EXPECT_EQ(x, (W4{ONES - 1, 1, ONES, 0x2469}));
    sub256(x.data(), x.data());
    EXPECT_EQ(x, (W4{0, 0, 0, 0}));
}

TEST(Int256, ProductsOfTheLargestOperands) {
    const W2 m = {ONES, ONES};
    W4 x;
    mul256(x.data(), m.data(), m.data());
    // (2^128-1)^2 = 2^256 - 2^129 + 1: the upper half is 2^128 - 2 and the lower half 1.
    EXPECT_EQ(x, (W4{1, 0, ONES - 1, ONES}));
    W4 y;
    // This form takes its factors as 128-bit integers instead of word pointers and must give the
    // same four words.
    mul256i(y.data(), u128_of(m), u128_of(m));
    EXPECT_EQ(y, x);
    // Both cross products carry into words 2 and 3 at once.
    const W2 a = {ONES, 1}, b = {ONES, 1};
    mul256(x.data(), a.data(), b.data());  // (2^65 - 1)^2 = 2^130 - 2^66 + 1
    // 2^130 - 2^66 is 3*2^128 plus 2^128 - 2^66, so word 2 is 3 and word 1 is 2^64 - 4.
    EXPECT_EQ(x, (W4{1, ONES - 3, 3, 0}));
}

TEST(Int256, FusedFormsWrapAtTheTopWord) {
    const W2 one = {1, 0};
    W4 x = {ONES, ONES, ONES, ONES};
    fma256(x.data(), one.data(), one.data());
    EXPECT_EQ(x, (W4{0, 0, 0, 0}));
    fms256(x.data(), one.data(), one.data());
    EXPECT_EQ(x, (W4{ONES, ONES, ONES, ONES}));
    // X - (2^128-1)^2 from zero, then adding the product back restores zero.
    const W2 m = {ONES, ONES};
    x = {0, 0, 0, 0};
    fms256(x.data(), m.data(), m.data());
    // Zero minus 2^256 - 2^129 + 1 is 2^129 - 1 modulo 2^256.
    EXPECT_EQ(x, (W4{ONES, ONES, 1, 0}));
    fma256(x.data(), m.data(), m.data());
    EXPECT_EQ(x, (W4{0, 0, 0, 0}));
}

TEST(Int256, FusedFormsMayReadTheirOperandsFromTheResult) {
    // A is the low half of X and B the high half; then both are X's low half.
    const W4 start = {0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x0f1e2d3c4b5a6978ULL, 0x8796a5b4c3d2e1f0ULL};
    struct Overlap {
        int a, b;  // word offsets of A and B inside X
    };
    // The last two pairs straddle the halves of X and share its word 2, so a routine that stores a
    // result word before it has read all operand words would go wrong.
    for (Overlap o : {Overlap{0, 2}, Overlap{0, 0}, Overlap{1, 2}, Overlap{2, 1}}) {
        for (int subtract = 0; subtract < 2; ++subtract) {
            W4 x = start, expect = start;
            // The expected value uses copies of the operands taken from start, so nothing overlaps
            // on that side.
            W2 a = {start[o.a], start[o.a + 1]}, b = {start[o.b], start[o.b + 1]};
            if (subtract) {
                fms256(expect.data(), a.data(), b.data());
                fms256(x.data(), x.data() + o.a, x.data() + o.b);
            } else {
                fma256(expect.data(), a.data(), b.data());
                fma256(x.data(), x.data() + o.a, x.data() + o.b);
            }
            EXPECT_EQ(x, expect) << "A at " << o.a << ", B at " << o.b << (subtract ? ", fms256" : ", fma256");
        }
    }
}

#if SPARSEMOD_HAVE_GMP

// Words with long runs of ones and zeros make carries travel far.
UINT64 carry_heavy_word() {
    // Zero, all ones, ones above a run of zeros, and a plain random word are each picked about a
    // quarter of the time.
    switch (testkit::random_below(4)) {
        case 0: return 0;
        case 1: return ONES;
        case 2: return ONES << testkit::random_below(64);
        default: return testkit::random_word();
    }
}

TEST(Int256, RandomAgainstGmp) {
    for (int i = 0; i < 4000; ++i) {
        const bool heavy = i % 2;
        W4 x = heavy ? W4{carry_heavy_word(), carry_heavy_word(), carry_heavy_word(), carry_heavy_word()} : random_w4();
        W4 y = heavy ? W4{carry_heavy_word(), carry_heavy_word(), carry_heavy_word(), carry_heavy_word()} : random_w4();
        // y serves twice: whole as the addend, and split into halves as the two factors.
        W2 a = {y[0], y[1]}, b = {y[2], y[3]};
        mp_limb_t ref[4], prod[4];
        // The pointer casts and the 32-byte comparisons below rely on limbs of the same size as
        // the library's words; mpn also stores the lowest limb first.
        static_assert(sizeof(mp_limb_t) == sizeof(UINT64), "64-bit limbs");
        const mp_limb_t *xl = (const mp_limb_t *)x.data(), *yl = (const mp_limb_t *)y.data();

        // Each in-place call works on a copy, because xl points into x and later references still
        // read it.
        W4 r = x;
        add256(r.data(), y.data());
        // The returned carry is dropped, which matches a sum modulo 2^256.
        mpn_add_n(ref, xl, yl, 4);
        EXPECT_EQ(0, memcmp(r.data(), ref, 32));

        r = x;
        sub256(r.data(), y.data());
        mpn_sub_n(ref, xl, yl, 4);
        EXPECT_EQ(0, memcmp(r.data(), ref, 32));

        // Two limbs by two fill all four limbs of prod, which the fused checks below use again.
        mpn_mul_n(prod, (const mp_limb_t *)a.data(), (const mp_limb_t *)b.data(), 2);
        mul256(r.data(), a.data(), b.data());
        EXPECT_EQ(0, memcmp(r.data(), prod, 32));
        mul256i(r.data(), u128_of(a), u128_of(b));
        EXPECT_EQ(0, memcmp(r.data(), prod, 32));

        r = x;
        fma256(r.data(), a.data(), b.data());
        // The reference for a fused form takes two steps, the full product and then a wrapping
        // sum.
        mpn_add_n(ref, xl, prod, 4);
        EXPECT_EQ(0, memcmp(r.data(), ref, 32));

        r = x;
        fms256(r.data(), a.data(), b.data());
        mpn_sub_n(ref, xl, prod, 4);
        EXPECT_EQ(0, memcmp(r.data(), ref, 32));
    }
}

#endif

}  // namespace
