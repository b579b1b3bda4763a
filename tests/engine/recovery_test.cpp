// The recovery of sparse-interp driven directly with black boxes written
// here: random sparse polynomials evaluated term by term, recovered exactly
// over the integers and modulo primes; the fields and logarithms under it.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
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
                    if (t.exps[i]) v = testkit::ref_mulmod(v, testkit::ref_powmod(points[k * n_ + i], t.exps[i], p), p);
                sum = testkit::ref_addmod(sum, v, p);
            }
            values[k] = sum;
        }
    }

private:
    int n_;
    std::vector<Term> terms_;
};

// A dense polynomial: the coefficient of x1^e1 ... xn^en at e1 + (d1+1)*(e2
// + (d2+1)*(...)), evaluated as the sum of every coefficient times its
// monomial, by Horner's rule.
class DenseBox : public BlackBox {
public:
    DenseBox(std::vector<long long> degree, std::vector<mpz_class> coeff)
        : degree_(std::move(degree)), coeff_(std::move(coeff)) {}
    void evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const override {
        const size_t n = degree_.size();
        std::vector<UINT64> c(coeff_.size());
        for (size_t i = 0; i < c.size(); ++i) c[i] = mpz_fdiv_ui(coeff_[i].get_mpz_t(), p);
        for (int k = 0; k < count; ++k) {
            // Horner's rule in x1 on each run of d1 + 1 coefficients, then in
            // x2 on the results, and so on.
            std::vector<UINT64> v = c;
            for (size_t i = 0; i < n; ++i) {
                const size_t run = (size_t)degree_[i] + 1;
                for (size_t j = 0; j < v.size() / run; ++j) {
                    UINT64 h = 0;
                    for (size_t e = run; e-- > 0;)
                        h = testkit::ref_addmod(testkit::ref_mulmod(h, points[k * n + i], p), v[j * run + e], p);
                    v[j] = h;
                }
                v.resize(v.size() / run);
            }
            values[k] = v[0];
        }
    }
    // The non-zero terms, reduced modulo P when P is not 0.
    std::vector<Term> terms(UINT64 P = 0) const {
        std::vector<Term> t;
        for (size_t i = 0; i < coeff_.size(); ++i) {
            mpz_class c = coeff_[i];
            if (P) c = mpz_class((unsigned long)mpz_fdiv_ui(c.get_mpz_t(), P));
            if (c == 0) continue;
            std::vector<long long> e;
            size_t rest = i;
            for (long long d : degree_) {
                e.push_back((long long)(rest % (d + 1)));
                rest /= d + 1;
            }
            t.push_back({e, c});
        }
        return t;
    }

private:
    std::vector<long long> degree_;
    std::vector<mpz_class> coeff_;
};

// The coefficients of prod_v (sum_{e <= d_v} sign_v^e x_v^e), sign_v = +-1.
std::vector<mpz_class> product_of_geometric(const std::vector<long long> &d, const std::vector<int> &sign) {
    std::vector<mpz_class> c(1, 1);
    size_t stride = 1;
    for (size_t v = 0; v < d.size(); ++v) {
        std::vector<mpz_class> next(c.size() * (size_t)(d[v] + 1));
        for (size_t i = 0; i < c.size(); ++i)
            for (long long e = 0; e <= d[v]; ++e) next[i + stride * (size_t)e] = (sign[v] < 0 && (e & 1)) ? -c[i] : c[i];
        c = std::move(next);
        stride *= (size_t)(d[v] + 1);
    }
    return c;
}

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

