// evaldeg64s: the worked example, its failures in order (a degree beyond dE
// included), and random POLYs against a term-by-term evaluation.
#include <gtest/gtest.h>

#include "reference.h"

using namespace packedref;
using testkit::run_in_child;

namespace {

typedef std::vector<UINT64> W;

// E (dE + 1 words, guarded) and the result.
std::pair<W, int> evaldeg(const Poly &f, int dE, const std::vector<UINT64> &alpha, int n, int k, UINT64 p) {
    Words E(dE + 1 > 0 ? dE + 1 : 0);
    const int r = evaldeg64s(f.f, f.t(), E.data(), dE, alpha.data(), n, k, p);
    EXPECT_TRUE(E.intact());
    return {E.values(), r};
}

}  // namespace

TEST(EvalDeg, WorkedExample) {
    Worked w;
    const Poly f = w.poly();
    EXPECT_EQ(evaldeg(f, 2, w.alpha, 2, 1, w.p), std::make_pair(W{34, 7, 11}, 2));
    EXPECT_EQ(evaldeg(f, 3, w.alpha, 2, 2, w.p), std::make_pair(W{22, 12, 0, 5}, 3));
    EXPECT_EQ(evaldeg(f, 5, w.alpha, 2, 1, w.p), std::make_pair(W{34, 7, 11, 0, 0, 0}, 2));
    EXPECT_EQ(evaldeg(w.poly(-4), 2, w.alpha, 2, 1, w.p).first[1], 97u);
    // One variable: each term adds its reduced coefficient at its degree.
    const Poly g = make_poly(w.h, 1, {{{2}, 3}, {{0}, -5}, {{2}, 200}});
    EXPECT_EQ(evaldeg(g, 2, {7}, 1, 1, w.p), std::make_pair(W{96, 0, 1}, 2));
    // No terms: E all zero, -1; dE < 0 with no terms: dE, nothing written.
    Poly none = f;
    none.terms.clear();
    EXPECT_EQ(evaldeg(none, 2, w.alpha, 2, 1, w.p), std::make_pair(W{0, 0, 0}, -1));
    Words E(0);
    EXPECT_EQ(evaldeg64s(none.f, 0, E.data(), -3, w.alpha.data(), 2, 1, w.p), -3);
    EXPECT_EQ(evaldeg64s(none.f, -2, E.data(), -1, w.alpha.data(), 2, 1, w.p), -1);
    EXPECT_TRUE(E.untouched());
}

TEST(EvalDeg, FailuresInOrder) {
    Worked w;
    const Poly f = w.poly();
    const Poly three = make_poly(w.h, 3, {{{1, 1, 1}, 1}});
    std::vector<Term> many(1, Term{std::vector<unsigned long long>(33, 0), 1});
    const Poly vars33 = make_poly(w.h, 33, many);
    const Poly notpoly = {w.h.parse_sum("3*x1 + 2"), 2, {}};
    const host::Word big(w.h.bigint("100000000000000000000"));
    const Poly bad2 = {w.h.poly({w.h.var("x1"), w.h.var("x2")}, {{{1, 0}, 3}, {{0, 1}, big}}), 2, {{{1, 0}, 3}, {{0, 1}, 0}}};
    std::vector<UINT64> alpha(33, 2);
    struct Case {
        const Poly *f;
        int dE, n, k;
        std::string out;
        W written;  // E afterwards (shared with the child)
    } cases[] = {
        {&notpoly, 2, 2, 1, "evaldeg64s: input must be a POLY DAG\n", {}},
        {&three, 2, 2, 1, "evaldeg64s: input has 3 variables not 2\n", {}},
        {&f, 2, -1, 1, "evaldeg64s: input has 2 variables not -1\n", {}},
        {&vars33, 2, 33, 1, "too many variables\n", {}},
        {&f, 2, 2, 0, "x out of range\n", {}},
        {&f, 2, 2, 3, "x out of range\n", {}},
        {&bad2, 2, 2, 1, "coefficient is not immediate\n", {0, 3, 0}},  // after the first term was added
        // A degree beyond dE ends the process before anything is written
        // outside E: x1^2 x2 has degree 2 in x1.
        {&f, 1, 2, 1, "dE too small: d=2  dE=1\n", {0, 0}},
        {&f, -1, 2, 1, "dE too small: d=2  dE=-1\n", {}},
        {&f, 2, 2, 2, "dE too small: d=3  dE=2\n", {0, 3 * 4 % 101, 0}},  // 3 x1^2 x2 added first
    };
    for (const Case &c : cases) {
        Words E(c.dE + 1 > 0 ? c.dE + 1 : 0);
        Poly g = *c.f;
        if (c.f == &notpoly) g.terms.clear();
        expect_fatal(run_in_child([&] { evaldeg64s(g.f, g.t(), E.data(), c.dE, alpha.data(), c.n, c.k, w.p); }), c.out);
        EXPECT_TRUE(E.intact()) << c.out;
        if (!c.written.empty()) EXPECT_EQ(E.values(), c.written) << c.out;
    }
}

