// The roots of split feedback polynomials and their logarithms, by both
// routes of find_roots, against the roots they were built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "fastpoly.h"
#include "field.h"
#include "interp.h"
#include "roots.h"
#include "testkit.h"

using namespace sparse_interp;

namespace {

// prod (x - r), monic, by the library's plain kernel, or from 2^13 roots
// on by the subproduct tree (its own tests hold it to that kernel).
std::vector<UINT64> product_of(const std::vector<UINT64> &r, UINT64 p) {
    if (r.size() >= 8192) {
        const PolyRing R(p, 4);
        return ProductTree(R, r.data(), r.size()).product();
    }
    std::vector<UINT64> L(r.size() + 1), T(r.size() + 1);
    polLambda64s(r.data(), (int)r.size(), L.data(), T.data(), p);
    return L;
}

// Distinct exponents below 2^s of a shape: random; all sharing their low
// `low` bits (every class of the small subgroups crowded); in pairs E, E +
// 2^(s-1) that meet at every level but the top; or half random, half
// sharing their low bits.
enum class Shape { random, shared_low, pairs, mixed };

std::vector<UINT64> exponents(std::mt19937_64 &rng, int t, int s, Shape shape, int low = 0) {
    const UINT64 mask = s == 64 ? ~0ULL : (1ULL << s) - 1;
    std::set<UINT64> E;
    const UINT64 base = rng() & ((1ULL << low) - 1);
    while ((int)E.size() < t) {
        UINT64 e = rng() & mask;
        if (shape == Shape::shared_low || (shape == Shape::mixed && E.size() % 2)) e = ((e << low) & mask) | base;
        E.insert(e);
        if (shape == Shape::pairs && (int)E.size() < t) E.insert(e ^ (1ULL << (s - 1)));
    }
    std::vector<UINT64> v(E.begin(), E.end());
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

// What find_roots and root_logs give, as log -> root (each a root of L,
// checked plainly below 2^13).
std::map<UINT64, UINT64> roots_and_logs(const std::vector<UINT64> &L, int t, const Field &F, int threads,
                                        int from) {
    std::atomic<long> found{0}, done{0};
    const FoundRoots r = find_roots(L, t, F, threads, &found, from);
    EXPECT_EQ(found.load(), (long)r.roots.size());
    const std::vector<UINT64> logs = root_logs(r, F, threads, &done);
    EXPECT_EQ(done.load(), (long)r.roots.size());
    std::map<UINT64, UINT64> out;
    for (size_t j = 0; j < logs.size(); ++j) {
        if (t < 8192) EXPECT_EQ(poleval64s(L.data(), t, r.roots[j], F.p()), 0u) << "not a root";
        if (r.bits[j]) EXPECT_EQ(logs[j] & ((1ULL << r.bits[j]) - 1), r.low[j]);
        EXPECT_TRUE(out.insert({logs[j], r.roots[j]}).second) << "a root twice";
    }
    return out;
}

// Split polynomials over subgroups of order 2^s of primes c*2^k + 1 below
// 2^63: roots and logarithms as built, by the tangent route from degree 1
// and by the default choice (across the crossover), for exponents of every
// shape.
TEST(FindRoots, SplitPolynomialsGiveTheirRootsAndLogarithms) {
    struct Case {
        UINT64 p;
        int s, t;
        Shape shape;
        int low;
    };
    std::mt19937_64 rng(11);
    std::set<UINT64> used;
    const UINT64 q40 = draw_prime(rng, 40, used), q55 = draw_prime(rng, 55, used), q24 = draw_prime(rng, 24, used);
    const std::vector<Case> cases = {
        {998244353, 23, 1, Shape::random, 0},         // 119*2^23 + 1
        {998244353, 23, 2, Shape::pairs, 0},
        {998244353, 23, 3, Shape::random, 0},
        {998244353, 10, 300, Shape::random, 0},       // the first level is the whole subgroup
        {998244353, 5, 32, Shape::random, 0},         // x^32 - 1
        {3221225473ULL, 30, 255, Shape::random, 0},  // 3*2^30 + 1
        {3221225473ULL, 30, 257, Shape::shared_low, 3},
        {q24, 24, 700, Shape::random, 0},
        {q40, 40, 1000, Shape::pairs, 0},
        {q40, 36, 300, Shape::shared_low, 20},       // crowded for 20 levels
        {q40, 40, 2000, Shape::mixed, 16},
        {q55, 55, 3000, Shape::random, 0},
        {4179340454199820289ULL, 57, 500, Shape::random, 0},  // 29*2^57 + 1
        {q40, 40, 1 << 14, Shape::random, 0},  // the ring's threads
        {q55, 50, 600, Shape::shared_low, 11},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(is_prime(c.p));
        Field F0(c.p, rng, 1ULL << two_adic(c.p - 1));
        const Field F = F0.sub(1ULL << c.s);
        const std::vector<UINT64> E = exponents(rng, c.t, c.s, c.shape, c.low);
        std::map<UINT64, UINT64> want;
        std::vector<UINT64> r;
        for (UINT64 e : E) r.push_back(want[e] = F.pow(F.omega(), e));
        const std::vector<UINT64> L = product_of(r, c.p);
        for (int from : {1, kTangentFrom})
            EXPECT_EQ(roots_and_logs(L, c.t, F, 3, from), want) << c.p << " t " << c.t << " from " << from;
    }
}

// Not split into distinct powers of omega: a quadratic factor without
// roots, a root of order 2N (outside the subgroup), a repeated root. Every
// root returned is one of L's, none twice, never all t; the tangent route
// finds exactly the simple roots that are powers of omega.
TEST(FindRoots, PolynomialsNotSplitGiveFewerRoots) {
    std::mt19937_64 rng(12);
    std::set<UINT64> used;
    const UINT64 p = draw_prime(rng, 40, used);
    const Field F0(p, rng, 1ULL << two_adic(p - 1)), F = F0.sub(1ULL << 38);
    const UINT64 nonresidue = F0.omega();  // of order 2^40 > 2: no square root
    const UINT64 outside = F0.pow(F0.omega(), 2);  // order 2^39
    for (int t : {2, 300}) {
        const std::vector<UINT64> E = exponents(rng, t, 38, Shape::random);
        std::vector<UINT64> simple;
        for (UINT64 e : E) simple.push_back(F.pow(F.omega(), e));
        std::vector<std::vector<UINT64>> inputs;  // degrees t + 2, t + 1, t + 1
        std::vector<UINT64> L = product_of(simple, p), M(L.size() + 2);
        const std::vector<UINT64> quadratic = {p - nonresidue, 0, 1};
        polmul64s(L.data(), quadratic.data(), M.data(), t, 2, p);
        inputs.push_back(M);
        std::vector<UINT64> more = simple;
        more.push_back(outside);
        inputs.push_back(product_of(more, p));
        more.back() = simple[0];
        inputs.push_back(product_of(more, p));
        for (size_t i = 0; i < inputs.size(); ++i) {
            const int d = (int)inputs[i].size() - 1;
            for (int from : {1, kTangentFrom}) {
                std::map<UINT64, UINT64> got = roots_and_logs(inputs[i], d, F, 2, from);
                got.erase(~0ULL);
                EXPECT_LT((int)got.size(), d);
                if (from == 1) {
                    std::set<UINT64> want(simple.begin() + (i == 2), simple.end()), roots;
                    for (auto &g : got) roots.insert(g.second);
                    EXPECT_EQ(roots, want) << "input " << i << " t " << t;
                }
            }
        }
    }
}

// Random products of powers of omega (some repeated, exponents of every
// shape) and a random factor: the tangent route gives exactly the simple
// roots of L that are powers of omega, as polroots64s and the derivative
// tell them plainly.
TEST(FindRoots, RandomPolynomialsGiveTheirSimpleRootsInTheGroup) {
    std::mt19937_64 rng(15);
    std::set<UINT64> used;
    const UINT64 p = draw_prime(rng, 30, used);
    const Field F0(p, rng, 1ULL << 30), F = F0.sub(1ULL << 24);
    for (int trial = 0; trial < 24; ++trial) {
        const int t = 8 + (int)(rng() % 200);
        std::vector<UINT64> r;
        for (UINT64 e : exponents(rng, t, 24, (Shape)(trial % 4), 6)) r.push_back(F.pow(F.omega(), e));
        for (int k = (int)(rng() % 4); k > 0; --k) r.push_back(r[rng() % t]);  // repeated
        std::vector<UINT64> L = product_of(r, p), extra(1 + rng() % 6), M(L.size() + extra.size() - 1);
        for (UINT64 &c : extra) c = rng() % p;
        extra.back() = 1;
        polmul64s(L.data(), extra.data(), M.data(), (int)L.size() - 1, (int)extra.size() - 1, p);
        const int d = (int)M.size() - 1;
        std::vector<UINT64> copy = M, all(d), W(3 * d), D(d);
        const int n = polroots64s(copy.data(), d, all.data(), W.data(), p);
        poldiff64s(M.data(), d, D.data(), p);
        std::set<UINT64> want, got;
        for (int i = 0; i < n; ++i)
            if (all[i] && F.pow(all[i], F.order()) == 1 && poleval64s(D.data(), d - 1, all[i], p)) want.insert(all[i]);
        for (auto &g : roots_and_logs(M, d, F, 2, 1)) got.insert(g.second);
        EXPECT_EQ(got, want) << "trial " << trial;
    }
}

// Subgroups of order 1, 2 and 4 with more roots than the group: all its
// elements come back, and nothing of the rest.
TEST(FindRoots, GroupsSmallerThanTheDegree) {
    std::mt19937_64 rng(13);
    const UINT64 p = 998244353;
    const Field F0(p, rng, 1ULL << 23);
    for (int s : {0, 1, 2}) {
        const Field F = F0.sub(1ULL << s);
        std::vector<UINT64> r;
        std::set<UINT64> want;
        for (UINT64 e = 0; e < (1ULL << s); ++e) want.insert(F.pow(F.omega(), e));
        r.assign(want.begin(), want.end());
        while (r.size() < want.size() + 9) r.push_back(F0.pow(F0.omega(), 8 * (rng() % (1ULL << 20)) + 1));
        const std::vector<UINT64> L = product_of(r, p);
        std::map<UINT64, UINT64> got = roots_and_logs(L, (int)r.size(), F, 2, 1);
        std::set<UINT64> roots;
        for (auto &g : got) roots.insert(g.second);
        EXPECT_EQ(roots, want) << s;
    }
}

// The whole recovery where the exponents share their low bits: 150 terms
// c x^(1024 k) and 150 terms c y^e under the bounds 2^20 - 1 and 3000, so
// that every Kronecker exponent is 0 mod 2^10 and the roots meet in a few
// classes until the dilation parts them.
TEST(FindRoots, RecoveryWithSharedLowExponentBits) {
    struct Terms : BlackBox {
        std::vector<std::pair<UINT64, long long>> terms;  // (x exponent, coefficient), y^0
        std::vector<std::pair<UINT64, long long>> yterms;  // y exponents, x^0
        void evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const override {
            for (int k = 0; k < count; ++k) {
                UINT64 sum = 0;
                for (auto &t : terms)
                    sum = testkit::ref_addmod(
                        sum, testkit::ref_mulmod((UINT64)t.second % p, testkit::ref_powmod(points[2 * k], t.first, p), p),
                        p);
                for (auto &t : yterms)
                    sum = testkit::ref_addmod(
                        sum,
                        testkit::ref_mulmod((UINT64)t.second % p, testkit::ref_powmod(points[2 * k + 1], t.first, p), p),
                        p);
                values[k] = sum;
            }
        }
    } box;
    std::mt19937_64 rng(14);
    std::set<UINT64> ex, ey;
    while (ex.size() < 150) ex.insert(1024 * (1 + rng() % 1000));
    while (ey.size() < 150) ey.insert(1 + rng() % 3000);
    for (UINT64 e : ex) box.terms.push_back({e, 1 + (long long)(rng() % 1000)});
    for (UINT64 e : ey) box.yterms.push_back({e, 1 + (long long)(rng() % 1000)});
    Problem pr;
    pr.nvars = 2;
    pr.degree = {(1 << 20) - 1, 3000};
    Settings s;
    s.threads = 2;
    Phases times;
    const std::vector<Term> got = interpolate(box, pr, s, times);
    std::set<std::pair<std::vector<long long>, long long>> want, have;
    for (auto &t : box.terms) want.insert({{(long long)t.first, 0}, t.second});
    for (auto &t : box.yterms) want.insert({{0, (long long)t.first}, t.second});
    for (const Term &t : got) have.insert({t.exps, t.coeff.get_si()});
    EXPECT_EQ(have, want);
}

}  // namespace
