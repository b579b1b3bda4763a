// libsparseinterp through its C interface, as a user links it: the tool's
// expressions recovered by the engine and by sparse-interp alike, a compiled
// plug-in, rational coefficients, black boxes that fail, cancellation, and
// the statuses of bad input.
#include <dlfcn.h>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../tools/run_program.h"
#include "expr.h"
#include "sparseinterp.h"

namespace {

using Job = std::unique_ptr<SPARSEINTERP, void (*)(SPARSEINTERP *)>;

Job new_job(std::vector<long long> degree) {
    return Job(sparseinterp_new((int)degree.size(), degree.data()), sparseinterp_free);
}

// The job's result in the tool's syntax, over the variables x1 .. xn.
std::string result(const SPARSEINTERP *job, int nvars, std::vector<std::string> names = {}) {
    if (names.empty())
        for (int v = 0; v < nvars; ++v) names.push_back("x" + std::to_string(v + 1));
    std::vector<sparse_interp::Term> terms;
    for (long k = 0; k < sparseinterp_terms(job); ++k) {
        const long long *e = sparseinterp_exponents(job, k);
        terms.push_back({std::vector<long long>(e, e + nvars), sparseinterp_coefficient(job, k)});
    }
    return sparse_interp::format_polynomial(terms, names);
}

// A polynomial with rational coefficients given by its terms, evaluated
// plainly modulo p; fails (with a message) on call `fail_at` (0: never),
// and cancels `cancel` on call `cancel_at`.
struct RationalBox {
    struct T {
        std::vector<long long> exps;
        mpz_class num, den;
    };
    std::vector<T> terms;
    int nvars;
    long fail_at = 0, cancel_at = 0;
    const char *message = nullptr;
    SPARSEINTERP *cancel = nullptr;
    std::atomic<long> calls{0};

    static int call(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
        RationalBox &b = *static_cast<RationalBox *>(ctx);
        const long n = ++b.calls;
        if (n == b.fail_at) {
            if (b.message) sparseinterp_box_error(b.message);
            return -1;
        }
        if (n == b.cancel_at) sparseinterp_cancel(b.cancel);
        mpz_class P = (unsigned long)p;
        std::vector<uint64_t> c;
        for (const T &t : b.terms) {
            mpz_class inv;
            mpz_invert(inv.get_mpz_t(), t.den.get_mpz_t(), P.get_mpz_t());
            mpz_class r = t.num * inv;
            c.push_back(mpz_fdiv_ui(r.get_mpz_t(), p));
        }
        for (long k = 0; k < count; ++k) {
            unsigned __int128 sum = 0;
            for (size_t j = 0; j < b.terms.size(); ++j) {
                unsigned __int128 v = c[j];
                for (int i = 0; i < b.nvars; ++i)
                    for (long long e = 0; e < b.terms[j].exps[i]; ++e) v = v * points[k * b.nvars + i] % p;
                sum = (sum + v) % p;
            }
            values[k] = (uint64_t)sum;
        }
        return 0;
    }
};

}  // namespace

