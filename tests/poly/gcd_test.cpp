// polgcd64s and polgcdext64s: fixed cases, fatal inputs, null cofactors,
// guard words, and randomized checks modulo a prime near 2^62.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "guard_words.h"
#include "poly_reference.h"

using namespace polyref;
using testkit::GuardWords;
using testkit::P62;

namespace {

// polgcd64s on copies of a and b in exactly-sized guarded arrays.
Poly gcd_of(const Poly &a, const Poly &b, UINT64 p, int *ret = nullptr) {
    GuardWords A(a.size()), B(b.size());
    A.load(a), B.load(b);
    int d = polgcd64s(A.data(), B.data(), deg(a), deg(b), p);
    EXPECT_TRUE(A.intact());
    EXPECT_TRUE(B.intact());
    if (ret) *ret = d;
    return A.words(d + 1);
}

struct ExtResult {
    Poly g, s, t;
    int dG = -2, dS = -2, dT = -2;
};

// polgcdext64s with every array exactly sized and guarded.
ExtResult gcdext_of(const Poly &a, const Poly &b, UINT64 p, bool wantS = true, bool wantT = true) {
    const size_t m = (size_t)std::max(a.size(), b.size());
    GuardWords A(a.size()), B(b.size()), G(m), S(m), T(m), W(2 * m);
    A.load(a), B.load(b);
    ExtResult r;
    polgcdext64s(A.data(), B.data(), deg(a), deg(b), G.data(), wantS ? S.data() : nullptr,
                 wantT ? T.data() : nullptr, &r.dG, &r.dS, &r.dT, W.data(), p);
    for (const GuardWords *g : {&A, &B, &G, &S, &T, &W}) EXPECT_TRUE(g->intact());
    r.g = G.words(r.dG + 1);
    if (wantS) r.s = S.words(r.dS + 1);
    if (wantT) r.t = T.words(r.dT + 1);
    if (!wantS) EXPECT_TRUE(S.untouched());
    if (!wantT) EXPECT_TRUE(T.untouched());
    if (!wantS && !wantT)
        EXPECT_TRUE(W.untouched());
    return r;
}

}  // namespace

TEST(PolGcd, FixedCases) {
    struct Case {
        Poly a, b, g;
    };
    const Case cases[] = {
        {{100, 0, 1}, {100, 1}, {100, 1}},       // x^2 - 1, x - 1: one degree-one step
        {{100, 1}, {100, 0, 1}, {100, 1}},       // the same with dA < dB
        {{1, 0, 1}, {100, 1}, {1}},              // coprime
        {{7}, {5}, {1}},                         // two constants
        {{3, 5, 2}, {4}, {1}},                   // a constant divisor
        {{6, 96, 1}, {6, 96, 1}, {6, 96, 1}},    // A = B: (x - 2)(x - 3)
        {{12, 2, 4}, {6, 1, 2}, {3, 51, 1}},     // B divides A, leading words not 1
        {{0, 0, 0, 1}, {0, 0, 1}, {0, 0, 1}},    // x^3, x^2
        {{95, 11, 95, 1}, {6, 96, 1}, {6, 96, 1}},  // (x-1)(x-2)(x-3), (x-2)(x-3)
        {{95, 11, 95, 1}, {97, 1}, {1}},            // no common root with x - 4
    };
    for (const Case &c : cases) {
        ASSERT_EQ(gcd(c.a, c.b, 101), c.g);  // the table itself
        EXPECT_EQ(gcd_of(c.a, c.b, 101), c.g);
    }
    int d = -2;
    EXPECT_EQ(gcd_of({100, 0, 1}, {100, 1}, 101, &d), (Poly{100, 1}));
    EXPECT_EQ(d, 1);
}

TEST(PolGcd, ZeroInputIsFatal) {
    for (int which = 0; which < 2; ++which) {
        auto r = testkit::run_in_child([which] {
            UINT64 A[3] = {1, 2, 3}, B[3] = {4, 5, 6};
            if (which == 0)
                polgcd64s(A, B, 2, -1, 101);
            else
                polgcd64s(A, B, -1, 2, 101);
        });
        testkit::expect_fatal(r, "division by zero\n");
    }
}

