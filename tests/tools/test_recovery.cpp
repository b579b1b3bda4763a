// The recovery of sparse-interp driven directly with black boxes written
// here: random sparse polynomials evaluated term by term, recovered exactly
// over the integers and modulo primes; the fields and logarithms under it.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "field.h"
#include "interp.h"
#include "roots.h"
#include "testkit.h"

using namespace sparse_interp;

namespace {

// A polynomial given by its terms, evaluated plainly (unsigned __int128).
class TermsBox : public BlackBox {
public:
    TermsBox(int n, std::vector<Term> terms) : n_(n), terms_(std::move(terms)) {}
    void evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const override {
        for (int k = 0; k < count; ++k) {
            UINT64 sum = 0;
            for (const Term &t : terms_) {
                UINT64 v = mpz_fdiv_ui(t.coeff.get_mpz_t(), p);
                for (int i = 0; i < n_; ++i)
                    for (long long e = 0; e < t.exps[i]; ++e) v = testkit::ref_mulmod(v, points[k * n_ + i], p);
                sum = testkit::ref_addmod(sum, v, p);
            }
            values[k] = sum;
        }
    }

private:
    int n_;
    std::vector<Term> terms_;
};

std::vector<Term> random_terms(std::mt19937_64 &rng, int t, int n, int degree, int bits) {
    std::set<std::vector<long long>> seen;
    std::vector<Term> terms;
    gmp_randclass grand(gmp_randinit_default);
    grand.seed((unsigned long)rng());
    while ((int)terms.size() < t) {
        std::vector<long long> e(n);
        for (auto &x : e) x = (long long)(rng() % (UINT64)(degree + 1));
        if (!seen.insert(e).second) continue;
        mpz_class c;
        do c = grand.get_z_bits(bits);
        while (c == 0);
        if (rng() & 1) c = -c;
        terms.push_back({e, c});
    }
    return terms;
}

void sort_terms(std::vector<Term> &terms) {
    std::sort(terms.begin(), terms.end(), [](const Term &a, const Term &b) { return a.exps < b.exps; });
}

void expect_same(std::vector<Term> want, std::vector<Term> got) {
    sort_terms(want);
    sort_terms(got);
    ASSERT_EQ(want.size(), got.size());
    for (size_t j = 0; j < want.size(); ++j) {
        EXPECT_EQ(want[j].exps, got[j].exps) << "term " << j;
        EXPECT_EQ(want[j].coeff, got[j].coeff) << "term " << j;
    }
}

Problem problem_of(int n, long long degree, double log2_coeff = -1) {
    Problem pr;
    pr.nvars = n;
    pr.degree.assign(n, degree);
    pr.log2_coeff = log2_coeff;
    return pr;
}

std::vector<Term> recover(const std::vector<Term> &terms, const Problem &pr, Settings s = Settings()) {
    TermsBox box(pr.nvars, terms);
    Phases times;
    return interpolate(box, pr, s, times);
}

}  // namespace

TEST(Field, LogarithmsInvertPowersAndPrimesAreSmooth) {
    std::mt19937_64 rng(7);
    std::set<UINT64> used;
    SmoothPrimes family;
    for (int i = 0; i < 4; ++i) {
        UINT64 p = family.next(used);
        ASSERT_TRUE(is_prime(p));
        ASSERT_GT(p, 1ULL << 62);
        ASSERT_FALSE(smooth_factors(p - 1, kSmoothLimit).empty());
        Field F(p, rng);
        for (int k = 0; k < 50; ++k) {
            UINT64 e = rng() % (p - 1);
            EXPECT_EQ(F.log(F.pow(F.omega(), e)), e);
        }
    }
    // Smooth primes of other shapes, including 2^61 - 1 and a small one.
    for (UINT64 p : {(1ULL << 61) - 1, 101ULL, 7340033ULL}) {
        Field F(p, rng);
        for (int k = 0; k < 50; ++k) {
            UINT64 x = 1 + rng() % (p - 1);
            EXPECT_EQ(F.pow(F.omega(), F.log(x)), x) << p;
        }
    }
    // Subgroups: omega of the order asked for, logarithms below it, and ~0
    // for an element outside the subgroup.
    for (int i = 0; i < 3; ++i) {
        UINT64 p = family.next(used);
        for (UINT64 size : {1ULL, 2ULL, 3ULL, 1000ULL, 4826809ULL}) {
            UINT64 N = working_order(p, size);
            ASSERT_GE(N, std::max<UINT64>(size, 2));
            ASSERT_EQ(N & (N - 1), 0u);
            ASSERT_LT(N, 2 * std::max<UINT64>(size, 2));
            Field F(p, rng, N);
            EXPECT_EQ(F.order(), N);
            EXPECT_EQ(F.pow(F.omega(), N), 1u);
            EXPECT_NE(F.pow(F.omega(), N / 2), 1u);
            for (int k = 0; k < 50; ++k) {
                UINT64 e = rng() % N;
                EXPECT_EQ(F.log(F.pow(F.omega(), e)), e) << p << " " << N;
            }
            Field G(p, rng);
            EXPECT_EQ(F.log(G.omega()), ~0ULL);  // a generator of the whole group
        }
    }
    // No power of two of that size divides p - 1: the whole group.
    EXPECT_EQ(working_order(101, 8), 100u);
    EXPECT_EQ(working_order(7340033, 1 << 20), 1u << 20);  // 7 * 2^20 + 1
    EXPECT_EQ(working_order(7340033, (1 << 20) + 1), 7340032u);
    EXPECT_TRUE(smooth_factors(1000000006ULL, kSmoothLimit).empty());  // 2 * 500000003
    EXPECT_FALSE(is_prime(1ULL << 62));
    EXPECT_TRUE(is_prime(testkit::P63));
}