// The tool's expressions (its own black box, through the C interface) and
// sparse-interp on the same text: the same polynomial, the expected one.
TEST(Engine, ExpressionsThroughTheInterfaceAndTheProgram) {
    struct Case {
        const char *text;
        uint64_t modulus;
        const char *want;
    };
    const std::vector<Case> cases = {
        {"x + 1", 0, "x + 1"},
        {"7", 0, "7"},
        {"x - x", 0, "0"},
        {"(x+1)^3", 0, "x^3 + 3*x^2 + 3*x + 1"},
        {"(2*a - b)^3", 0, "8*a^3 - 12*a^2*b + 6*a*b^2 - b^3"},
        {"(18446744073709551617*x - 1)^3", 0,
         "6277101735386680764856636523970481806547819498980467802113*x^3 - "
         "1020847100762815390500804286737561944067*x^2 + 55340232221128654851*x - 1"},
        {"x10 + x2*x11 + x1 + x2", 0, "x2*x11 + x1 + x2 + x10"},
        {"x^100000000000 - 2*x^99999999999*y + 1", 0, "x^100000000000 - 2*x^99999999999*y + 1"},
        {"(x+1)^3 - 4*x - 2305843009213693951*y", 2305843009213693951ULL, "x^3 + 3*x^2 + 2305843009213693950*x + 1"},
        {"(x+1)^5 + y", 5, "x^5 + y + 1"},
        {"(x + 2*y - 1)^5 - x*y", 0, ""},  // compared between the two only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        sparse_interp::Expression e;
        sparse_interp::read_expression(c.text, e);
        Job job = new_job(e.degree);
        ASSERT_TRUE(job);
        sparseinterp_set_coeff_bits(job.get(), e.log2_coeff);
        sparseinterp_set_term_bound(job.get(), e.terms);
        ASSERT_EQ(sparseinterp_set_modulus(job.get(), c.modulus), SPARSEINTERP_OK);
        sparse_interp::Eval64sBox box(e);
        ASSERT_EQ(sparseinterp_run(job.get(), sparse_interp::Eval64sBox::call, &box), SPARSEINTERP_OK)
            << sparseinterp_error(job.get());
        const std::string got = result(job.get(), (int)e.names.size(), e.names);
        if (*c.want) EXPECT_EQ(got, c.want);
        std::vector<std::string> args{"--quiet", c.text};
        if (c.modulus) args.insert(args.begin(), {"--mod", std::to_string(c.modulus)});
        Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, got + "\n");
        EXPECT_EQ(sparseinterp_count(job.get(), SPARSEINTERP_TERMS), (uint64_t)sparseinterp_terms(job.get()));
        EXPECT_GE(sparseinterp_count(job.get(), SPARSEINTERP_CHECK_POINTS), 3u);
        EXPECT_STREQ(sparseinterp_progress(job.get(), nullptr, nullptr), "done");
    }
}