TEST(PolGcd, RandomAgainstReference) {
    for (int iter = 0; iter < 400; ++iter) {
        int dc = (int)testkit::random_below(8);
        int dx = (int)testkit::random_below(14), dy = (int)testkit::random_below(14);
        Poly c = random_poly(dc, P62);
        Poly a = mul(c, random_poly(dx, P62), P62), b = mul(c, random_poly(dy, P62), P62);
        Poly want = gcd(a, b, P62);
        ASSERT_EQ(gcd_of(a, b, P62), want) << "deg " << deg(a) << ", " << deg(b);
        ASSERT_EQ(deg(want), dc);  // cofactors of random polynomials are coprime here
    }
}

// Degrees on both sides of the point where the sequence stops inverting
// leading words (dividend degree 128), with common factors of every size;
// modulo 101 random inputs also share factors by chance.
TEST(PolGcd, AcrossTheInversionFreeEnd) {
    for (UINT64 p : {testkit::P63, P62, (UINT64)101}) {
        for (int iter = 0; iter < 60; ++iter) {
            const int dc = (int)testkit::random_below(iter % 3 == 0 ? 90 : 6);
            const int dx = (int)testkit::random_below(150), dy = (int)testkit::random_below(150);
            Poly c = random_poly(dc, p);
            Poly a = mul(c, random_poly(dx, p), p), b = mul(c, random_poly(dy, p), p);
            a = trimmed(a), b = trimmed(b);
            if (a.empty() || b.empty()) continue;
            ASSERT_EQ(gcd_of(a, b, p), gcd(a, b, p)) << p << ": deg " << deg(a) << ", " << deg(b);
        }
    }
}

// A composite modulus whose leading words all turn out invertible: the
// inversion-free end keeps its result, the same as the inverting steps give.
TEST(PolGcd, CompositeModulusWithUnitLeadingWords) {
    // (x - 1)(x - 2) and (x - 1)(x - 3) modulo 15: gcd x - 1.
    EXPECT_EQ(gcd_of({2, 12, 1}, {3, 11, 1}, 15), (Poly{14, 1}));
    // 7 (x - 1)(x - 2) and 2 (x - 1): gcd x - 1.
    EXPECT_EQ(gcd_of({14, 9, 7}, {13, 2}, 15), (Poly{14, 1}));
}

