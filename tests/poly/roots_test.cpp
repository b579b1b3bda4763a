// polpowmod64s, polsplit64s and polroots64s: the fixed root orders, edge
// cases, fatal inputs, guard words, and randomized checks near 2^62.
#include <gtest/gtest.h>

#include <algorithm>

#include "guard_words.h"
#include "poly_reference.h"

using namespace polyref;
using testkit::GuardWords;
using testkit::kGuardMarker;
using testkit::P62;

namespace {

constexpr UINT64 kMult = 0x5851f42d4c957f2bULL;

struct RootsResult {
    int count;
    std::vector<UINT64> roots;
};

// polroots64s on a copy of f with F, roots (deg f words) and W (3d - 1
// words) exactly sized and guarded.
RootsResult roots_of(const Poly &f, UINT64 p) {
    const int d = deg(f);
    GuardWords F(f.size()), roots((size_t)std::max(d, 0)), W((size_t)std::max(3 * d - 1, 0));
    F.load(f);
    RootsResult r;
    r.count = polroots64s(F.data(), d, roots.data(), W.data(), p);
    EXPECT_TRUE(F.intact());
    EXPECT_TRUE(roots.intact());
    EXPECT_TRUE(W.intact());
    r.roots = roots.words(r.count);
    EXPECT_TRUE(roots.untouched_from((size_t)r.count));
    return r;
}

}  // namespace

TEST(PolPowMod, SmallExponentsAndFermat) {
    const UINT64 p = 101;
    const Poly f = from_roots({2, 3, 5}, p);
    UINT64 R[3], W[5];
    {
        UINT64 A[2] = {7, 1};
        EXPECT_EQ(polpowmod64s(A, 0, f.data(), 1, 3, R, W, p), 0);
        EXPECT_EQ(R[0], 1u);
    }
    for (long long n : {1LL, -5LL}) {
        UINT64 A[5] = {1, 2, 3, 4, 5};  // degree 4, reduced modulo f in place
        Poly want = rem({1, 2, 3, 4, 5}, f, p);
        int d = polpowmod64s(A, n, f.data(), 4, 3, R, W, p);
        EXPECT_EQ(from_words(R, d), want);
        EXPECT_EQ(from_words(A, d), want);
    }
    {  // f divides x^p - x
        UINT64 A[2] = {0, 1};
        int d = polpowmod64s(A, (long long)p, f.data(), 1, 3, R, W, p);
        EXPECT_EQ(d, 1);
        EXPECT_EQ(from_words(R, d), (Poly{0, 1}));
    }
}

TEST(PolPowMod, ConstantModulusGivesZero) {
    // Everything is 0 modulo a non-zero constant; nothing is written to R or W.
    UINT64 A[3] = {4, 5, 6}, F[1] = {3}, R[1] = {kGuardMarker}, W[1] = {kGuardMarker};
    EXPECT_EQ(polpowmod64s(A, 5, F, 2, 0, R, W, 101), -1);
    EXPECT_EQ(R[0], kGuardMarker);
    EXPECT_EQ(W[0], kGuardMarker);
}

TEST(PolPowMod, RandomAgainstReference) {
    for (int iter = 0; iter < 90; ++iter) {
        int dF = 1 + (int)testkit::random_below(12);
        // Every third base is linear (the root finder's case), F not monic.
        int dA = iter % 3 == 0 && dF >= 2 ? 1 : (int)testkit::random_below(2 * dF + 2);
        Poly f = random_poly(dF, P62), a = random_poly(dA, P62);
        UINT64 n = iter < 5 ? (UINT64)iter : testkit::random_word() >> 1;
        GuardWords A(a.size()), R((size_t)dF), W((size_t)(2 * dF - 1));
        A.load(a);
        int d = polpowmod64s(A.data(), (long long)n, f.data(), dA, dF, R.data(), W.data(), P62);
        ASSERT_EQ(from_words(R.data(), d), powmod(a, n, f, P62)) << "n = " << n;
        ASSERT_TRUE(A.intact());
        ASSERT_TRUE(R.intact());
        ASSERT_TRUE(W.intact());
    }
}

