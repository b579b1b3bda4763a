// Sums in one main variable: term counts, grouped supports, dense values,
// and every failure with its line and outcome in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guard_words.h"
#include "host.h"
#include "testkit.h"

namespace {

using testkit::kGuardMarker;
using testkit::P101;
using testkit::P63;

DAG as_dag(UINT64 w) { return (DAG)(uintptr_t)w; }

class SumVar : public ::testing::Test {
protected:
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y"), z = h.var("z");
    DAG X = h.list({y}), alpha = h.list({2});
    DAG f = h.parse_sum("3*x^2*y + 5*x*y^2 + x + 7");
};

TEST_F(SumVar, WorkedExample) {
    for (UINT64 p : {P101, P63}) {
        int C[3];
        ASSERT_EQ(gettermsSUM64s(f, C, 2, x), 1);
        EXPECT_EQ(std::vector<int>(C, C + 3), (std::vector<int>{1, 2, 1}));
        UINT64 A[4], M[4];
        ASSERT_EQ(getSUMsupport64s(f, X, alpha, x, 2, C, A, M, p), 1);
        EXPECT_EQ(std::vector<UINT64>(A, A + 4), (std::vector<UINT64>{7, 5, 1, 3}));
        EXPECT_EQ(std::vector<UINT64>(M, M + 4), (std::vector<UINT64>{1, 4, 1, 2}));
        EXPECT_EQ(std::vector<int>(C, C + 3), (std::vector<int>{1, 2, 1}));
        UINT64 F[3];
        ASSERT_EQ(evalSUM64s(f, X, alpha, x, 2, F, p), 2);
        EXPECT_EQ(std::vector<UINT64>(F, F + 3), (std::vector<UINT64>{7, 21, 6}));
    }
}

TEST_F(SumVar, EdgeValues) {
    const UINT64 p = P101;
    UINT64 F[4], A[4], M[4];
    int C[4];
    // The integer term -1: p - 1 in F[0] and, reduced, in A.
    DAG g = h.parse_sum("-1 + x");
    ASSERT_EQ(evalSUM64s(g, X, alpha, x, 1, F, p), 1);
    EXPECT_EQ(F[0], p - 1);
    ASSERT_EQ(getSUMsupport64s(g, X, alpha, x, 1, C, A, M, p), 1);
    EXPECT_EQ(A[0], p - 1);
    // Terms that cancel at the point: -1 and F all zero.
    DAG c = h.parse_sum("x*y - x*z");
    ASSERT_EQ(evalSUM64s(c, h.list({y, z}), h.list({5, 5}), x, 2, F, p), -1);
    EXPECT_EQ(F[0] | F[1] | F[2], 0u);
    // x also listed in X is still the main variable.
    ASSERT_EQ(evalSUM64s(f, h.list({x, y}), h.list({9, 2}), x, 2, F, p), 2);
    EXPECT_EQ(std::vector<UINT64>(F, F + 3), (std::vector<UINT64>{7, 21, 6}));
    // An empty SUM: C zero, nothing stored, 1; evalSUM64s returns -1.
    DAG e = h.sum({});
    A[0] = kGuardMarker;
    ASSERT_EQ(getSUMsupport64s(e, X, alpha, x, 2, C, A, M, p), 1);
    EXPECT_EQ(C[0] | C[1] | C[2], 0);
    EXPECT_EQ(A[0], kGuardMarker);
    EXPECT_EQ(evalSUM64s(e, X, alpha, x, 2, F, p), -1);
    // An integer term paired with a node as coefficient: evalSUM64s does not
    // look at it.
    DAG n = h.sum({{7, h.var("w")}, {x, 1}});
    ASSERT_EQ(evalSUM64s(n, X, alpha, x, 1, F, p), 1);
    EXPECT_EQ(F[0], 7u);
    // Negative exponents of other variables: inverse powers.
    DAG inv = h.parse_sum("4*x*y^-2 + y^-1");
    ASSERT_EQ(evalSUM64s(inv, X, alpha, x, 1, F, p), 1);
    EXPECT_EQ(F[0], testkit::ref_inverse(2, p));
    EXPECT_EQ(F[1], 1u);  // 4 / 2^2
    ASSERT_EQ(getSUMsupport64s(inv, X, alpha, x, 1, C, A, M, p), 1);
    EXPECT_EQ(M[0], testkit::ref_inverse(2, p));
    EXPECT_EQ(M[1], testkit::ref_inverse(4, p));
    // Full 62-bit exponents: y^(2^32) is not y^0.
    DAG big = h.prod({{y, 1LL << 32}});
    DAG s = h.sum({{big, 1}});
    ASSERT_EQ(evalSUM64s(s, X, alpha, x, 0, F, p), 0);
    EXPECT_EQ(F[0], powmodP64s(2, 1LL << 32, p, recip1(p)));
    // X longer than 63 variables: later ones are powered directly.
    std::vector<std::string> many;
    std::vector<host::Word> mvals;
    for (int i = 0; i < 70; ++i) {
        many.push_back("v" + std::to_string(i));
        mvals.push_back(host::Word(i + 2));
    }
    DAG far = h.parse_sum("x*v69^3*v1^2 + v68^-1");
    ASSERT_EQ(evalSUM64s(far, h.vars(many), h.list(mvals), x, 1, F, p), 1);
    EXPECT_EQ(F[1], (UINT64)(71 * 71 * 71 * 9 % 101));
    EXPECT_EQ(F[0], testkit::ref_inverse(70, p));
    // x named twice in one PROD: its degree is the sum of the exponents.
    DAG twice = h.sum({{h.prod({{x, 1}, {y, 1}, {x, 2}}), 1}});
    ASSERT_EQ(gettermsSUM64s(twice, C, 3, x), 1);
    EXPECT_EQ(std::vector<int>(C, C + 4), (std::vector<int>{0, 0, 0, 1}));
    ASSERT_EQ(getSUMsupport64s(twice, X, alpha, x, 3, C, A, M, p), 1);
    EXPECT_EQ(M[0], 2u);
    ASSERT_EQ(evalSUM64s(twice, X, alpha, x, 3, F, p), 3);
    EXPECT_EQ(F[3], 2u);
}

// gettermsSUM64s: the returned codes, the line before each, and the counts
// gathered up to the failure.
TEST_F(SumVar, TermCountCodes) {
    struct Case {
        DAG f;
        int d;
        int code;
        const char *line;
    };
    DAG bigexp = h.prod({{x, h.bigint("100000000000000000000")}});
    const Case cases[] = {
        {h.parse_sum("7 + x^3*y"), 2, -3, "degree too big\n"},
        {h.parse_sum("7 + x*y^-1 + x^-1"), 2, -3, "negative degree\n"},
        {h.parse_sum("7 + x*x^2"), 2, -3, "degree too big\n"},  // x^3
        {h.sum({{7, 1}, {bigexp, 1}}), 2, -2, "exponent must be immediate\n"},
        {h.sum({{7, 1}, {h.poly({x}, {{{1}, 1}}), 1}}), 2, -1, "bad term in SUM: id=17 \n"},
        {h.sum({{7, 1}, {h.bigint("5"), 1}}), 2, -1, "bad term in SUM: id=2 \n"},
        {h.parse_sum("7 + x"), 0, -1, ""},
        {h.sum({{7, 1}, {h.prod({{x, 1}, {h.parse_sum("y + 1"), 1}}), 1}}), 2, -4, ""},
        {h.sum({{7, 1}, {h.prod({{x, 1}, {3, 1}}), 1}}), 2, -4, ""},  // an immediate base, never read
        {h.parse_sum("7"), -1, -3, "degree too big\n"},                // no entry for degree 0
    };
    for (const Case &c : cases) {
        int C[3] = {9, 9, 9};
        int r = 0;
        const std::string out = testkit::capture_stdout([&] { r = gettermsSUM64s(c.f, C, c.d, x); });
        EXPECT_EQ(r, c.code) << c.line;
        EXPECT_EQ(out, c.line);
        if (c.d >= 0) EXPECT_EQ(C[0], 1) << c.line;  // the 7 before the failing term
        else EXPECT_EQ(C[0], 9);                       // nothing written
    }
    // A term counted at its factor x stays counted when a later base fails;
    // x named again moves it.
    int C[3];
    EXPECT_EQ(gettermsSUM64s(h.sum({{h.prod({{x, 2}, {h.parse_sum("y + 1"), 1}}), 1}}), C, 2, x), -4);
    EXPECT_EQ(std::vector<int>(C, C + 3), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(gettermsSUM64s(h.sum({{h.prod({{x, 2}, {y, 1}, {x, -1}}), 1}}), C, 2, x), 1);
    EXPECT_EQ(std::vector<int>(C, C + 3), (std::vector<int>{0, 1, 0}));
    auto r = testkit::run_in_child([&] {
        int C[3];
        gettermsSUM64s(h.list({}), C, 2, x);
    });
    testkit::expect_fatal(r, "gettermsSUM: input not a SUM\n");
    r = testkit::run_in_child([&] {
        int C[3];
        gettermsSUM64s(as_dag(host::imm(5)), C, 2, x);
    });
    testkit::expect_fatal(r, "gettermsSUM: input not a SUM\n");
}

// The argument checks: getSUMsupport64s returns -1, evalSUM64s ends with 1,
// after the same line.
TEST_F(SumVar, ArgumentChecks) {
    const UINT64 p = P101;
    DAG notlist = h.seq({y});
    struct Case {
        DAG f, X, alpha, x;
        const char *line;
    };
    const Case cases[] = {
        {h.list({}), notlist, notlist, f, "f must be a sum\n"},
        {as_dag(host::imm(3)), X, alpha, x, "f must be a sum\n"},
        {f, notlist, notlist, f, "X must be a list\n"},
        {f, h.node(LIST, {5}), alpha, x, "X must be a list\n"},  // its SEQ word an immediate
        {f, X, notlist, f, "alpha must be a list\n"},
        {f, X, alpha, f, "x must be a name\n"},
        {f, X, alpha, as_dag(host::imm(1)), "x must be a name\n"},
        {f, X, h.list({2, 3}), x, ""},
        // The list checks come before the values are looked at.
        {f, h.list({y, z}), h.list({2, h.var("w")}), as_dag(host::imm(1)), "x must be a name\n"},
    };
    for (const Case &c : cases) {
        int C[3];
        UINT64 A[8], M[8], F[3];
        int r = 0;
        const std::string out =
            testkit::capture_stdout([&] { r = getSUMsupport64s(c.f, c.X, c.alpha, c.x, 2, C, A, M, p); });
        EXPECT_EQ(r, -1) << c.line;
        EXPECT_EQ(out, c.line);
        auto e = testkit::run_in_child([&] { evalSUM64s(c.f, c.X, c.alpha, c.x, 2, F, p); });
        testkit::expect_fatal(e, c.line);
    }
    // An ALTNAME main variable is a name.
    UINT64 F[3];
    DAG ax = h.altname("x");
    EXPECT_EQ(evalSUM64s(h.sum({{ax, 4}}), X, alpha, ax, 1, F, p), 1);
}

// The fatal lines of the second pass, for both functions where both have
// them, in the order the terms are met.
TEST_F(SumVar, FatalLines) {
    const UINT64 p = P101;
    enum Which { Both, SupportOnly, EvalOnly };
    struct Case {
        DAG f, X, alpha;
        int d;
        Which which;
        const char *line;
    };
    DAG w = h.var("w");
    const Case cases[] = {
        {f, X, h.list({h.bigint("2")}), 2, Both, "alpha[i] must be immediate\n"},
        {f, X, h.list({(long long)P101}), 2, Both, "alpha[i] must be on [0,p)\n"},
        {f, X, h.list({-1}), 2, Both, "alpha[i] must be on [0,p)\n"},
        {h.sum({{x, h.bigint("3")}}), X, alpha, 2, Both, "coefficient is not immediate\n"},
        {h.sum({{7, w}}), X, alpha, 2, SupportOnly, "coefficient is not immediate\n"},  // integer terms too
        {h.node(SUM, {x}), X, alpha, 2, Both, "coefficient is not immediate\n"},        // no coefficient word
        {h.parse_sum("x + w"), X, alpha, 2, Both, "variable not evaluated\n"},
        {h.parse_sum("x + y*w^2"), X, alpha, 2, Both, "variable not evaluated 3\n"},
        {h.sum({{h.prod({{y, h.bigint("2")}}), 1}}), X, alpha, 2, EvalOnly, "power too big\n"},
        {h.parse_sum("x*y^-1"), X, h.list({0}), 2, Both, "division by zero\n"},
        {h.parse_sum("x^3*y"), X, alpha, 2, SupportOnly, "degree too big\ngettermsSUM64s: not handled\n"},
        {h.parse_sum("x^3*y"), X, alpha, 2, EvalOnly, "degree too big\n"},
        {h.parse_sum("7 + x^-1"), X, alpha, 2, EvalOnly, "negative degree\n"},
        {h.parse_sum("7 + x"), X, alpha, 0, SupportOnly, "gettermsSUM64s: not handled\n"},
        {h.parse_sum("7 + x"), X, alpha, 0, EvalOnly, "degree too big\n"},
        {h.parse_sum("7"), X, alpha, -1, EvalOnly, "degree too big\n"},
        {h.sum({{h.bigint("5"), 1}}), X, alpha, 2, EvalOnly, "bad term in SUM: id=2 \n"},
        {h.sum({{h.poly({x}, {{{1}, 1}}), 1}}), X, alpha, 2, EvalOnly, "bad term in SUM: id=17 \n"},
        {h.sum({{h.parse_sum("x + 1"), 1}}), X, alpha, 2, SupportOnly,
         "bad term in SUM: id=16 \ngettermsSUM64s: not handled\n"},
    };
    for (const Case &c : cases) {
        if (c.which != EvalOnly) {
            auto r = testkit::run_in_child([&] {
                int C[3];
                UINT64 A[8], M[8];
                getSUMsupport64s(c.f, c.X, c.alpha, x, c.d, C, A, M, p);
            });
            EXPECT_EQ(r.status, 1) << c.line;
            EXPECT_EQ(r.out, c.line);
        }
        if (c.which != SupportOnly) {
            auto r = testkit::run_in_child([&] {
                UINT64 F[3];
                evalSUM64s(c.f, c.X, c.alpha, x, c.d, F, p);
            });
            EXPECT_EQ(r.status, 1) << c.line;
            EXPECT_EQ(r.out, c.line);
        }
    }
}

// Random flat sums: the grouped support summed by degree equals evalSUM64s,
// and both equal a direct evaluation.
TEST_F(SumVar, RandomSumsAgree) {
    const std::vector<std::string> names = {"y", "z", "u"};
    for (UINT64 p : {P101, P63}) {
        for (int round = 0; round < 40; ++round) {
            std::vector<UINT64> v;
            std::vector<host::Word> vals;
            for (size_t i = 0; i < names.size(); ++i) {
                v.push_back(testkit::random_below(p < (1ULL << 62) ? p : (1ULL << 62)));
                vals.push_back(host::Word((long long)v.back()));
            }
            const int d = (int)testkit::random_below(6);
            std::string text;
            std::vector<UINT64> want(d + 1, 0);
            const int terms = (int)testkit::random_below(30);
            for (int t = 0; t < terms; ++t) {
                const long long c = (long long)testkit::random_below(1ULL << 40) - (1LL << 39);
                const int k = (int)testkit::random_below(d + 1);
                UINT64 m = c < 0 ? testkit::ref_submod(0, (UINT64)(-c) % p, p) : (UINT64)c % p;
                text += (c < 0 ? " - " : t ? " + " : "") + std::to_string(c < 0 ? -c : c) + (k ? "*x^" + std::to_string(k) : "");
                for (size_t i = 0; i < names.size(); ++i) {
                    // Small exponents from the cached powers, a few beyond them.
                    const UINT64 e = testkit::random_below(6) == 0 ? 14 + testkit::random_below(6) : testkit::random_below(4);
                    if (e == 0 || v[i] == 0) continue;
                    text += "*" + names[i] + "^" + std::to_string(e);
                    for (UINT64 j = 0; j < e; ++j) m = testkit::ref_mulmod(m, v[i], p);
                }
                want[k] = testkit::ref_addmod(want[k], m, p);
            }
            if (text.empty()) text = "0";
            DAG g = h.parse_sum(text);
            DAG Xr = h.vars(names), ar = h.list(vals);
            std::vector<UINT64> F(d + 1), A(terms + 1), M(terms + 1), G(d + 1, 0);
            std::vector<int> C(d + 1);
            int deg = d;
            while (deg >= 0 && want[deg] == 0) --deg;
            ASSERT_EQ(evalSUM64s(g, Xr, ar, x, d, F.data(), p), deg) << text;
            EXPECT_EQ(F, want) << text;
            ASSERT_EQ(getSUMsupport64s(g, Xr, ar, x, d, C.data(), A.data(), M.data(), p), 1);
            for (int k = 0, at = 0; k <= d; ++k)
                for (int i = 0; i < C[k]; ++i, ++at) G[k] = testkit::ref_addmod(G[k], testkit::ref_mulmod(A[at], M[at], p), p);
            EXPECT_EQ(G, want) << text;
        }
    }
}

}  // namespace
