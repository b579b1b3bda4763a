// Node accessors, the variable lookup, and host integers modulo p.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.h"
#include "testkit.h"

namespace {

using testkit::P101;
using testkit::ref_decimal_mod;
using testkit::P62;
using testkit::P63;
typedef unsigned __int128 u128;

// Reference: limbs (least significant first) mod p by Horner with u128.
UINT64 ref_limbs_mod(const std::vector<UINT64> &limbs, UINT64 p) {
    // acc stays below p between steps, so shifting it up by 64 bits cannot overflow 128. Limbs {0,
    // 1} mod 3 go from 1 to 2^64 % 3 = 1; no limbs give 0.
    u128 acc = 0;
    for (size_t i = limbs.size(); i-- > 0;) acc = ((acc << 64) | limbs[i]) % p;
    return (UINT64)acc;
}

// x * m as limbs.
std::vector<UINT64> mul_small(const std::vector<UINT64> &x, UINT64 m) {
    std::vector<UINT64> z;
    UINT64 carry = 0;
    for (UINT64 limb : x) {
        // Even with limb, m and carry all at 2^64 - 1 the sum stays below 2^128, so no carry is
        // lost.
        u128 t = (u128)limb * m + carry;
        z.push_back((UINT64)t);
        carry = (UINT64)(t >> 64);
    }
    // Pushed even when zero, so the product is one limb longer than x and may end in a zero high
    // limb.
    z.push_back(carry);
    return z;
}

const UINT64 kPrimes[] = {2, 3, P101, 2147483647ULL, P62, P63};

TEST(Accessors, ReadHeaderAndBigIntegerFields) {
    host::Heap h;
    // Bits 38-63 of the header are not part of the id or the length.
    DAG f = h.node(host::header(SUM, 0xfffffffeu, (1ULL << 26) - 1), {});
    EXPECT_EQ(ID(f), SUM);
    EXPECT_EQ(LENGTH(f), 0xfffffffeu);
    // 63 is the largest id that fits in the six bits left beside a 32-bit length.
    DAG g = h.node(host::header(63, 0), {});
    EXPECT_EQ(ID(g), 63);
    EXPECT_EQ(LENGTH(g), 0u);
    DAG b = h.bigint(false, {1, 2, 3});
    EXPECT_EQ(GMPsize(b), 3u);
    EXPECT_EQ(GMPint(b)[0], 1u);
    EXPECT_EQ(GMPint(b)[2], 3u);
}

TEST(Accessors, IndexOfXFindsTheFirstOccurrence) {
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y"), z = h.var("z");
    DAG S = h.seq({x, y, x, 5});
    const int n = (int)LENGTH(S);
    // Positions count from 1, which leaves 0 free to mean absent; x is also at 3, but the first
    // match wins.
    EXPECT_EQ(indexofx(S, n, host::ref(x)), 1);
    EXPECT_EQ(indexofx(S, n, host::ref(y)), 2);
    EXPECT_EQ(indexofx(S, n, host::imm(5)), 4);  // any word compares by equality
    EXPECT_EQ(indexofx(S, n, host::ref(z)), 0);
    // The bound is exclusive: y sits at position 2, so n = 2 looks at position 1 only.
    EXPECT_EQ(indexofx(S, 2, host::ref(y)), 0);  // n bounds the search
    EXPECT_EQ(indexofx(S, 1, host::ref(x)), 0);
    EXPECT_EQ(indexofx(S, 0, host::ref(x)), 0);
    EXPECT_EQ(indexofx(S, -5, host::ref(x)), 0);
    DAG empty = h.seq({});
    EXPECT_EQ(indexofx(empty, (int)LENGTH(empty), host::ref(x)), 0);
}

TEST(Zmodp, EdgeCases) {
    for (UINT64 p : kPrimes) {
        RECIP R = recip1(p);
        // Least significant limb first, so this is 2^64, the smallest value that needs a second
        // limb: 0 mod 2, 1 mod 3.
        const UINT64 two64[] = {0, 1};
        EXPECT_EQ(Zmodp(two64, 2, p, R), (UINT64)(((u128)1 << 64) % p)) << p;
        // With a zero or negative count no limb may be read, so a null pointer must do no harm.
        EXPECT_EQ(Zmodp(nullptr, 0, p, R), 0u);
        EXPECT_EQ(Zmodp(nullptr, -3, p, R), 0u);
        const UINT64 ones[] = {~0ULL, ~0ULL, ~0ULL};
        EXPECT_EQ(Zmodp(ones, 3, p, R), ref_limbs_mod({~0ULL, ~0ULL, ~0ULL}, p)) << p;
        const UINT64 high_zero[] = {12345, 0, 0, 0};
        EXPECT_EQ(Zmodp(high_zero, 4, p, R), 12345 % p);
    }
}

TEST(Zmodp, RandomLimbsAgreeWithReference) {
    for (UINT64 p : kPrimes) {
        RECIP R = recip1(p);
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<UINT64> limbs(1 + testkit::random_below(12));
            for (UINT64 &l : limbs) {
                // Half the limbs are forced to all zeros or all ones, extremes that uniform random
                // words would almost never produce.
                int kind = (int)testkit::random_below(4);
                l = kind == 0 ? 0 : kind == 1 ? ~0ULL : testkit::random_word();
            }
            EXPECT_EQ(Zmodp(limbs.data(), (long long)limbs.size(), p, R), ref_limbs_mod(limbs, p));
        }
    }
}