// Rational coefficients: small ones, ones whose numerator and denominator
// each need several primes, on several threads; without the setting, a
// failure that names it, never an integer polynomial.
TEST(Engine, RationalCoefficients) {
    const mpz_class big_num("1234567890123456789012345678901234567890123456789012345678901"),  // ~2^200
        big_den("98765432109876543210987654321098765432109876543210987654323");           // ~2^196
    ASSERT_EQ(gcd(big_num, big_den), 1);
    struct Case {
        std::vector<RationalBox::T> terms;
        const char *want;
    };
    const std::vector<Case> cases = {
        {{{{1, 0}, 1, 3}, {{0, 1}, -1, 7}}, "1/3*x1 - 1/7*x2"},
        {{{{2, 1}, 5, 1}, {{0, 0}, -22, 6}}, "5*x1^2*x2 - 11/3"},
        {{{{1, 1}, big_num, big_den}, {{0, 0}, 1, 2}},
         "1234567890123456789012345678901234567890123456789012345678901/"
         "98765432109876543210987654321098765432109876543210987654323*x1*x2 + 1/2"},
        {{{{3, 0}, -big_den, 1}, {{0, 2}, 1, big_num}}, nullptr},
    };
    for (const Case &c : cases) {
        for (int threads : {1, 3}) {
            RationalBox box;
            box.terms = c.terms;
            box.nvars = 2;
            Job job = new_job({3, 3});
            sparseinterp_set_threads(job.get(), threads);
            sparseinterp_set_rational(job.get(), 1);
            ASSERT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_OK) << sparseinterp_error(job.get());
            if (c.want) EXPECT_EQ(result(job.get(), 2), c.want);
            else EXPECT_EQ(result(job.get(), 2), "-" + big_den.get_str() + "*x1^3 + 1/" + big_num.get_str() + "*x2^2");
            // The same job over the integers: refused with the setting named.
            sparseinterp_set_rational(job.get(), 0);
            EXPECT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_FAILED);
            EXPECT_NE(std::string(sparseinterp_error(job.get())).find("--rational"), std::string::npos)
                << sparseinterp_error(job.get());
            EXPECT_EQ(sparseinterp_terms(job.get()), 0);
        }
    }
    // Random rational polynomials against their terms: fractions of up to
    // 150-bit numerators and denominators, reduced here by GMP.
    gmp_randclass grand(gmp_randinit_default);
    grand.seed(18);
    std::mt19937_64 rng(18);
    for (int round = 0; round < 6; ++round) {
        RationalBox box;
        box.nvars = 3;
        std::set<std::vector<long long>> seen;
        std::vector<std::pair<std::vector<long long>, mpq_class>> want;
        const int t = 1 + (int)(rng() % 20);
        while ((int)box.terms.size() < t) {
            std::vector<long long> e{(long long)(rng() % 6), (long long)(rng() % 6), (long long)(rng() % 6)};
            if (!seen.insert(e).second) continue;
            mpz_class n, d;
            do n = grand.get_z_bits(1 + rng() % 150);
            while (n == 0);
            do d = grand.get_z_bits(1 + rng() % 150);
            while (d == 0);
            if (rng() & 1) n = -n;
            box.terms.push_back({e, n, d});
            mpq_class q(n, d);
            q.canonicalize();
            want.push_back({e, q});
        }
        Job job = new_job({5, 5, 5});
        sparseinterp_set_rational(job.get(), 1);
        sparseinterp_set_seed(job.get(), (uint64_t)round);
        ASSERT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_OK) << sparseinterp_error(job.get());
        std::vector<sparse_interp::Term> terms;
        for (auto &w : want) terms.push_back({w.first, w.second.get_str()});
        EXPECT_EQ(result(job.get(), 3), sparse_interp::format_polynomial(terms, {"x1", "x2", "x3"}));
    }
    // An integer polynomial with the setting: integers, as without it.
    RationalBox box;
    box.terms = {{{1, 0}, big_num, 1}, {{0, 0}, -3, 1}};
    box.nvars = 2;
    Job job = new_job({1, 1});
    sparseinterp_set_rational(job.get(), 1);
    ASSERT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_OK);
    EXPECT_EQ(result(job.get(), 2), big_num.get_str() + "*x1 - 3");
    // Modulo a prime, a rational polynomial is a polynomial like another,
    // worked in directly (2^61 - 1) or through the rationals (p - 1 not smooth).
    box.terms = {{{1, 0}, 1, 3}, {{0, 1}, 2, 1}};
    for (uint64_t p : {2305843009213693951ULL, 1000000007ULL}) {
        Job mod = new_job({1, 1});
        sparseinterp_set_modulus(mod.get(), p);
        ASSERT_EQ(sparseinterp_run(mod.get(), RationalBox::call, &box), SPARSEINTERP_OK) << sparseinterp_error(mod.get());
        EXPECT_EQ(result(mod.get(), 2), std::to_string(p % 3 == 2 ? (p + 1) / 3 : (2 * p + 1) / 3) + "*x1 + 2*x2");
    }
}

// A black box that fails stops the run with its own message, on its first
// batch and on a later one (here at a further prime, and at the check).
TEST(Engine, BlackBoxFailures) {
    for (long at : {1L, 2L, 3L}) {
        for (const char *message : {"no such point", (const char *)nullptr}) {
            SCOPED_TRACE(at);
            RationalBox box;
            box.terms = {{{1, 0}, 12345, 1}, {{0, 1}, 1, 1}};
            box.nvars = 2;
            box.fail_at = at;
            box.message = message;
            Job job = new_job({2, 2});
            EXPECT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_CALLBACK);
            EXPECT_STREQ(sparseinterp_error(job.get()), message ? message : "the black box failed (returned -1)");
            EXPECT_EQ(sparseinterp_terms(job.get()), 0);
            EXPECT_EQ(box.calls, at);  // nothing called after the failure
        }
    }
}