// A linear base at p = 2^63 - 25: a remainder word of the one-pass product
// by the base modulo F is a sum of three products that passes 2^128.
TEST(PolPowMod, LinearBaseNear2To63) {
    const UINT64 p = testkit::P63;
    const UINT64 F[3] = {0x6fc10d7ebd11e28ULL, 0x7acccf39710cd5f2ULL, 1};
    UINT64 A[2] = {0x76678fb1a8c4815eULL, 0x7385a3960c14e64aULL}, R[2], W[3];
    ASSERT_EQ(polpowmod64s(A, 3, F, 1, 2, R, W, p), 1);
    EXPECT_EQ(R[0], 0x718e682ceeb0a778ULL);
    EXPECT_EQ(R[1], 0x4bafea8175127ac9ULL);
}

// Bases that are linear or reduce to degree one modulo F, monic and
// non-monic F, coefficients either uniform or within 16 of p - 1, at the
// largest primes below 2^63 and 2^62 and at a small prime.
TEST(PolPowMod, LinearBasesAgainstReference) {
    const UINT64 primes[] = {testkit::P63, (1ULL << 63) - 165, (1ULL << 63) - 259, P62,
                             (1ULL << 62) - 87, 101};
    for (UINT64 p : primes) {
        auto coef = [p](bool top) {
            return top ? p - 1 - testkit::random_below(p < 16 ? p : 16) : testkit::random_below(p);
        };
        for (int iter = 0; iter < 60; ++iter) {
            const bool top = iter % 2 == 0, monic = iter % 3 != 0, fold = iter % 4 >= 2;
            const int dF = 2 + (int)testkit::random_below(8);
            Poly f(dF + 1), a = {coef(top), coef(top)};
            for (auto &w : f) w = coef(top);
            if (monic) f[dF] = 1;
            if (f[dF] == 0) f[dF] = p - 1;
            if (a[1] == 0) a[1] = p - 1;
            if (fold) {  // a + f*g: reduces to a modulo f
                Poly g(2);
                for (auto &w : g) w = coef(top);
                a = trimmed(add(a, mul(f, g, p), p));
            }
            const UINT64 n = iter < 8 ? 2 + (UINT64)iter : testkit::random_word() >> 1;
            const int dA = deg(a);
            GuardWords A(a.size()), R((size_t)dF), W((size_t)(2 * dF - 1));
            A.load(a);
            int d = polpowmod64s(A.data(), (long long)n, f.data(), dA, dF, R.data(), W.data(), p);
            ASSERT_EQ(from_words(R.data(), d), powmod(a, n, f, p)) << "p = " << p << " n = " << n;
            ASSERT_TRUE(R.intact());
            ASSERT_TRUE(W.intact());
        }
    }
}

TEST(PolRoots, FixedOrdersModulo101) {
    struct Case {
        Poly f;
        std::vector<UINT64> roots;
    };
    const UINT64 p = 101;
    const Case cases[] = {
        {{100, 0, 1}, {1, 100}},                                  // x^2 - 1
        {{1, 0, 1}, {91, 10}},                                    // x^2 + 1
        {from_roots({1, 2, 3}, p), {3, 2, 1}},                    //
        {from_roots({1, 2, 3, 4, 5}, p), {5, 3, 2, 1, 4}},        //
        {from_roots({3, 3, 7}, p), {7, 3}},                       // a repeated root once
        {{0, 0, 0, 1}, {0}},                                      // x^3
        {from_roots({0, 5}, p), {0, 5}},                          // zero first
        {{42}, {}},                                               // a non-zero constant
        {{2, 0, 2}, {91, 10}},                                    // not monic: 2(x^2 + 1)
    };
    // Whatever the generator held before, the same order comes back.
    const UINT64 states[][2] = {{0, 0}, {1, kMult}, {12345, 678910111213ULL}};
    for (const Case &c : cases)
        for (const auto &st : states) {
            seed = st[0], mult = st[1];
            RootsResult r = roots_of(c.f, p);
            EXPECT_EQ(r.count, (int)c.roots.size());
            EXPECT_EQ(r.roots, c.roots);
        }
}

TEST(PolRoots, NoRootsWritesNothing) {
    // 103 = 3 mod 4: x^2 + 1 has no root.
    RootsResult r = roots_of({1, 0, 1}, 103);
    EXPECT_EQ(r.count, 0);
    // An irreducible quadratic times a linear factor gives only that root.
    r = roots_of(mul({1, 0, 1}, {100, 1}, 103), 103);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.roots, (std::vector<UINT64>{3}));
}