TEST(EvalDeg, RandomAgainstTermByTerm) {
    for (UINT64 p : kPackedPrimes) {
        for (int n : {1, 2, 6, 32}) {
            host::Heap h;
            const Poly f = random_poly(h, n, 80, n == 32 ? 2 : 13);
            const std::vector<UINT64> alpha = random_point(n, p);
            for (int k = 1; k <= n; k += (n > 6 ? 7 : 1)) {
                unsigned long long top = 0;
                for (const Term &t : f.terms) top = std::max(top, t.e[k - 1]);
                W want(top + 3, 0);
                for (const Term &t : f.terms)
                    want[t.e[k - 1]] = testkit::ref_addmod(
                        want[t.e[k - 1]], ref_mulmod(ref_reduce(t.c, p), monomial(t, alpha, k, p), p), p);
                int deg = (int)want.size() - 1;
                while (deg >= 0 && want[deg] == 0) --deg;
                ASSERT_EQ(evaldeg(f, (int)top + 2, alpha, n, k, p), std::make_pair(want, deg)) << p << " " << n << " " << k;
            }
        }
    }
}

namespace {

// E of the first `count` terms of f at alpha, term by term.
W reference_E(const Poly &f, size_t count, const std::vector<UINT64> &alpha, int k, int dE, UINT64 p) {
    W E(dE + 1, 0);
    for (size_t i = 0; i < count; ++i) {
        const Term &t = f.terms[i];
        E[t.e[k - 1]] = testkit::ref_addmod(E[t.e[k - 1]], ref_mulmod(ref_reduce(t.c, p), monomial(t, alpha, k, p), p), p);
    }
    return E;
}

}  // namespace

// Enough terms that fields share product tables (pairs from about 340
// terms, triples from about 4400 with exponents up to 12), a variable that
// never occurs, and blocks of sixteen terms on processors with AVX-512.
TEST(EvalDeg, GroupedTablesAgainstTermByTerm) {
    for (UINT64 p : kPackedPrimes) {
        for (int t : {700, 5000}) {
            host::Heap h;
            const Poly f = random_poly_without(h, 6, t, 13, 3);  // x3 never occurs
            const std::vector<UINT64> alpha = random_point(6, p);
            for (int k : {1, 3, 6}) {
                W want = reference_E(f, f.terms.size(), alpha, k, 13, p);
                ASSERT_EQ(evaldeg(f, 13, alpha, 6, k, p), std::make_pair(want, polyref::degree(want, 14))) << p << " " << t << " " << k;
            }
        }
    }
}

// A failure inside a block of sixteen: the terms before the offending one
// are added, in order, and nothing else.
TEST(EvalDeg, FailureInsideABlock) {
    const UINT64 p = testkit::P63;
    host::Heap h;
    Poly f = random_poly(h, 3, 40, 6);
    const std::vector<UINT64> alpha = random_point(3, p);
    std::vector<host::Term> ht;
    for (const Term &t : f.terms) ht.push_back({t.e, host::Word((long long)t.c)});
    ht[21].coeff = host::Word(h.bigint("100000000000000000000"));
    const Poly bad = {h.poly({h.var("x1"), h.var("x2"), h.var("x3")}, ht), 3, f.terms};
    Words E(6);
    expect_fatal(run_in_child([&] { evaldeg64s(bad.f, bad.t(), E.data(), 5, alpha.data(), 3, 1, p); }),
                 "coefficient is not immediate\n");
    EXPECT_EQ(E.values(), reference_E(f, 21, alpha, 1, 5, p));
    f.terms[37].e[0] = 9;  // beyond dE = 5 (9 fits the field)
    const Poly high = make_poly(h, 3, f.terms);
    Words E2(6);
    expect_fatal(run_in_child([&] { evaldeg64s(high.f, high.t(), E2.data(), 5, alpha.data(), 3, 1, p); }),
                 "dE too small: d=9  dE=5\n");
    EXPECT_TRUE(E2.intact());
    EXPECT_EQ(E2.values(), reference_E(f, 37, alpha, 1, 5, p));
}