// Cancelled from inside the black box, or before the run; the job runs
// again normally afterwards.
TEST(Engine, Cancellation) {
    RationalBox box;
    box.terms = {{{1, 0}, 2, 1}, {{0, 1}, 1, 1}};
    box.nvars = 2;
    Job job = new_job({2, 2});
    box.cancel = job.get();
    box.cancel_at = 1;
    EXPECT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_CANCELLED);
    EXPECT_STREQ(sparseinterp_error(job.get()), "cancelled");
    box.cancel_at = 0;
    ASSERT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_OK);
    EXPECT_EQ(result(job.get(), 2), "2*x1 + x2");
    sparseinterp_cancel(job.get());
    const long before = box.calls;
    EXPECT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_CANCELLED);
    EXPECT_EQ(box.calls, before);
    // From another thread during a run, which polls the progress meanwhile.
    struct Slow {
        std::atomic<bool> started{false};
        static int call(void *ctx, const uint64_t *, long count, uint64_t *values, uint64_t) {
            static_cast<Slow *>(ctx)->started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (long k = 0; k < count; ++k) values[k] = (uint64_t)k;  // no polynomial: never settles
            return 0;
        }
    } slow;
    Job busy = new_job({1000000, 1000000});
    int status = -1;
    std::thread runner([&] { status = sparseinterp_run(busy.get(), Slow::call, &slow); });
    while (!slow.started) std::this_thread::yield();
    long done = -1, total = -1;
    EXPECT_STREQ(sparseinterp_progress(busy.get(), &done, &total), "evaluation");
    sparseinterp_cancel(busy.get());
    runner.join();
    EXPECT_EQ(status, SPARSEINTERP_CANCELLED);
}

// Where the Kronecker map fits it is kept: the values drawn, the primes and
// the check prime as before the random route came (94 values for this one);
// beyond it, 100 and 5000 variables through the interface.
TEST(Engine, ManyVariables) {
    {
        sparse_interp::Expression e;
        sparse_interp::read_expression("(x + 2*y - 1)^5 - x*y + 3*z^7", e);
        Job job = new_job(e.degree);
        sparseinterp_set_coeff_bits(job.get(), e.log2_coeff);
        sparseinterp_set_term_bound(job.get(), e.terms);
        sparse_interp::Eval64sBox box(e);
        ASSERT_EQ(sparseinterp_run(job.get(), sparse_interp::Eval64sBox::call, &box), SPARSEINTERP_OK);
        EXPECT_EQ(sparseinterp_count(job.get(), SPARSEINTERP_VALUES), 94u);
        EXPECT_EQ(sparseinterp_count(job.get(), SPARSEINTERP_SHIFTED_VALUES), 0u);
        EXPECT_EQ(sparseinterp_count(job.get(), SPARSEINTERP_PRIMES), 2u);
        EXPECT_EQ(sparseinterp_count(job.get(), SPARSEINTERP_ATTEMPTS), 1u);
        EXPECT_EQ(sparseinterp_count(job.get(), SPARSEINTERP_CHECK_PRIME), 6647809333208241109u);
    }
    std::mt19937_64 rng(100);
    for (int n : {100, 5000}) {
        SCOPED_TRACE(n);
        RationalBox box;
        box.nvars = n;
        std::set<std::vector<long long>> seen;
        std::vector<sparse_interp::Term> want;
        while (box.terms.size() < (n == 100 ? 30u : 3u)) {
            std::vector<long long> e(n);
            for (int k = 0; k < 4; ++k) e[rng() % n] = (long long)(rng() % 4);
            if (!seen.insert(e).second) continue;
            const long c = (long)(rng() % 2001) - 1000;
            if (c == 0) continue;
            box.terms.push_back({e, c, 1});
            want.push_back({e, std::to_string(c)});
        }
        std::vector<std::string> names;
        for (int v = 0; v < n; ++v) names.push_back("x" + std::to_string(v + 1));
        Job job = new_job(std::vector<long long>(n, 3));
        ASSERT_TRUE(job);
        sparseinterp_set_threads(job.get(), 2);
        ASSERT_EQ(sparseinterp_run(job.get(), RationalBox::call, &box), SPARSEINTERP_OK) << sparseinterp_error(job.get());
        EXPECT_EQ(result(job.get(), n), sparse_interp::format_polynomial(want, names));
        EXPECT_GT(sparseinterp_count(job.get(), SPARSEINTERP_SHIFTED_VALUES), 0u);
    }
}