// The terms with their coefficients reduced modulo P, the zero ones dropped.
std::vector<Term> reduced(const std::vector<Term> &terms, UINT64 P) {
    std::vector<Term> out;
    for (const Term &t : terms) {
        UINT64 r = mpz_fdiv_ui(t.coeff.get_mpz_t(), P);
        if (r) out.push_back({t.exps, mpz_class((unsigned long)r)});
    }
    return out;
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

TEST(Field, DrawnPrimesAndLogarithms) {
    std::mt19937_64 rng(7);
    std::set<UINT64> used;
    // Drawn primes c*2^k + 1 in (2^62, 2^63): of that form, distinct, and
    // different for another seed.
    for (int k : {1, 20, 40, 54}) {
        std::set<UINT64> local;
        for (int i = 0; i < 5; ++i) {
            UINT64 p = draw_prime(rng, k, local);
            ASSERT_TRUE(is_prime(p)) << k;
            EXPECT_GT(p, 1ULL << 62);
            EXPECT_LT(p, 1ULL << 63);
            EXPECT_GE(two_adic(p - 1), k);
        }
        EXPECT_EQ(local.size(), 5u);
    }
    // The same seed draws the same prime, another seed another.
    std::mt19937_64 a(7), b(7), c(8);
    std::set<UINT64> ua, ub, uc;
    const UINT64 pa = draw_prime(a, 40, ua);
    EXPECT_EQ(draw_prime(b, 40, ub), pa);
    EXPECT_NE(draw_prime(c, 40, uc), pa);
    // c = 2^(62-k) .. 2^(63-k) - 1 has one value for k = 61; used up, 0.
    std::set<UINT64> few;
    UINT64 q = draw_prime(rng, 61, few);
    if (q) EXPECT_EQ(draw_prime(rng, 61, few), 0u);
    // A pool used up: at k = 50 (1024 candidates c) and 55 (128), the draws
    // end in 0 after exactly the primes of the form, none twice (they used
    // to run forever once every prime was taken, for k below 57).
    for (int k : {50, 55}) {
        std::set<UINT64> pool, drawn;
        const UINT64 lo = 1ULL << (62 - k);
        for (UINT64 c = lo; c < 2 * lo; ++c)
            if (testkit::ref_is_prime((c << k) + 1)) pool.insert((c << k) + 1);
        while (UINT64 q = draw_prime(rng, k, drawn)) ASSERT_TRUE(pool.count(q)) << k;
        EXPECT_EQ(drawn, pool) << k;
    }
    // Orders: a power of two from a prime with large c, p - 1 of a smooth
    // prime, 2^61 - 1, small primes. omega of the order asked for, logarithms
    // below it, ~0 outside the subgroup.
    const UINT64 big = draw_prime(rng, 20, used);
    struct Case {
        UINT64 p, order;
    };
    for (Case c : {Case{big, 1ULL << 20}, Case{big, 2}, Case{(1ULL << 61) - 1, (1ULL << 61) - 2}, Case{101, 100},
                   Case{101, 20}, Case{7340033, 7340032}, Case{7340033, 1 << 20}}) {
        SCOPED_TRACE(std::to_string(c.p) + " " + std::to_string(c.order));
        Field F(c.p, rng, c.order);
        const UINT64 N = c.order;
        EXPECT_EQ(F.order(), N);
        EXPECT_EQ(F.pow(F.omega(), N), 1u);
        for (auto &f : smooth_factors(N, kSmoothLimit)) EXPECT_NE(F.pow(F.omega(), N / f.first), 1u);
        for (int k = 0; k < 50; ++k) {
            UINT64 e = rng() % N;
            EXPECT_EQ(F.log(F.pow(F.omega(), e)), e);
        }
        // A subgroup: omega^(N/M), logarithms to that base.
        const UINT64 M = N % 4 == 0 ? N / 4 : N;
        Field G = F.sub(M);
        EXPECT_EQ(G.omega(), F.pow(F.omega(), N / M));
        for (int k = 0; k < 20; ++k) {
            UINT64 e = rng() % M;
            EXPECT_EQ(G.log(G.pow(G.omega(), e)), e);
        }
        if (M < N) EXPECT_EQ(G.log(F.omega()), ~0ULL);
        if (N < c.p - 1 && smooth_factors(c.p - 1, kSmoothLimit).size()) {
            Field W(c.p, rng, c.p - 1);  // a generator of the whole group
            EXPECT_EQ(F.log(W.omega()), ~0ULL);
        }
    }
    EXPECT_THROW(Field(101, rng, 7), std::invalid_argument);  // no divisor of 100
    EXPECT_TRUE(smooth_factors(1000000006ULL, kSmoothLimit).empty());  // 2 * 500000003
    EXPECT_THROW(Field(1000000007, rng, 1000000006), std::invalid_argument);
    EXPECT_EQ(ceil_log2(1), 0);
    EXPECT_EQ(ceil_log2(2), 1);
    EXPECT_EQ(ceil_log2(3), 2);
    EXPECT_EQ(ceil_log2(1ULL << 40), 40);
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

// Dense polynomials, whose values at a point of small order repeat and
// vanish: every member of each family recovered exactly, over the integers
// or modulo P (not 0).
namespace {
void recover_dense(const DenseBox &box, std::vector<long long> degree, Settings s = Settings(), UINT64 P = 0) {
    Problem pr;
    pr.nvars = (int)degree.size();
    pr.degree = std::move(degree);
    Phases times;
    s.modular = P != 0;
    s.modulus = P;
    expect_same(box.terms(P), interpolate(box, pr, s, times));
}
}  // namespace

TEST(Recovery, DenseUnivariate) {
    auto run = [](const DenseBox &box, std::vector<long long> degree) { recover_dense(box, degree); };
    for (long long n = 0; n <= 300; ++n) {
        SCOPED_TRACE("1 + ... + x^" + std::to_string(n));
        run(DenseBox({n}, product_of_geometric({n}, {1})), {n});
        if (n % 7 == 0) run(DenseBox({n}, product_of_geometric({n}, {-1})), {n});  // alternating signs
        if (n % 50 == 3) run(DenseBox({n}, product_of_geometric({n}, {1})), {n + 40});  // a loose bound
    }
    // Horner forms ((c_n x + c_{n-1}) x + ...) x + c_0: every coefficient
    // present, of both signs.
    std::mt19937_64 rng(3);
    for (long long n : {1, 2, 5, 16, 63, 64, 65, 200}) {
        std::vector<mpz_class> c(n + 1);
        for (auto &x : c) x = (long)(rng() % 2001) - 1000;
        c[n] = c[n] == 0 ? 7 : c[n];
        run(DenseBox({n}, c), {n});
    }
}

TEST(Recovery, DenseMultivariate) {
    auto run = [](const DenseBox &box, std::vector<long long> degree) { recover_dense(box, degree); };
    for (long long a = 0; a <= 16; ++a)
        for (long long b = 0; b <= 16; ++b) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
            run(DenseBox({a, b}, product_of_geometric({a, b}, {1, (a + b) % 3 ? 1 : -1})), {a, b});
        }
    for (long long a : {0, 1, 3, 6})
        for (long long b : {1, 2, 5})
            for (long long c : {1, 4}) {
                SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
                run(DenseBox({a, b, c}, product_of_geometric({a, b, c}, {1, -1, 1})), {a, b, c});
            }
    // Horner form in two variables: every coefficient present.
    std::mt19937_64 rng(3);
    std::vector<mpz_class> c2(9 * 9);
    for (auto &x : c2) x = (long)(rng() % 21) - 10;
    run(DenseBox({8, 8}, c2), {8, 8});
}

TEST(Recovery, DenseForEverySeed) {
    auto run = [](const DenseBox &box, std::vector<long long> degree, const Settings &s, UINT64 P = 0) {
        recover_dense(box, degree, s, P);
    };
    // x + 1 and 3x + 3 for every seed of a range, over Z and modulo primes
    // worked in directly (2^61 - 1, 7340033 = 7*2^20 + 1, 101) and not.
    for (uint64_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        Settings s;
        s.seed = seed;
        run(DenseBox({1}, {1, 1}), {1}, s);
        run(DenseBox({1}, {3, 3}), {1}, s);
        for (UINT64 P : {(1ULL << 61) - 1, 7340033ULL, 101ULL, 1000000007ULL}) run(DenseBox({1}, {1, 1}), {1}, s, P);
        run(DenseBox({1, 1}, {1, 1, 1, 1}), {1, 1}, s, 7340033);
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
    // Coefficients divisible by the first prime seed 1 draws for a size of
    // 9 (c*2^24 + 1), and by it and the next prime: the later attempts find
    // them.
    std::mt19937_64 rng(1);
    std::set<UINT64> used;
    mpz_class p1 = (unsigned long)draw_prime(rng, 24, used), p2 = (unsigned long)draw_prime(rng, 24, used);
    std::vector<Term> terms = {{{1, 0}, p1}, {{0, 2}, -3 * p1 * p2}, {{1, 1}, 5}};
    expect_same(terms, recover(terms, problem_of(2, 2)));
    Settings s;
    s.threads = 2;
    expect_same(terms, recover(terms, problem_of(2, 2), s));
    // A coefficient divisible by the first 300 primes c*2^k + 1 in (2^62,
    // 2^63) with c odd below 2^16, taken by k descending and c ascending: a
    // fixed sequence like that would miss the term at every prime tried.
    mpz_class product = 1;
    int count = 0;
    for (int k = 62; k >= 47 && count < 300; --k)
        for (UINT64 c = 1; c < (1 << 16) && count < 300; c += 2) {
            UINT64 p = (c << k) + 1;
            if (p >> 63) break;
            if ((p >> 62) && is_prime(p)) product *= (unsigned long)p, ++count;
        }
    ASSERT_EQ(count, 300);
    terms = {{{2, 1}, product}, {{0, 0}, -product + 1}, {{1, 1}, 1}};
    for (uint64_t seed : {1, 2, 3}) {
        s.seed = seed;
        expect_same(terms, recover(terms, problem_of(2, 2), s));
    }
}

// Coefficients of 200 000 bits: some 3 300 primes, drawn as needed.
TEST(Recovery, HugeCoefficients) {
    mpz_class c;
    mpz_ui_pow_ui(c.get_mpz_t(), 3, 126186);  // 200 000 bits
    c += 12345;
    std::vector<Term> terms = {{{3}, c}, {{0}, -c + 1}};
    ASSERT_GE(mpz_sizeinbase(c.get_mpz_t(), 2), 200000u);
    expect_same(terms, recover(terms, problem_of(1, 3, 200001)));
    std::vector<Term> one = {{{2}, -c}};
    expect_same(one, recover(one, problem_of(1, 2)));  // no bound: batches of primes doubling
}

TEST(Recovery, LimitsOnTermsAndWork) {
    std::mt19937_64 rng(5);
    std::vector<Term> terms = random_terms(rng, 50, 2, 20, 10);
    auto failure = [&](const Problem &pr, const Settings &s) {
        try {
            recover(terms, pr, s);
        } catch (const Refusal &r) {
            return "refused: " + std::string(r.what());
        } catch (const Failure &f) {
            return std::string(f.what());
        }
        return std::string("no failure");
    };
    Settings s;
    s.max_terms = 10;
    // No bound known: the values show more terms, and the run stops.
    EXPECT_EQ(failure(problem_of(2, 20), s), "too many terms: the values show more than 10 (--max-terms 10)");
    // A bound known beforehand: refused at once.
    Problem pr = problem_of(2, 20);
    pr.term_bound = 50;
    EXPECT_EQ(failure(pr, s), "refused: too many terms: the polynomial may have up to 50 terms, above --max-terms 10");
    pr.term_bound = 1e9;  // the degree bounds allow only 441 terms
    s.max_terms = 441;
    s.max_work = 1e6;
    const std::string refused = failure(pr, s), lift = "; --max-work ";
    EXPECT_EQ(refused.rfind("refused: out of reach: the polynomial may have up to 441 terms, about ", 0), 0u)
        << refused;
    // The option named lifts the limit.
    ASSERT_NE(refused.find(lift), std::string::npos) << refused;
    s.max_work = std::stod(refused.substr(refused.find(lift) + lift.size()));
    expect_same(terms, recover(terms, pr, s));
    // The work the terms found ask for, checked before the roots.
    pr.term_bound = -1;
    s.max_work = 5e4;
    EXPECT_EQ(failure(pr, s).rfind("out of reach: 50 terms, about ", 0), 0u) << failure(pr, s);
}

TEST(Recovery, ModuloAPrime) {
    std::mt19937_64 rng(11);
    std::vector<Term> terms = random_terms(rng, 60, 3, 5, 100);
    // Smooth p - 1 with room for the Kronecker map: worked in directly; a
    // p - 1 with a large factor, and a prime too small for the map: the
    // integer polynomial reduced.
    for (UINT64 P : {(1ULL << 61) - 1, 1000000007ULL, 101ULL}) {
        SCOPED_TRACE(P);
        const std::vector<Term> want = reduced(terms, P);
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
        recover(terms, problem_of(2, (1LL << 62) - 1));
        FAIL() << "no failure";
    } catch (const Refusal &f) {
        EXPECT_STREQ(f.what(),
                     "degree bound too large for a 63-bit prime: each bound + 1 must stay below 2^62 (variable 0 "
                     "has 4611686018427387903)");
    }
    // One below: a single variable under the Kronecker map, two on the random route.
    std::vector<Term> high = {{{(1LL << 62) - 2}, 3}, {{0}, 1}};
    expect_same(high, recover(high, problem_of(1, (1LL << 62) - 2)));
    expect_same(terms, recover(terms, problem_of(2, (1LL << 62) - 2)));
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
    const UINT64 p0 = draw_prime(rng, 50, used);
    Field F(p0, rng, 1ULL << two_adic(p0 - 1));  // omega: no square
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

TEST(Roots, GraeffeSquaresTheRoots) {
    const UINT64 p = testkit::P63;
    std::mt19937_64 rng(4);
    for (int t : {1, 2, 3, 10, 51, 300})
        for (int steps : {0, 1, 3, 7}) {
            std::vector<UINT64> r(t), s(t);
            for (int i = 0; i < t; ++i) {
                r[i] = rng() % p;
                s[i] = r[i];
                for (int k = 0; k < steps; ++k) s[i] = testkit::ref_mulmod(s[i], s[i], p);
            }
            if (t > 2) s[1] = r[1] = p - r[0];  // two roots with one square
            std::vector<UINT64> L(t + 1), want(t + 1), T(t);
            polLambda64s(r.data(), t, L.data(), T.data(), p);
            if (t > 2 && steps > 0) s[1] = s[0];
            polLambda64s(s.data(), t, want.data(), T.data(), p);
            EXPECT_EQ(graeffe(L, t, steps, p), want) << t << " " << steps;
        }
}

// The random route, where the product of (bound + 1) passes 2^62 or the
// Kronecker map is turned off: the results of the Kronecker map where both
// serve, high degrees in many variables against an expansion made here,
// monomials forced to meet, modulo primes.
namespace {

// A * B - C for polynomials given by their terms, and its expansion.
class ProductBox : public BlackBox {
public:
    ProductBox(int n, std::vector<Term> a, std::vector<Term> b, std::vector<Term> c)
        : a_(n, std::move(a)), b_(n, std::move(b)), c_(n, std::move(c)) {}
    void evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const override {
        std::vector<UINT64> va(count), vb(count), vc(count);
        a_.evaluate(points, count, va.data(), p);
        b_.evaluate(points, count, vb.data(), p);
        c_.evaluate(points, count, vc.data(), p);
        for (int k = 0; k < count; ++k)
            values[k] = testkit::ref_addmod(testkit::ref_mulmod(va[k], vb[k], p), vc[k] ? p - vc[k] : 0, p);
    }

private:
    TermsBox a_, b_, c_;
};

std::vector<Term> expand(const std::vector<Term> &a, const std::vector<Term> &b, const std::vector<Term> &c) {
    std::map<std::vector<long long>, mpz_class> sum;
    for (const Term &x : a)
        for (const Term &y : b) {
            std::vector<long long> e(x.exps.size());
            for (size_t v = 0; v < e.size(); ++v) e[v] = x.exps[v] + y.exps[v];
            sum[e] += x.coeff * y.coeff;
        }
    for (const Term &z : c) sum[z.exps] -= z.coeff;
    std::vector<Term> out;
    for (auto &kv : sum)
        if (kv.second != 0) out.push_back({kv.first, kv.second});
    return out;
}

Settings random_route(uint64_t seed = 1, int threads = 1) {
    Settings s;
    s.kronecker = false;
    s.seed = seed;
    s.threads = threads;
    return s;
}

std::vector<Term> recover_counted(const std::vector<Term> &terms, const Problem &pr, const Settings &s, Phases &times) {
    TermsBox box(pr.nvars, terms);
    return interpolate(box, pr, s, times);
}

}  // namespace

TEST(RandomRoute, AgreesWithTheKroneckerMapWhereBothServe) {
    for (uint64_t seed : {1, 2, 3, 4}) {
        std::mt19937_64 rng(seed);
        const int n = 1 + (int)(rng() % 5), degree = 1 + (int)(rng() % 9);
        double room = std::pow(degree + 1.0, n);
        const int t = 1 + (int)(rng() % (UINT64)std::min(150.0, room));
        std::vector<Term> terms = random_terms(rng, t, n, degree, 1 + (int)(rng() % 150));
        SCOPED_TRACE("seed " + std::to_string(seed));
        Phases kron, rand;
        expect_same(terms, recover_counted(terms, problem_of(n, degree), Settings(), kron));
        expect_same(terms, recover_counted(terms, problem_of(n, degree), random_route(seed, (int)seed % 3 + 1), rand));
        EXPECT_EQ(kron.shifted_values, 0);
        EXPECT_EQ(kron.attempts, 1);
        // One shifted sequence of t values for all the variables (their product fits 2^50).
        EXPECT_EQ(rand.shifted_values, t);
        EXPECT_EQ(rand.attempts, 1);
    }
    // Zero, a constant, no variables, bounds 0.
    for (const std::vector<Term> &terms : {std::vector<Term>{}, std::vector<Term>{{{0, 0}, 5}}}) {
        Phases times;
        expect_same(terms, recover_counted(terms, problem_of(2, 3), random_route(), times));
        EXPECT_EQ(times.shifted_values, (long)terms.size());  // one group of both variables
    }
    std::vector<Term> none = {{{}, -7}};
    expect_same(none, recover(none, problem_of(0, 0), random_route()));
    std::vector<Term> flat = {{{0, 2, 0}, 5}, {{0, 0, 0}, 1}};
    Problem pr = problem_of(3, 0);
    pr.degree[1] = 2;
    expect_same(flat, recover(flat, pr, random_route()));
}

// (A * B - C) in 20 variables, degrees up to 5000: some 50 terms, five
// groups of four variables (5001^4 < 2^50), coefficients over two primes.
TEST(RandomRoute, HighDegreesInManyVariables) {
    std::mt19937_64 rng(20);
    std::vector<Term> a = random_terms(rng, 7, 20, 2500, 30), b = random_terms(rng, 7, 20, 2500, 30),
                      c = random_terms(rng, 3, 20, 5000, 70);
    ProductBox box(20, a, b, c);
    const std::vector<Term> want = expand(a, b, c);
    ASSERT_GE(want.size(), 49u);
    for (int threads : {1, 3}) {
        Phases times;
        Settings s;
        s.threads = threads;
        expect_same(want, interpolate(box, problem_of(20, 5000), s, times));
        EXPECT_EQ(times.shifted_values, 5 * (long)want.size());
    }
}

// Variables 0 and 1 given one exponent at the first attempts: x0 and x1
// meet, which the exponents found show; the next attempt draws others.
TEST(RandomRoute, MonomialsThatMeetAreDrawnAgain) {
    const std::vector<Term> terms = {{{1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{1, 0, 3}, -5}, {{0, 0, 0}, 7}};
    const Problem pr = problem_of(3, 1LL << 30);
    for (UINT64 P : {0ULL, (1ULL << 61) - 1}) {
        SCOPED_TRACE(P);
        Settings s;
        s.modular = P != 0;
        s.modulus = P;
        s.colliding_draws = 2;
        Phases times;
        std::vector<Term> want = terms;
        if (P) want[2].coeff += (unsigned long)P;
        expect_same(want, recover_counted(terms, pr, s, times));
        EXPECT_EQ(times.attempts, 3);
        s.colliding_draws = 3;
        try {
            Phases fresh;
            recover_counted(terms, pr, s, fresh);
            FAIL() << "no failure";
        } catch (const Failure &f) {
            EXPECT_STREQ(f.what(), "the values are not those of a polynomial within the degree bounds, or two of its "
                                   "monomials took one value at the random point (a monomial found does not match its "
                                   "value)");
        }
    }
    // Bounds below the degrees on the random route: found out, never a result.
    EXPECT_THROW(recover(terms, problem_of(3, 2), random_route()), Failure);
}

TEST(RandomRoute, ModuloAPrime) {
    std::mt19937_64 rng(12);
    std::vector<Term> terms = random_terms(rng, 40, 8, 1000, 100);
    std::set<UINT64> used;
    const UINT64 wide = draw_prime(rng, 45, used);
    // Worked in directly: p - 1 smooth, a 2-part of 2^45; through the
    // integers: p - 1 with a large factor, a group too small for the random
    // points (7 * 2^20).
    for (UINT64 P : {(1ULL << 61) - 1, wide, 1000000007ULL, 7340033ULL}) {
        SCOPED_TRACE(P);
        const std::vector<Term> want = reduced(terms, P);
        Settings s;
        s.modular = true;
        s.modulus = P;
        Phases times;
        expect_same(want, recover_counted(terms, problem_of(8, 1000), s, times));
        EXPECT_EQ(times.check_prime == P, P == wide || P == (1ULL << 61) - 1);
        EXPECT_GT(times.shifted_values, 0);
    }
}

// Probes drawn in place through the hook, every range recorded, and the
// guess of the first further prime's sequence kept.
class RecordingProbes : public Probes {
public:
    struct Range {
        UINT64 p;
        std::vector<UINT64> alpha, shift;
        long from, to;
    };
    void draw(const BlackBox &f, UINT64 p, const std::vector<UINT64> &alpha, const UINT64 *shift, long from, long to,
              UINT64 *out, int threads, const Settings &s) override {
        std::lock_guard<std::mutex> lock(m_);
        ranges.push_back({p, alpha, shift ? std::vector<UINT64>(shift, shift + alpha.size()) : std::vector<UINT64>(),
                          from, to});
        probe_range(f, p, alpha.data(), shift, alpha.size(), from, to, out, threads, s);
    }
    void ahead(std::function<ProbeSequence(long)> f) override { further = std::move(f); }
    void batch(const std::vector<ProbeSequence> &next, long terms) override {
        for (const ProbeSequence &q : next) batches.push_back({q, terms});
    }
    std::vector<Range> ranges;
    std::vector<std::pair<ProbeSequence, long>> batches;  // every sequence a batch named, and its length
    std::function<ProbeSequence(long)> further;

private:
    std::mutex m_;
};

// Through the hook the result is the same, and the guess names the
// sequence the recovery draws at its first further prime: [0, t) at that
// prime and point, under the Kronecker map and on the random route, with
// or without a coefficient bound, on one thread or several.
TEST(Probes, HookGivesTheSameResultAndTheGuessIsTheFirstFurtherPrime) {
    std::mt19937_64 rng(77);
    for (int trial = 0; trial < 8; ++trial) {
        const bool kronecker = trial % 2 == 0, bounded = trial % 4 >= 2;
        const int n = 1 + (int)(rng() % 4), t = 1 + (int)(rng() % (n == 1 ? 8 : 40));
        const std::vector<Term> terms = random_terms(rng, t, n, 7, 90);
        Settings s;
        s.kronecker = kronecker;
        s.seed = rng();
        s.threads = 1 + trial % 3;
        const Problem pr = problem_of(n, 7, bounded ? 90 : -1);
        const std::vector<Term> want = recover(terms, pr, s);
        RecordingProbes probes;
        s.probes = &probes;
        expect_same(want, recover(terms, pr, s));
        ASSERT_TRUE(probes.further) << "trial " << trial;
        auto drawn = [&](const ProbeSequence &q, long terms) {
            const auto hit = std::find_if(probes.ranges.begin(), probes.ranges.end(), [&](const RecordingProbes::Range &r) {
                return r.p == q.p && r.alpha == q.alpha && r.shift.empty();
            });
            return hit != probes.ranges.end() && hit->from == 0 && hit->to == terms;
        };
        EXPECT_TRUE(drawn(probes.further((long)want.size()), (long)want.size())) << "trial " << trial;
        // Every further prime is named by its batch beforehand (two per batch
        // or more with the bound), and drawn as named.
        ASSERT_FALSE(probes.batches.empty()) << "trial " << trial;
        if (bounded) EXPECT_GE(probes.batches.size(), 2u);
        for (const auto &b : probes.batches) EXPECT_TRUE(drawn(b.first, b.second)) << "trial " << trial;
        // The first prime's sequence is drawn in growing batches, each from where the last ended.
        EXPECT_EQ(probes.ranges[0].from, 0);
        for (size_t k = 1; k < probes.ranges.size() && probes.ranges[k].p == probes.ranges[0].p &&
                           probes.ranges[k].alpha == probes.ranges[0].alpha && probes.ranges[k].shift.empty();
             ++k)
            EXPECT_EQ(probes.ranges[k].from, probes.ranges[k - 1].to);
    }
}