TEST(PolRoots, ZeroPolynomialIsFatal) {
    auto r = testkit::run_in_child([] {
        UINT64 F[1] = {0}, roots[1], W[1];
        polroots64s(F, -1, roots, W, 101);
    });
    testkit::expect_fatal(r, "division by zero\n");
}

TEST(PolRoots, EveryRootOnceNear2To62) {
    for (int t = 1; t <= 50; ++t) {
        std::vector<UINT64> want = distinct_nonzero(t, P62);
        Poly f = from_roots(want, P62);
        seed = testkit::random_word(), mult = testkit::random_word();
        RootsResult first = roots_of(f, P62);
        ASSERT_EQ(first.count, t);
        std::vector<UINT64> got = first.roots;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got, want) << "t = " << t;
        seed = testkit::random_word(), mult = testkit::random_word();
        ASSERT_EQ(roots_of(f, P62).roots, first.roots) << "t = " << t;
    }
}

TEST(PolRoots, EveryRootOnceNear2To63) {
    for (UINT64 p : {testkit::P63, (1ULL << 62) + 135}) {
        for (int t : {1, 2, 7, 20}) {
            std::vector<UINT64> want = distinct_nonzero(t, p);
            RootsResult got = roots_of(from_roots(want, p), p);
            ASSERT_EQ(got.count, t);
            std::sort(got.roots.begin(), got.roots.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got.roots, want) << p;
        }
    }
}

TEST(PolRoots, RepeatedZeroAndIrreducibleFactorsNear2To62) {
    // f = x^2 * (x - r1)^3 * (x - r2) * (x - r3) * q with q of degree 4 and no
    // roots (checked): the distinct roots come out once each, zero first.
    for (int iter = 0; iter < 10; ++iter) {
        std::vector<UINT64> r = distinct_nonzero(3, P62);
        Poly q;
        do q = random_poly(4, P62);
        while (deg(gcd(powmod({0, 1}, P62, q, P62), q, P62)) > 0 ||
               deg(gcd(add(powmod({0, 1}, P62, q, P62), {0, P62 - 1}, P62), q, P62)) > 0);
        Poly f = mul(mul(from_roots({0, 0, r[0], r[0], r[0], r[1], r[2]}, P62), q, P62), {5}, P62);
        RootsResult got = roots_of(f, P62);
        ASSERT_EQ(got.count, 4);
        EXPECT_EQ(got.roots[0], 0u);
        std::vector<UINT64> nz(got.roots.begin() + 1, got.roots.end());
        std::sort(nz.begin(), nz.end());
        std::sort(r.begin(), r.end());
        EXPECT_EQ(nz, r);
    }
}

TEST(PolSplit, DegreeOneDrawsNothing) {
    seed = 777, mult = kMult;
    UINT64 F[2] = {30, 1}, roots[1];
    polsplit64s(F, 1, roots, nullptr, 101);
    EXPECT_EQ(roots[0], 71u);
    EXPECT_EQ(seed, 777u);
}

TEST(PolSplit, DegreeBelowOneWritesNothing) {
    UINT64 F[1] = {7}, roots[1] = {kGuardMarker};
    seed = 5, mult = kMult;
    polsplit64s(F, 0, roots, nullptr, 101);
    EXPECT_EQ(roots[0], kGuardMarker);
    EXPECT_EQ(seed, 5u);
}

TEST(PolSplit, SplitsAndAdvancesTheGenerator) {
    const UINT64 p = 101;
    Poly f = from_roots({1, 2, 3, 4, 5}, p);
    seed = 1, mult = kMult;
    GuardWords roots(5), W(14);
    polsplit64s(f.data(), 5, roots.data(), W.data(), p);
    EXPECT_EQ(roots.words(5), (std::vector<UINT64>{5, 3, 2, 1, 4}));
    EXPECT_TRUE(roots.intact());
    EXPECT_TRUE(W.intact());
    EXPECT_NE(seed, 1u);
}

TEST(PolSplit, InputThatCannotSplitIsFatal) {
    // x^2 + 1 modulo 103 is irreducible: no shift ever splits it.
    auto r = testkit::run_in_child([] {
        seed = 1, mult = kMult;
        UINT64 F[3] = {1, 0, 1}, roots[2], W[5];
        polsplit64s(F, 2, roots, W, 103);
    });
    testkit::expect_fatal(r, "polsplit64s: polynomial is not a product of distinct non-zero linear factors\n");
}