// Bad input and settings: refused, with a message; values that are no
// polynomial within the bounds: failed.
TEST(Engine, BadInputAndFailures) {
    RationalBox box;
    box.terms = {{{5, 0}, 1, 1}};
    box.nvars = 2;
    Job low = new_job({3, 3});  // x1^5 beyond the bound 3
    EXPECT_EQ(sparseinterp_run(low.get(), RationalBox::call, &box), SPARSEINTERP_FAILED);
    EXPECT_NE(std::string(sparseinterp_error(low.get())), "");
    Job huge = new_job({(1LL << 62) - 1, 1});
    EXPECT_EQ(sparseinterp_run(huge.get(), RationalBox::call, &box), SPARSEINTERP_REFUSED);
    EXPECT_NE(std::string(sparseinterp_error(huge.get())).find("degree bound"), std::string::npos);
    Job negative = new_job({2, -1});
    EXPECT_EQ(sparseinterp_run(negative.get(), RationalBox::call, &box), SPARSEINTERP_REFUSED);
    Job count = Job(sparseinterp_new(-1, nullptr), sparseinterp_free);
    EXPECT_EQ(sparseinterp_run(count.get(), RationalBox::call, &box), SPARSEINTERP_REFUSED);
    EXPECT_STREQ(sparseinterp_error(count.get()), "the number of variables must be >= 0, not -1");
    Job none = new_job({2, 2});
    EXPECT_EQ(sparseinterp_run(none.get(), nullptr, nullptr), SPARSEINTERP_REFUSED);
    EXPECT_EQ(sparseinterp_set_modulus(none.get(), 1000000008), SPARSEINTERP_REFUSED);
    EXPECT_EQ(sparseinterp_set_modulus(none.get(), 1ULL << 63), SPARSEINTERP_REFUSED);
    EXPECT_EQ(sparseinterp_set_threads(none.get(), 0), SPARSEINTERP_REFUSED);
    EXPECT_EQ(sparseinterp_set_max_terms(none.get(), 0), SPARSEINTERP_REFUSED);
    EXPECT_EQ(sparseinterp_set_max_work(none.get(), 0.5), SPARSEINTERP_REFUSED);
    EXPECT_NE(std::string(sparseinterp_error(none.get())), "");
    EXPECT_EQ(sparseinterp_set_threads(none.get(), 2), SPARSEINTERP_OK);
    EXPECT_STREQ(sparseinterp_error(none.get()), "");
    EXPECT_EQ(sparseinterp_exponents(none.get(), 0), nullptr);
    EXPECT_EQ(sparseinterp_coefficient(none.get(), -1), nullptr);
    // A term bound beyond the limit: refused before any value.
    Job limited = new_job({9, 9});
    sparseinterp_set_term_bound(limited.get(), 100);
    sparseinterp_set_max_terms(limited.get(), 10);
    const long before = box.calls;
    EXPECT_EQ(sparseinterp_run(limited.get(), RationalBox::call, &box), SPARSEINTERP_REFUSED);
    EXPECT_EQ(box.calls, before);
}