TEST(ModINT, Immediates) {
    for (UINT64 p : {P101, P63, (UINT64)2, (UINT64)3}) {
        RECIP R = recip1(p);
        const long long P = (long long)p;
        const long long values[] = {0, 1, -1, host::kImmediateMax, host::kImmediateMin, 123456789, -123456789};
        for (long long v : values) {
            // C++ division truncates toward zero, so a negative v leaves a remainder in (-P, 0]:
            // -1 % 101 is -1, and adding 101 gives 100.
            long long r = v % P;
            if (r < 0) r += P;
            EXPECT_EQ(modINT(host::imm(v), p, R), (UINT64)r) << v << " mod " << p;
        }
        // P itself has to fit in an immediate here, so larger primes skip these multiples of p and
        // their neighbours.
        if (p <= (UINT64)host::kImmediateMax) {
            EXPECT_EQ(modINT(host::imm(P), p, R), 0u);
            EXPECT_EQ(modINT(host::imm(-P), p, R), 0u);
            // Reduced again because p may be 2 or 3, where 5 leaves 1 or 2.
            EXPECT_EQ(modINT(host::imm(P + 5), p, R), 5 % p);
            EXPECT_EQ(modINT(host::imm(-P - 1), p, R), p - 1);
        }
        EXPECT_EQ(modINT(host::imm(-1), p, R), p - 1);
    }
}

TEST(ModINT, BigIntegers) {
    host::Heap h;
    for (UINT64 p : kPrimes) {
        RECIP R = recip1(p);
        // Zero limbs, of either sign.
        EXPECT_EQ(modINT(host::ref(h.bigint(false, {})), p, R), 0u);
        // Negating a zero residue as p - 0 would give p, which is outside [0, p).
        EXPECT_EQ(modINT(host::ref(h.bigint(true, {})), p, R), 0u);
        // High zero limbs change nothing.
        EXPECT_EQ(modINT(host::ref(h.bigint(false, {7, 0, 0})), p, R), 7 % p);
        // A negative value maps to p minus the residue of its magnitude: -7 gives 94 mod 101 and 2
        // mod 3.
        EXPECT_EQ(modINT(host::ref(h.bigint(true, {7, 0, 0})), p, R), (7 % p) ? p - 7 % p : 0);
        // A magnitude that is a multiple of p gives 0, never p, for either sign.
        std::vector<UINT64> mult = mul_small(mul_small({testkit::random_word()}, testkit::random_word()), p);
        EXPECT_EQ(modINT(host::ref(h.bigint(true, mult)), p, R), 0u);
        EXPECT_EQ(modINT(host::ref(h.bigint(false, mult)), p, R), 0u);
        EXPECT_EQ(modINT(host::ref(h.bigint(true, {p})), p, R), 0u);
        // Multi-limb decimals of both signs.
        for (int trial = 0; trial < 100; ++trial) {
            std::string d = testkit::random_below(2) ? "-" : "";
            // A nonzero leading digit rules out "-0" and padded numbers; with up to 69 more digits
            // the values range from one limb to four.
            d += (char)('1' + testkit::random_below(9));
            int nd = (int)testkit::random_below(70);
            for (int i = 0; i < nd; ++i) d += (char)('0' + testkit::random_below(10));
            EXPECT_EQ(modINT(host::ref(h.bigint(d)), p, R), ref_decimal_mod(d, p)) << d << " mod " << p;
        }
    }
}

TEST(ModINT, NonIntegerNodeIsFatal) {
    host::Heap h;
    RECIP R = recip1(P101);
    for (DAG f : {h.var("x"), h.seq({}), h.sum({}), h.node(63, {})}) {
        // The call is expected to end the process, so each node gets its own child and the loop
        // can go on to the next.
        auto res = testkit::run_in_child([&] { modINT(host::ref(f), P101, R); });
        testkit::expect_fatal(res, "integer expected\n");
    }
}

}  // namespace