TEST(Recovery, FixedCasesOverTheIntegers) {
    struct Case {
        const char *name;
        int n;
        long long degree;
        std::vector<Term> terms;
    };
    mpz_class big("-123456789012345678901234567890123456789012345678901234567890123456789");
    std::vector<Case> cases = {
        {"zero", 2, 3, {}},
        {"constant", 2, 3, {{{0, 0}, 42}}},
        {"no variables", 0, 0, {{{}, -7}}},
        {"one term", 3, 5, {{{5, 0, 2}, -3}}},
        {"every variable present", 3, 2, {{{1, 1, 1}, 2}, {{2, 2, 2}, 1}}},
        {"one variable absent", 3, 4, {{{4, 0, 1}, 5}, {{0, 0, 3}, -1}}},
        {"degree at the bound", 2, 7, {{{7, 7}, 1}, {{7, 0}, -1}, {{0, 7}, 1}, {{0, 0}, 9}}},
        {"big coefficients, several primes", 2, 3, {{{3, 1}, big}, {{0, 2}, big * big}, {{1, 1}, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_same(c.terms, recover(c.terms, problem_of(c.n, c.degree)));
    }
}

TEST(Recovery, RandomPolynomialsForSeveralSeeds) {
    for (uint64_t seed : {1, 2, 3, 4, 5}) {
        std::mt19937_64 rng(seed);
        int n = 1 + (int)(rng() % 5), bits = 1 + (int)(rng() % 200);
        int room = 1;
        for (int v = 0; v < n; ++v) room *= 7;
        int t = 1 + (int)(rng() % std::min(120, room));
        std::vector<Term> terms = random_terms(rng, t, n, 6, bits);
        Settings s;
        s.seed = seed;
        s.threads = (int)(seed % 3) + 1;
        SCOPED_TRACE("seed " + std::to_string(seed));
        expect_same(terms, recover(terms, problem_of(n, 6), s));
        // A coefficient bound only sizes the batches of primes.
        expect_same(terms, recover(terms, problem_of(n, 6, bits + 8.0), s));
    }
}

TEST(Recovery, TermsTheFirstPrimeDivides) {
    // Coefficients divisible by the first prime, and by the first two: the
    // later attempts find them.
    std::set<UINT64> used;
    SmoothPrimes family;
    mpz_class p1 = (unsigned long)family.next(used), p2 = (unsigned long)family.next(used);
    std::vector<Term> terms = {{{1, 0}, p1}, {{0, 2}, -3 * p1 * p2}, {{1, 1}, 5}};
    expect_same(terms, recover(terms, problem_of(2, 2)));
    Settings s;
    s.threads = 2;
    expect_same(terms, recover(terms, problem_of(2, 2), s));
}

TEST(Recovery, ModuloAPrime) {
    std::mt19937_64 rng(11);
    std::vector<Term> terms = random_terms(rng, 60, 3, 5, 100);
    // Smooth p - 1 with room for the Kronecker map: worked in directly; a
    // p - 1 with a large factor, and a prime too small for the map: the
    // integer polynomial reduced.
    for (UINT64 P : {(1ULL << 61) - 1, 1000000007ULL, 101ULL}) {
        SCOPED_TRACE(P);
        std::vector<Term> want;
        for (const Term &t : terms) {
            UINT64 r = mpz_fdiv_ui(t.coeff.get_mpz_t(), P);
            if (r) want.push_back({t.exps, mpz_class((unsigned long)r)});
        }
        Settings s;
        s.modular = true;
        s.modulus = P;
        expect_same(want, recover(terms, problem_of(3, 5), s));
    }
}

TEST(Recovery, CheckPointsFollowTheDegree) {
    const UINT64 q = testkit::P63;  // just below 2^63
    EXPECT_EQ(check_points(q, 0), 3);
    EXPECT_EQ(check_points(q, 72), 3);
    EXPECT_EQ(check_points(q, 3 * std::ldexp(1.0L, 59)), 17);  // (D/q)^17 < 2^-40 < (D/q)^16
    EXPECT_EQ(check_points(101, 2), 8);                         // (2/101)^8 < 2^-40 < (2/101)^7
    EXPECT_EQ(check_points(101, 98), 0);                        // beyond 64 points
    // Enough points, and not one more than needed once above the minimum.
    for (long double D : {1.0L, 50.0L, 1e3L, 1e9L, 1e15L, 1e18L})
        for (UINT64 p : {101ULL, 1000000007ULL, q}) {
            const int n = check_points(p, D);
            const long double bits = std::log2((long double)p / D);
            SCOPED_TRACE(std::to_string(p) + " " + std::to_string((double)D));
            if (n == 0) {
                EXPECT_LT(64 * bits, 40);
                continue;
            }
            EXPECT_GE(n * bits, 40);
            if (n > 3) EXPECT_LT((n - 1) * bits, 40);
        }
}

TEST(Recovery, Failures) {
    std::vector<Term> terms = {{{3, 1}, 5}, {{0, 2}, 1}};
    try {
        recover(terms, problem_of(2, 1LL << 31));
        FAIL() << "no failure";
    } catch (const Failure &f) {
        EXPECT_STREQ(f.what(),
                     "degree bound too large for a 63-bit prime: the product of (bound + 1) over the variables "
                     "must stay below 2^62");
    }
    // Bounds below the true degrees: the exponents come out wrong, and the
    // check (or the root count) says so.
    EXPECT_THROW(recover(terms, problem_of(2, 1)), Failure);
    // A box whose evaluation fails: the failure reaches the caller from the threads.
    struct Broken : BlackBox {
        void evaluate(const UINT64 *, int, UINT64 *, UINT64) const override { throw Failure("broken"); }
    } broken;
    Phases times;
    Settings s;
    s.threads = 4;
    EXPECT_THROW(interpolate(broken, problem_of(2, 3), s, times), Failure);
}

TEST(Roots, PresplitFindsWhatTheRootFinderFinds) {
    std::mt19937_64 rng(9);
    std::set<UINT64> used;
    SmoothPrimes family;
    Field F(family.next(used), rng);
    const UINT64 p = F.p();
    auto product = [&](const std::vector<UINT64> &r) {
        std::vector<UINT64> L(r.size() + 1), T(r.size());
        polLambda64s(r.data(), (int)r.size(), L.data(), T.data(), p);
        return L;
    };
    // Random exponents (balanced splits), exponents sharing their low 12 bits
    // (no split for 12 levels), and below the splitting size.
    for (int shift : {0, 12}) {
        for (int t : {100, 700}) {
            std::set<UINT64> want;
            while ((int)want.size() < t) want.insert(F.pow(F.omega(), (rng() % ((p - 1) >> shift)) << shift));
            std::vector<UINT64> r(want.begin(), want.end());
            std::vector<UINT64> got = feedback_roots(product(r), t, F, 3);
            EXPECT_EQ(std::set<UINT64>(got.begin(), got.end()), want) << shift << " " << t;
            EXPECT_EQ(got.size(), want.size());
        }
    }
    // Not a product of linear factors: x^2 - n for a non-residue n times 600
    // linear factors gives 600 roots.
    std::vector<UINT64> r;
    for (int i = 0; i < 600; ++i) r.push_back(F.pow(F.omega(), 2 * (UINT64)i + 2));
    std::vector<UINT64> L = product(r), q = {p - F.omega(), 0, 1}, M(L.size() + 2);
    polmul64s(L.data(), q.data(), M.data(), 600, 2, p);
    EXPECT_EQ(feedback_roots(M, 602, F, 2).size(), 600u);
}