TEST(PolGcd, FailureOnNonInvertibleLeadIsReportedAndContinues) {
    // Modulo 9 the divisor 3x + 1 has no invertible leading word: the
    // degree-one step changes nothing, both diagnostics appear, and the
    // computation finishes by general division instead of cycling.
    auto r = testkit::run_in_child([] {
        UINT64 A[3] = {1, 0, 1}, B[2] = {1, 3};
        int d = polgcd64s(A, B, 2, 1, 9);
        printf("%d %llu\n", d, A[0]);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "polsubmul failure: dAin=2 dAout=2\nfailure\n0 1\n");
}

TEST(PolGcdExt, FixedCases) {
    const UINT64 p = 101;
    {  // B a constant c: G = 1, S = 0, T = 1/c
        ExtResult r = gcdext_of({3, 5, 2}, {4}, p);
        EXPECT_EQ(r.dG, 0);
        EXPECT_EQ(r.g, (Poly{1}));
        EXPECT_EQ(r.dS, -1);
        EXPECT_EQ(r.dT, 0);
        EXPECT_EQ(r.t, (Poly{ref_inverse(4, p)}));
    }
    {  // A = B: G = A made monic, S = 0, T = 1/lc(A)
        ExtResult r = gcdext_of({12, 2, 4}, {12, 2, 4}, p);
        EXPECT_EQ(r.g, monic({12, 2, 4}, p));
        EXPECT_EQ(r.dS, -1);
        EXPECT_EQ(r.t, (Poly{ref_inverse(4, p)}));
    }
    {  // x^2 - 1 and x - 1: G = x - 1, S = 0, T = 1
        ExtResult r = gcdext_of({100, 0, 1}, {100, 1}, p);
        EXPECT_EQ(r.g, (Poly{100, 1}));
        EXPECT_EQ(r.dS, -1);
        EXPECT_EQ(r.t, (Poly{1}));
    }
    {  // dA < dB: the cofactors keep their roles, S for A and T for B
        ExtResult r = gcdext_of({100, 1}, {100, 0, 1}, p);
        EXPECT_EQ(r.g, (Poly{100, 1}));
        EXPECT_EQ(r.s, (Poly{1}));
        EXPECT_EQ(r.dT, -1);
    }
    {  // two constants
        ExtResult r = gcdext_of({7}, {5}, p);
        EXPECT_EQ(r.g, (Poly{1}));
        EXPECT_EQ(add(mul(r.s, {7}, p), mul(r.t, {5}, p), p), (Poly{1}));
    }
}

TEST(PolGcdExt, ZeroInputIsFatal) {
    for (int which = 0; which < 3; ++which) {
        auto r = testkit::run_in_child([which] {
            UINT64 A[3] = {1, 2, 3}, B[3] = {4, 5, 6}, G[3], S[3], T[3], W[6];
            int dG, dS, dT;
            int dA = which == 1 ? 2 : -1, dB = which == 0 ? 2 : -1;
            polgcdext64s(A, B, dA, dB, G, S, T, &dG, &dS, &dT, W, 101);
        });
        testkit::expect_fatal(r, "inputs must be non-zero\n");
    }
}

TEST(PolGcdExt, RandomIdentityAndNullCofactors) {
    for (int iter = 0; iter < 300; ++iter) {
        int dc = (int)testkit::random_below(6);
        Poly c = random_poly(dc, P62);
        Poly a = mul(c, random_poly((int)testkit::random_below(16), P62), P62);
        Poly b = mul(c, random_poly((int)testkit::random_below(16), P62), P62);
        ExtResult r = gcdext_of(a, b, P62);
        ASSERT_EQ(r.g, gcd(a, b, P62));
        ASSERT_EQ(r.g.back(), 1u);
        ASSERT_TRUE(rem(a, r.g, P62).empty());
        ASSERT_TRUE(rem(b, r.g, P62).empty());
        ASSERT_EQ(add(mul(r.s, a, P62), mul(r.t, b, P62), P62), r.g);
        ASSERT_EQ(r.dS, deg(r.s));
        ASSERT_EQ(r.dT, deg(r.t));
        // The cofactors stay below the degree bounds the array sizes rely on.
        ASSERT_LE(r.dS, std::max(deg(b) - r.dG - 1, 0));
        ASSERT_LE(r.dT, std::max(deg(a) - r.dG - 1, 0));
        // One cofactor alone is the same as both; the other degree is not written.
        ExtResult s = gcdext_of(a, b, P62, true, false);
        ASSERT_EQ(s.g, r.g);
        ASSERT_EQ(s.s, r.s);
        ASSERT_EQ(s.dT, -2);
        ExtResult t = gcdext_of(a, b, P62, false, true);
        ASSERT_EQ(t.g, r.g);
        ASSERT_EQ(t.t, r.t);
        ASSERT_EQ(t.dS, -2);
        ExtResult none = gcdext_of(a, b, P62, false, false);
        ASSERT_EQ(none.g, r.g);
        ASSERT_EQ(none.dS, -2);
        ASSERT_EQ(none.dT, -2);
    }
}

TEST(PolGcd, BothReductionFormsNear2To63) {
    // From 2^62 on the degree-one step reduces through the record; below it
    // through precomputed quotients. Both must give the reference residues.
    for (UINT64 p : {testkit::P63, (1ULL << 62) + 135, (1ULL << 62) - 57, 1152921504606846883ULL}) {
        for (int iter = 0; iter < 40; ++iter) {
            Poly c = random_poly((int)testkit::random_below(5), p);
            Poly a = mul(c, random_poly((int)testkit::random_below(20), p), p);
            Poly b = mul(c, random_poly((int)testkit::random_below(20), p), p);
            ASSERT_EQ(gcd_of(a, b, p), gcd(a, b, p)) << p;
            ExtResult r = gcdext_of(a, b, p);
            ASSERT_EQ(r.g, gcd(a, b, p)) << p;
            ASSERT_EQ(add(mul(r.s, a, p), mul(r.t, b, p), p), r.g) << p;
        }
    }
}

TEST(PolGcdExt, AgreesWithPolGcd) {
    for (int iter = 0; iter < 100; ++iter) {
        Poly a = random_poly(1 + (int)testkit::random_below(30), P62);
        Poly b = random_poly((int)testkit::random_below(30), P62);
        EXPECT_EQ(gcdext_of(a, b, P62).g, gcd_of(a, b, P62));
    }
}

namespace {

// The extended Euclidean algorithm on plain vectors, step by step: the last
// non-zero remainder and its cofactors, all three divided by its leading
// word (the outputs of polgcdext64s).
ExtResult xgcd_reference(const Poly &a, const Poly &b, UINT64 p) {
    Poly r0 = trimmed(a), r1 = trimmed(b), s0 = {1}, s1 = {}, t0 = {}, t1 = {1};
    const Poly minus1 = {p - 1};
    while (!r1.empty()) {
        Poly q, r = r0;  // a shorter dividend: quotient zero
        if (r0.size() >= r1.size()) divrem(r0, r1, p, q, r);
        q = trimmed(q);
        Poly s = trimmed(add(s0, mul(minus1, mul(q, s1, p), p), p));
        Poly t = trimmed(add(t0, mul(minus1, mul(q, t1, p), p), p));
        r0 = r1, r1 = trimmed(r), s0 = s1, s1 = s, t0 = t1, t1 = t;
    }
    const Poly w = {ref_inverse(r0.back(), p)};
    ExtResult x;
    x.g = trimmed(mul(w, r0, p)), x.s = trimmed(mul(w, s0, p)), x.t = trimmed(mul(w, t0, p));
    x.dG = deg(x.g), x.dS = deg(x.s), x.dT = deg(x.t);
    return x;
}

}  // namespace

// Degrees 100 to 700 against the plain sequences, cofactors included:
// common factors small and large, unequal and equal degrees, and modulo 101
// quotients of degree above one.
TEST(PolGcd, LargeDegreesAgreeWithThePlainSequence) {
    // (On AVX-512 the steps run eight coefficients at a time for every p;
    // with AVX2 alone four at a time below 2^61, up to 2^61 - 1.)
    for (UINT64 p : {testkit::P63, P62, (UINT64)2305843009213693951ULL, (UINT64)1152921504606846883ULL, (UINT64)101}) {
        for (int iter = 0; iter < 24; ++iter) {
            const int dc = iter % 4 == 3 ? 150 + (int)testkit::random_below(150) : (int)testkit::random_below(6);
            Poly c = random_poly(dc, p);
            Poly a = mul(c, random_poly(150 + (int)testkit::random_below(260), p), p);
            Poly b = iter % 5 == 0 ? mul(c, random_poly(deg(a) - dc, p), p)
                                   : mul(c, random_poly(100 + (int)testkit::random_below(300), p), p);
            a = trimmed(a), b = trimmed(b);
            const ExtResult want = xgcd_reference(a, b, p);
            ASSERT_EQ(gcd_of(a, b, p), want.g) << p << ": deg " << deg(a) << ", " << deg(b);
            const ExtResult r = gcdext_of(a, b, p);
            ASSERT_EQ(r.g, want.g) << p;
            ASSERT_EQ(r.dG, want.dG);
            ASSERT_EQ(r.s, want.s) << p << ": deg " << deg(a) << ", " << deg(b);
            ASSERT_EQ(r.dS, want.dS);
            ASSERT_EQ(r.t, want.t) << p;
            ASSERT_EQ(r.dT, want.dT);
            if (iter % 3 == 0) {
                const ExtResult s = gcdext_of(a, b, p, true, false), t = gcdext_of(a, b, p, false, true);
                ASSERT_EQ(s.s, want.s);
                ASSERT_EQ(t.t, want.t);
                ASSERT_EQ(gcdext_of(a, b, p, false, false).g, want.g);
            }
        }
    }
}