#ifdef SPARSE_INTERP_PLUGIN
// The example's compiled determinant (4 x 4 in 4 variables without
// SPARSE_INTERP_DET): loaded here and run through the interface, and through
// sparse-interp --black-box, against the tool's own --det 4,4,1 (which the
// tool's tests check against the expansion by permutations).
TEST(Engine, CompiledBlackBox) {
    void *handle = dlopen(SPARSE_INTERP_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto box = reinterpret_cast<SPARSEINTERP_BOX>(dlsym(handle, "black_box"));
    ASSERT_TRUE(box);
    Job job = new_job({4, 4, 4, 4});
    sparseinterp_set_threads(job.get(), 2);
    ASSERT_EQ(sparseinterp_run(job.get(), box, nullptr), SPARSEINTERP_OK) << sparseinterp_error(job.get());
    const std::string got = result(job.get(), 4);
    dlclose(handle);
    Outcome want = run({"--quiet", "--det", "4,4,1"});
    ASSERT_EQ(want.status, 0) << want.err;
    EXPECT_EQ(got + "\n", want.out);
    EXPECT_GT(sparseinterp_terms(job.get()), 20);
    Outcome tool = run({"--black-box", SPARSE_INTERP_PLUGIN, "--vars", "4", "--degree", "4"});
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.out, want.out);
    EXPECT_NE(tool.err.find("checked: the result agrees with the black box"), std::string::npos) << tool.err;
    Outcome named = run({"--quiet", "--black-box", std::string(SPARSE_INTERP_PLUGIN) + ":black_box", "--vars", "4",
                         "--degrees", "4,4,4,4", "--threads", "3"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, want.out);
}

// A plug-in that cannot be used: status 2 and a message, never a result.
TEST(Engine, CompiledBlackBoxRefused) {
    const std::string so = SPARSE_INTERP_PLUGIN;
    expect_refused({
        {{"--black-box", "/nonexistent/box.so", "--vars", "2", "--degree", "3"}, "cannot load the black box"},
        {{"--black-box", so + ":no_such_box", "--vars", "4", "--degree", "4"}, "no function 'no_such_box'"},
        {{"--black-box", so, "--degree", "4"}, "--black-box needs --vars"},
        {{"--black-box", so, "--vars", "4"}, "needs its degree bounds"},
        {{"--black-box", so, "--vars", "4", "--degrees", "4,4"}, "--degrees gives 2 bounds for 4 variables"},
        {{"--black-box", so, "x + 1", "--vars", "4", "--degree", "4"}, "give exactly one of"},
        {{"--vars", "2", "x + 1"}, "--vars and --degrees go with --black-box"},
        {{"--black-box", so, "--vars", "4", "--degree", "4611686018427387903"}, "degree bound too large"},
    });
    // Bounds too small for the determinant: the check (or the support) fails.
    Outcome small = run({"--black-box", so, "--vars", "4", "--degree", "1"});
    EXPECT_EQ(small.status, 1);
    EXPECT_EQ(small.out, "");
}
#endif

// sparse-interp on compiled boxes of the tests: rational coefficients with
// --rational and an error without; a box's own failure message.
TEST(Engine, ProgramOnRationalAndFailingBoxes) {
    const std::string so = SPARSE_INTERP_TEST_BOXES;
    Outcome with = run({"--black-box", so, "--vars", "2", "--degree", "1", "--rational"});
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, "1/3*x1 - 1/7*x2\n");
    EXPECT_NE(with.err.find("checked: the result agrees with the black box at "), std::string::npos) << with.err;
    Outcome without = run({"--black-box", so, "--vars", "2", "--degrees", "1,1"});
    EXPECT_EQ(without.status, 1);
    EXPECT_EQ(without.out, "");
    EXPECT_NE(without.err.find("rational, not integers (such as "), std::string::npos) << without.err;
    EXPECT_NE(without.err.find("--rational"), std::string::npos) << without.err;
    Outcome failing = run({"--black-box", so + ":failing_box", "--vars", "3", "--degree", "2"});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.out, "");
    EXPECT_EQ(failing.err, "sparse-interp: the device is not ready\n");
    // --rational changes nothing for an integer polynomial.
    Outcome integer = run({"--quiet", "--rational", "(x - 2*y)^2"});
    EXPECT_EQ(integer.status, 0) << integer.err;
    EXPECT_EQ(integer.out, "x^2 - 4*x*y + 4*y^2\n");
}
