// The one-word RECIP record and the products and divisions built on it.
#include <gtest/gtest.h>

#include "arith/modmul.h"
#include "testkit.h"

using namespace testkit;

// Checks all four fields of a record. Both divisor words must hold p shifted left until bit 63 is
// set: for p = 3 the shift is 62 and the word 0xc000000000000000.
static void expect_record(UINT64 p, UINT64 shift, UINT64 inv, UINT64 d) {
    RECIP R = recip1(p);
    EXPECT_EQ(R.shift, shift) << p;
    EXPECT_EQ(R.inv, inv) << p;
    EXPECT_EQ(R.dlo, d) << p;
    EXPECT_EQ(R.dhi, d) << p;
}

TEST(Recip, KnownRecords) {
    expect_record(3, 62, 0x5555555555555555ULL, 0xc000000000000000ULL);
    // d = 2^63 gives floor((2^128-1)/d) = 2^65 - 1, and taking off 2^64 leaves all ones.
    expect_record(1, 63, ~0ULL, 1ULL << 63);
    // Here d = 2^64 - 50, and (2^64-50)(2^64+50) = 2^128 - 2500, so the quotient is 2^64 + 50 and
    // inv is 50.
    expect_record(P63, 1, 50, 0ULL - 50);
    expect_record(~0ULL, 0, 1, ~0ULL);
}

TEST(Recip, RecordMatchesDefinition) {
    for (int i = 0; i < 5000; ++i) {
        UINT64 p = random_word() >> random_below(64);
        // The random shift can leave zero, which has no reciprocal.
        if (p == 0) continue;
        RECIP R = recip1(p);
        UINT64 d = R.dlo;
        ASSERT_EQ(d >> 63, 1u);
        // With bit 63 of d set, this fixes the shift as the number of leading zeros of p.
        ASSERT_EQ(d >> R.shift, p);
        unsigned __int128 all = ~(unsigned __int128)0;
        ASSERT_EQ(R.inv, (UINT64)(all / d));  // floor((2^128-1)/d) - 2^64, mod 2^64
    }
}

TEST(Recip, MulrecEdges) {
    for (UINT64 p : {UINT64(3), P63}) {
        RECIP R = recip1(p);
        // p - 1 is -1 mod p, so its square is 1.
        EXPECT_EQ(mulrec64(p - 1, p - 1, R), 1u);
        EXPECT_EQ(mulrec64(~0ULL, p - 1, R), ref_mulmod(~0ULL, p - 1, p));
        EXPECT_EQ(mulrec64(0, p - 1, R), 0u);
    }
}

TEST(Recip, ProductsAgreeWithReference) {
    // Every shift from 0 (bit 63 set) to 62, full-size and small operands.
    for (int bits = 2; bits <= 64; ++bits) {
        UINT64 top = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
        for (int i = 0; i < 400; ++i) {
            // Setting the top bit gives p exactly this many bits, hence a shift of 64 - bits.
            UINT64 p = (random_word() & top) | (1ULL << (bits - 1));
            RECIP R = recip1(p);
            UINT64 a = random_word(), b = random_below(p);
            // The first round takes the extremes: a need not be reduced, b must be below p.
            if (i == 0) { a = ~0ULL; b = p - 1; }
            ASSERT_EQ(mulrec64(a, b, R), ref_mulmod(a, b, p)) << p;
            ASSERT_EQ(sparsemod::mulrec(a, b, R), ref_mulmod(a, b, p)) << p;
        }
    }
}

TEST(Recip, Rec128AndDiv128AgreeWithReference) {
    for (int bits = 2; bits <= 64; ++bits) {
        UINT64 top = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
        for (int i = 0; i < 300; ++i) {
            UINT64 p = (random_word() & top) | (1ULL << (bits - 1));
            // A high word below p keeps the quotient within one word; the first round uses the
            // largest such dividend.
            UINT64 hi = i == 0 ? p - 1 : random_below(p), lo = i == 0 ? ~0ULL : random_word();
            unsigned __int128 x = ((unsigned __int128)hi << 64) | lo;
            // Both divisions work in place: {low, high} goes in, {quotient, remainder} comes out.
            UINT64 X[2] = {lo, hi}, Y[2] = {lo, hi};
            rec128(X, recip1(p));
            div128(Y, p);
            ASSERT_EQ(X[0], (UINT64)(x / p)) << p;
            ASSERT_EQ(X[1], (UINT64)(x % p)) << p;
            ASSERT_EQ(Y[0], X[0]);
            ASSERT_EQ(Y[1], X[1]);
        }
    }
}

TEST(Recip, Rec128Edges) {
    UINT64 X[2] = {~0ULL, 2};  // (p - 1)*2^64 + 2^64 - 1 for p = 3
    rec128(X, recip1(3));
    // The dividend is 3*2^64 - 1 = 3*(2^64 - 1) + 2, the largest quotient a word can hold.
    EXPECT_EQ(X[0], ~0ULL);
    EXPECT_EQ(X[1], 2u);
    UINT64 Y[2] = {0, 1};  // 2^64 by 3
    div128(Y, 3);
    EXPECT_EQ(Y[0], 0x5555555555555555ULL);
    EXPECT_EQ(Y[1], 1u);
}

TEST(Recip, PowmodPEdges) {
    RECIP R = recip1(101);
    EXPECT_EQ(powmodP64s(0, 0, 101, R), 1u);
    EXPECT_EQ(powmodP64s(57, 0, 101, R), 1u);
    EXPECT_EQ(powmodP64s(57, 1, 101, R), 57u);
    // 2^10 = 1024 = 10*101 + 14.
    EXPECT_EQ(powmodP64s(2, 10, 101, R), 14u);
    // Negative exponents are never powered: odd gives a, even gives 1.
    EXPECT_EQ(powmodP64s(57, -3, 101, R), 57u);
    EXPECT_EQ(powmodP64s(57, -4, 101, R), 1u);
}
