// The two-word modulus: the record of a two-word modulus and the reduction
// by it, the long division, and the modular products of
// both routes. Fixed cases for the corrections and the shift-free paths,
// then randomized differential checks against GMP for every divisor size.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <unistd.h>
#include <cstring>

#include "arith/wide.h"
#include "sparsemod.h"
#include "testkit.h"
#include "wide_words.h"

#if SPARSEMOD_HAVE_GMP
#include <gmp.h>
#endif

namespace {

using namespace widewords;
constexpr UINT64 TOP = (UINT64)1 << 63;

bool same_record(const RECIP &a, const RECIP &b) {
    return a.shift == b.shift && a.inv == b.inv && a.dlo == b.dlo && a.dhi == b.dhi;
}

// div256 on a copy of X: {quotient low, quotient high, remainder low, remainder high}.
W4 div256_of(W4 x, const W2 &d) {
    div256(x.data(), d.data());
    return x;
}

W4 rec256_of(W4 x, const W2 &d) {
    rec256(x.data(), recip2(d.data()));
    return x;
}

TEST(Recip2, RecordsOfTheBoundaryModuli) {
    struct Case {
        W2 d;
        RECIP expect;
    };
    const Case cases[] = {
        {{0, 1}, {63, ONES, 0, TOP}},
        {{1, 1}, {63, ONES - 1, TOP, TOP}},
        {{ONES, ONES}, {0, 0, ONES, ONES}},  // shift 0
        {{0, TOP}, {0, ONES, 0, TOP}},       // shift 0, the smallest normalised modulus
    };
    for (const Case &c : cases) {
        RECIP r = recip2(c.d.data());
        EXPECT_TRUE(same_record(r, c.expect)) << std::hex << c.d[1] << ":" << c.d[0] << " gave {" << r.shift << ", "
                                              << r.inv << ", " << r.dlo << ", " << r.dhi << "}";
    }
}

TEST(Rec256, LargestAdmissibleDividend) {
    // D = 2^64 + 1 and X = D*2^128 - 1: quotient 2^128 - 1, remainder 2^64.
    const W2 d = {1, 1};
    EXPECT_EQ(rec256_of({ONES, ONES, 0, 1}, d), (W4{ONES, ONES, 0, 1}));
    EXPECT_EQ(div256_of({ONES, ONES, 0, 1}, d), (W4{ONES, ONES, 0, 1}));
    // Shift 0: D = 2^128 - 1, X = D*2^128 - 1 = (2^128 - 1)*D + (2^128 - 2).
    const W2 m = {ONES, ONES};
    EXPECT_EQ(rec256_of({ONES, ONES, ONES - 1, ONES}, m), (W4{ONES, ONES, ONES - 1, ONES}));
    EXPECT_EQ(div256_of({ONES, ONES, ONES - 1, ONES}, m), (W4{ONES, ONES, ONES - 1, ONES}));
}

// The largest quotient, 2^128 - 1, for divisors of every shape: the top
// window word equals the top divisor word, so the largest digit is taken
// without a division, and for a low divisor word near 2^64 the partial
// remainder passes 2^64 during the correction.
TEST(Div256, LargestQuotientForEveryDivisorShape) {
    const W2 divisors[] = {{1, TOP},          {ONES, TOP},       {ONES - 1, ONES}, {ONES, ONES},
                           {1, 1},            {ONES, 1},         {0, 1},           {12345, 0x100000000ULL},
                           {TOP + 7, 0x7fffffffffffffffULL}, {5, 0}, {ONES, 0}, {0x80000000ULL, 0}};
    for (const W2 &d : divisors) {
        const UINT128 D = u128_of(d);
        // X = D*2^128 - 1 = (2^128 - 1)*D + (D - 1), and X = D*(2^128 - 1), remainder 0.
        const W2 top = w2_of(D - 1), zero = {0, 0};
        const W2 low = w2_of(~(UINT128)0 - D + 1);
        const struct {
            W4 x;
            W2 r;
        } cases[] = {{{ONES, ONES, top[0], top[1]}, top}, {{low[0], low[1], top[0], top[1]}, zero}};
        for (const auto &c : cases) {
            const W4 expect = {ONES, ONES, c.r[0], c.r[1]};
            EXPECT_EQ(div256_of(c.x, d), expect) << std::hex << d[1] << ":" << d[0];
            if (d[1] != 0) EXPECT_EQ(rec256_of(c.x, d), expect) << std::hex << "record, " << d[1] << ":" << d[0];
        }
    }
}

TEST(Rec32, OneStepWithAndWithoutShift) {
    // (x2, x1, x0) = D*q + r for chosen q, r: D = 2^64 + 1 (shift 63) and D = 2^128 - 1 (shift 0).
    {
        const W2 d = {1, 1};
        const RECIP R = recip2(d.data());
        // 2^128 + 2^64 - 1 = (2^64 + 1)*(2^64 - 1) + 2^64.
        UINT64 q, r[2];
        sparsemod::_rec32(ONES, 0, 1, R.shift, R.inv, R.dlo, R.dhi, &q, r);
        EXPECT_EQ(q, ONES);
        EXPECT_EQ(r[0], 0u);
        EXPECT_EQ(r[1], 1u);
    }
    {
        const W2 d = {ONES, ONES};
        const RECIP R = recip2(d.data());
        UINT64 q, r[2];
        sparsemod::_rec32(ONES, ONES, ONES - 1, R.shift, R.inv, R.dlo, R.dhi, &q, r);
        // (2^64-2)*2^128 + (2^128 - 1) = (2^64-2)*D + (2^64-2) + (2^128-1) = (2^64-1)*D + (2^64-2).
        EXPECT_EQ(q, ONES);
        EXPECT_EQ(r[0], ONES - 1);
        EXPECT_EQ(r[1], 0u);
    }
}

TEST(ModProducts, ExtremeOperands) {
    const W2 moduli[] = {{0, 1}, {1, 1}, {ONES, ONES}, {0, TOP}, {0x0123456789abcdefULL, 0x00000000deadbeefULL},
                         {3, 0}, {10, 0}, {ONES, 0}, {0x00000001ffffffffULL, 0}, {0x9876543210fedcbaULL, 0xffffffffULL}};
    for (const W2 &d : moduli) {
        const UINT128 D = u128_of(d);
        const W2 m1 = w2_of(D - 1), zero = {0, 0};
        const W2 one = {1, 0};
        W2 z;
        mulmod128(z.data(), m1.data(), m1.data(), d.data());
        EXPECT_EQ(z, one);
        mulmod128(z.data(), zero.data(), m1.data(), d.data());
        EXPECT_EQ(z, zero);
        EXPECT_EQ(mulmod128i(D - 1, D - 1, D), (UINT128)1);
        EXPECT_EQ(mulmod128i(0, D - 1, D), (UINT128)0);
        if (d[1] != 0) {
            const RECIP R = recip2(d.data());
            mulrec128(z.data(), m1.data(), m1.data(), R);
            EXPECT_EQ(z, one);
            mulrec128(z.data(), zero.data(), m1.data(), R);
            EXPECT_EQ(z, zero);
            EXPECT_EQ(mulrec128i(D - 1, D - 1, R), (UINT128)1);
            EXPECT_EQ(mulrec128i(D - 1, 0, R), (UINT128)0);
        }
    }
}

TEST(Div256, FixedCases) {
    struct Case {
        const char *what;
        W4 x;
        W2 d;
        W4 expect;  // quotient low, high, remainder low, high
    };
    const Case cases[] = {
        {"fast path: below the divisor and 2^128", {5, 7, 0, 0}, {6, 7}, {0, 0, 5, 7}},
        {"fast path: one-digit divisor", {9, 0, 0, 0}, {10, 0}, {0, 0, 9, 0}},
        {"dividend equal to the divisor", {6, 7, 0, 0}, {6, 7}, {1, 0, 0, 0}},
        {"(2^128 - 1) / 10", {ONES, ONES, 0, 0}, {10, 0}, {0x9999999999999999ULL, 0x1999999999999999ULL, 5, 0}},
        // 2^127 - 2^95 by 2^95 + 1: the first digit estimate 2^32 - 1 is one too large.
        {"add-back", {0, 0x7fffffff80000000ULL, 0, 0}, {1, 0x80000000ULL}, {0xfffffffeULL, 0, 0xffffffff00000002ULL, 0x7fffffffULL}},
        {"divisor 1", {1, 2, 0, 0}, {1, 0}, {1, 2, 0, 0}},
        {"divisor 2^32 - 1, largest dividend", {ONES, ONES, 0xfffffffeULL, 0}, {0xffffffffULL, 0}, {ONES, ONES, 0xfffffffeULL, 0}},
        {"divisor 2^32, two digits with shift 31", {ONES, ONES, 0xffffffffULL, 0}, {0x100000000ULL, 0},
         {ONES, ONES, 0xffffffffULL, 0}},
        {"divisor with top digit bit set: shift 0", {0, 0, 1, 0}, {0, TOP}, {2, 0, 0, 0}},
        {"divisor 2^128 - 1", {0, 0, 1, 0}, {ONES, ONES}, {1, 0, 1, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(div256_of(c.x, c.d), c.expect) << c.what;
        W4 x = c.x;
        W2 q, r;
        div256i(x.data(), u128_of(c.d), q.data(), r.data());
        EXPECT_EQ(x, c.x) << c.what << ": div256i changed its dividend";
        EXPECT_EQ((W4{q[0], q[1], r[0], r[1]}), c.expect) << c.what;
    }
}

TEST(Div256, OutputsMayBeTheInputs) {
    const W4 x0 = {0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x1111111111111111ULL, 0x0000000222222222ULL};
    const W2 d = {0x3333333333333333ULL, 0x0000004444444444ULL};
    const W4 expect = div256_of(x0, d);
    // Quotient and remainder written over the dividend by div256i, in both orders.
    W4 x = x0;
    div256i(x.data(), u128_of(d), x.data(), x.data() + 2);
    EXPECT_EQ(x, expect);
    x = x0;
    div256i(x.data(), u128_of(d), x.data() + 2, x.data());
    EXPECT_EQ(x, (W4{expect[2], expect[3], expect[0], expect[1]}));
    // The divisor read from the dividend's own low words.
    x = {0x0123456789abcdefULL, 0x0fedcba987654321ULL, 0x1111111111111111ULL, 0x0000000222222222ULL};
    const W2 dl = {x[0], x[1]};
    const W4 expect_low = div256_of(x, dl);
    div256(x.data(), x.data());
    EXPECT_EQ(x, expect_low);
}

TEST(ModProducts, OutputMayBeAnOperandOrTheModulus) {
    const W2 a = {0x0123456789abcdefULL, 0x00fedcba98765432ULL}, b = {0x1111111111111111ULL, 0x0022222222222222ULL};
    const W2 d = {0x3333333333333333ULL, 0x0444444444444444ULL};
    W2 expect;
    mulmod128(expect.data(), a.data(), b.data(), d.data());
    W2 z = a;
    mulmod128(z.data(), z.data(), b.data(), d.data());
    EXPECT_EQ(z, expect);
    z = b;
    mulmod128(z.data(), a.data(), z.data(), d.data());
    EXPECT_EQ(z, expect);
    z = d;
    mulmod128(z.data(), a.data(), b.data(), z.data());
    EXPECT_EQ(z, expect);
    z = a;
    mulmod128(z.data(), z.data(), z.data(), d.data());
    W2 sq;
    mulmod128(sq.data(), a.data(), a.data(), d.data());
    EXPECT_EQ(z, sq);
    const RECIP R = recip2(d.data());
    z = a;
    mulrec128(z.data(), z.data(), b.data(), R);
    EXPECT_EQ(z, expect);
    z = b;
    mulrec128(z.data(), a.data(), z.data(), R);
    EXPECT_EQ(z, expect);
    z = a;
    mulrec128(z.data(), z.data(), z.data(), R);
    EXPECT_EQ(z, sq);
}

// Runs fn in a child and reports whether it was stopped by SIGFPE (the
// arithmetic fault of a hardware division). The child catches the signal
// itself, so a sanitizer's own handler does not change the outcome.
bool faults(void (*fn)()) {
    auto r = testkit::run_in_child([fn] {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = [](int) { _exit(42); };
        sigaction(SIGFPE, &sa, nullptr);
        fn();
    });
    return r.status == 42;
}

TEST(Violations, ZeroDivisorsFault) {
    EXPECT_TRUE(faults([] {
        const W2 d = {5, 0};
        (void)recip2(d.data());
    }));
    EXPECT_TRUE(faults([] {
        W4 x = {1, 2, 3, 4};
        const W2 d = {0, 0};
        div256(x.data(), d.data());
    }));
    EXPECT_TRUE(faults([] {
        W4 x = {0, 0, 0, 0};
        W2 q, r;
        div256i(x.data(), 0, q.data(), r.data());
    }));
    EXPECT_TRUE(faults([] { (void)mulmod128i(3, 5, 0); }));
    // A non-zero divisor runs normally in the same harness.
    EXPECT_FALSE(faults([] { (void)mulmod128i(3, 5, 7); }));
}

#if SPARSEMOD_HAVE_GMP

static_assert(sizeof(mp_limb_t) == sizeof(UINT64), "64-bit limbs");

struct DivRef {
    W4 q;  // the whole quotient
    W2 r;
};

// floor(U / D) and U mod D for D != 0.
DivRef gmp_divrem(const W4 &u, const W2 &d) {
    DivRef out{{0, 0, 0, 0}, {0, 0}};
    const mp_size_t dn = d[1] ? 2 : 1;
    mpn_tdiv_qr((mp_limb_t *)out.q.data(), (mp_limb_t *)out.r.data(), 0, (const mp_limb_t *)u.data(), 4,
                (const mp_limb_t *)d.data(), dn);
    return out;
}

W4 gmp_product(const W2 &a, const W2 &b) {
    W4 p;
    mpn_mul_n((mp_limb_t *)p.data(), (const mp_limb_t *)a.data(), (const mp_limb_t *)b.data(), 2);
    return p;
}

// q*D + r as four words (q*D + r < 2^256).
W4 gmp_compose(const W2 &q, const W2 &d, const W2 &r) {
    W4 x = gmp_product(q, d);
    mpn_add((mp_limb_t *)x.data(), (const mp_limb_t *)x.data(), 4, (const mp_limb_t *)r.data(), 2);
    return x;
}

UINT128 random128() { return ((UINT128)testkit::random_word() << 64) | testkit::random_word(); }
UINT128 random_below128(UINT128 n) { return random128() % n; }

// A divisor of exactly `digits` 32-bit digits, of random bit length within them.
UINT128 random_divisor(int digits) {
    const int bits = 32 * (digits - 1) + 1 + (int)testkit::random_below(32);
    const UINT128 top = (UINT128)1 << (bits - 1);
    return top | (random128() & (top - 1));
}

// Size classes of divisors: 1 … 4 digits, and 5 for a full 128-bit divisor
// (top bit set: records with shift 0, no normalising shift in the division).
UINT128 divisor_of_class(int c) { return c == 5 ? random128() | ((UINT128)1 << 127) : random_divisor(c); }

// Dividends below D*2^128: uniform, of random length (every digit count,
// the fast path included), and just below the bound.
W4 random_dividend(UINT128 D, int kind) {
    switch (kind) {
        case 0: {
            const W2 hi = w2_of(random_below128(D)), lo = w2_of(random128());
            return {lo[0], lo[1], hi[0], hi[1]};
        }
        case 1: {
            W4 x = random_w4();
            const int bits = (int)testkit::random_below(257);
            for (int w = 0; w < 4; ++w) {
                const int keep = bits - 64 * w;
                if (keep <= 0) x[w] = 0;
                else if (keep < 64) x[w] &= ((UINT64)1 << keep) - 1;
            }
            const W2 hi = w2_of(u128_of({x[2], x[3]}) % D);
            return {x[0], x[1], hi[0], hi[1]};
        }
        default: {
            const W2 hi = w2_of(D - 1), lo = w2_of(~(UINT128)0 - testkit::random_below(1 << 20));
            return {lo[0], lo[1], hi[0], hi[1]};
        }
    }
}

void expect_division(const W4 &x, const W2 &d) {
    const DivRef ref = gmp_divrem(x, d);
    ASSERT_EQ(ref.q[2] | ref.q[3], 0u);
    const W4 expect = {ref.q[0], ref.q[1], ref.r[0], ref.r[1]};
    EXPECT_EQ(div256_of(x, d), expect) << std::hex << "X = " << x[3] << ":" << x[2] << ":" << x[1] << ":" << x[0]
                                       << ", D = " << d[1] << ":" << d[0];
    W2 q, r;
    div256i(x.data(), u128_of(d), q.data(), r.data());
    EXPECT_EQ((W4{q[0], q[1], r[0], r[1]}), expect);
    if (d[1] != 0) EXPECT_EQ(rec256_of(x, d), expect) << "record route";
}

TEST(TwoWordModulus, RandomDivisionsAgainstGmpForEveryDivisorSize) {
    for (int size = 1; size <= 5; ++size) {
        for (int i = 0; i < 1500; ++i) {
            const UINT128 D = divisor_of_class(size);
            expect_division(random_dividend(D, i % 3), w2_of(D));
            if (HasFailure()) return;
        }
    }
}

TEST(TwoWordModulus, RandomProductsAgainstGmpForEveryDivisorSize) {
    for (int size = 1; size <= 5; ++size) {
        for (int i = 0; i < 1500; ++i) {
            const UINT128 D = divisor_of_class(size);
            const W2 d = w2_of(D);
            // Reduced operands, and (for odd i) one factor near the top of the range.
            const W2 a = w2_of(i % 2 ? D - 1 - random_below128(D < 1000 ? D : 1000) : random_below128(D));
            const W2 b = w2_of(random_below128(D));
            const W2 expect = gmp_divrem(gmp_product(a, b), d).r;
            W2 z;
            mulmod128(z.data(), a.data(), b.data(), d.data());
            ASSERT_EQ(z, expect) << std::hex << "D = " << d[1] << ":" << d[0];
            ASSERT_EQ(w2_of(mulmod128i(u128_of(a), u128_of(b), D)), expect);
            if (d[1] != 0) {
                const RECIP R = recip2(d.data());
                mulrec128(z.data(), a.data(), b.data(), R);
                ASSERT_EQ(z, expect) << "record route";
                ASSERT_EQ(w2_of(mulrec128i(u128_of(a), u128_of(b), R)), expect);
            }
        }
    }
}

// Divisors and dividends at the boundaries of the corrections: quotients and
// remainders at their extremes, composed as q*D + r.
TEST(TwoWordModulus, ExtremeQuotientsAndRemainders) {
    for (int digits = 1; digits <= 4; ++digits) {
        for (int i = 0; i < 600; ++i) {
            const UINT128 D = i < 8 ? (digits == 4 ? ~(UINT128)0 - i : ((UINT128)1 << (32 * digits - 1)) + i)
                                    : random_divisor(digits);
            const UINT128 qs[] = {~(UINT128)0, ~(UINT128)0 - 1, random128(), (UINT128)testkit::random_below(3),
                                  ((UINT128)1 << 64) - 1};
            const UINT128 rs[] = {0, D - 1, D - 1 - (D > 1), random_below128(D)};
            const W2 q = w2_of(qs[i % 5]), r = w2_of(rs[(i / 5) % 4]);
            const W2 d = w2_of(D);
            const W4 x = gmp_compose(q, d, r);
            const W4 expect = {q[0], q[1], r[0], r[1]};
            ASSERT_EQ(div256_of(x, d), expect) << std::hex << "D = " << d[1] << ":" << d[0];
            if (d[1] != 0) ASSERT_EQ(rec256_of(x, d), expect) << "record route";
        }
    }
}

TEST(Rec32, RandomStepsAgainstGmp) {
    for (int i = 0; i < 3000; ++i) {
        const UINT128 D = divisor_of_class(3 + i % 3);
        const W2 d = w2_of(D);
        const RECIP R = recip2(d.data());
        const W2 top = w2_of(random_below128(D));
        const UINT64 x0 = testkit::random_word();
        UINT64 q, r[2];
        sparsemod::_rec32(x0, top[0], top[1], R.shift, R.inv, R.dlo, R.dhi, &q, r);
        const DivRef ref = gmp_divrem({x0, top[0], top[1], 0}, d);
        ASSERT_EQ(q, ref.q[0]);
        ASSERT_EQ(ref.q[1], 0u);
        ASSERT_EQ((W2{r[0], r[1]}), ref.r);
    }
}

// The exact 3-by-2 reciprocal floor((2^192 - 1) / d) - 2^64 of a normalised d.
UINT64 exact_reciprocal(UINT64 d1, UINT64 d0) {
    const mp_limb_t n[3] = {ONES, ONES, ONES}, d[2] = {d0, d1};
    mp_limb_t q[2], r[2];
    mpn_tdiv_qr(q, r, 0, n, 3, d, 2);
    return q[0];
}

TEST(Recip2, ReciprocalIsExactOrOneLessAndStillDividesExactly) {
    // Normalised divisors for which the last carry of the reciprocal leaves
    // w = d1 with the low product word below d0: the record's reciprocal is
    // then one less than the exact one.
    const W2 one_less[] = {{0xd767a451985e44ceULL, 0x85b6e6e307d4bedcULL},
                           {0xb3816b8359e5285dULL, 0x825b413f8a9a021eULL},
                           {0xf890f3736ec96626ULL, 0x9ba1621582283d15ULL}};
    for (const W2 &dn : one_less) {
        const RECIP R = recip2(dn.data());
        EXPECT_EQ(R.inv + 1, exact_reciprocal(dn[1], dn[0]));
    }
    for (int i = 0; i < 2000; ++i) {
        const UINT128 D = divisor_of_class(3 + i % 3);
        const RECIP R = recip2(w2_of(D).data());
        const UINT64 v = exact_reciprocal(R.dhi, R.dlo);
        ASSERT_TRUE(R.inv == v || R.inv + 1 == v);
    }
    // The one-less reciprocal still gives exact quotients and remainders,
    // unshifted and (the first divisor halved) with shift 1.
    W2 divisors[4] = {one_less[0], one_less[1], one_less[2], w2_of(u128_of(one_less[0]) >> 1)};
    for (const W2 &d : divisors) {
        const UINT128 D = u128_of(d);
        for (int i = 0; i < 3000; ++i) {
            const UINT128 qs[] = {~(UINT128)0, random128(), (UINT128)testkit::random_below(8),
                                  ~(UINT128)0 - testkit::random_below(1000)};
            const UINT128 rs[] = {0, D - 1, D - 1 - testkit::random_below(1000), random_below128(D)};
            const W2 q = w2_of(qs[i % 4]), r = w2_of(rs[(i / 4) % 4]);
            const W4 x = gmp_compose(q, d, r);
            ASSERT_EQ(rec256_of(x, d), (W4{q[0], q[1], r[0], r[1]}));
        }
    }
}

TEST(Violations, DividendsAboveTheBoundKeepAnExactRemainder) {
    // A quotient wider than two words: the long division still runs to the
    // end, the remainder is exact and the quotient is its low two words.
    for (int digits = 1; digits <= 4; ++digits) {
        for (int i = 0; i < 500; ++i) {
            const UINT128 D = random_divisor(digits);
            const W2 d = w2_of(D);
            const W4 x = {testkit::random_word(), testkit::random_word(), testkit::random_word(),
                          testkit::random_word() | TOP};
            const DivRef ref = gmp_divrem(x, d);
            ASSERT_EQ(div256_of(x, d), (W4{ref.q[0], ref.q[1], ref.r[0], ref.r[1]}));
            // So the long-division products need no reduced operands.
            const W2 a = {x[0], x[1]}, b = {x[2], x[3]};
            ASSERT_EQ(w2_of(mulmod128i(u128_of(a), u128_of(b), D)), gmp_divrem(gmp_product(a, b), d).r);
        }
    }
}

#endif

}  // namespace
