// A sparse interpolation of known support, end to end on the library alone:
// size the arrays of a random POLY, take its dilated support, run the
// sequence of dense polynomials in x_k with evaladd64s / evalnext64s, and
// recover the monomial values of one coefficient with Berlekamp-Massey and
// the roots of its feedback polynomial.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "reference.h"

using namespace packedref;

TEST(Pipeline, KnownSupportPassRecoversMonomialValues) {
    const UINT64 p = testkit::P63;
    const int n = 4, k = 2, t = 40;
    host::Heap h;
    // Distinct monomials, exponents below 6, non-zero coefficients of both signs.
    std::set<std::vector<unsigned long long>> seen;
    std::vector<Term> terms;
    std::string text;
    while ((int)terms.size() < t) {
        std::vector<unsigned long long> e(n);
        for (auto &x : e) x = testkit::random_below(6);
        if (terms.size() < 12) e[k - 1] = 3;  // one coefficient with many terms
        if (!seen.insert(e).second) continue;
        long long c = (long long)testkit::random_below(1000000) + 1;
        if (testkit::random_below(2)) c = -c;
        terms.push_back({e, c});
        text += (c < 0 ? " - " : " + ") + std::to_string(c < 0 ? -c : c);
        for (int v = 0; v < n; ++v) text += "*x" + std::to_string(v + 1) + "^" + std::to_string(e[v]);
    }
    const Poly f = {h.parse_poly(text, {"x1", "x2", "x3", "x4"}), n, terms};
    std::vector<UINT64> alpha(n), beta(n);
    for (auto &a : alpha) a = 1 + testkit::random_below(p - 1);
    for (auto &b : beta) b = 1 + testkit::random_below(p - 1);

    // 1. Sizes.
    Ints B(n);
    getdegs64s(f.f, t, B.data(), n);
    const int dx = B[k - 1];
    Ints C(dx + 1);
    getterms64s(f.f, t, C.data(), dx, k, n);
    int sum = 0, big = 0;
    for (int d = 0; d <= dx; ++d) {
        sum += C[d];
        if (C[d] > C[big]) big = d;
    }
    ASSERT_EQ(sum, t);
    ASSERT_EQ(big, 3);
    const int T = C[big];

    // 2. The dilated support.
    Words A(t), M(t);
    getdilatedsupport64s(f.f, t, alpha.data(), beta.data(), n, k, dx, C.data(), A.data(), M.data(), p);
    ASSERT_TRUE(C.intact() && A.intact() && M.intact());

    // 3. The sequence: at step i, f with x_v = beta_v alpha_v^i (v != k).
    std::vector<UINT64> seq;
    std::vector<UINT64> point(n);
    for (int i = 0; i < 2 * T; ++i) {
        for (int v = 0; v < n; ++v) point[v] = ref_mulmod(beta[v], ref_powmod(alpha[v], i, p), p);
        std::vector<UINT64> want(dx + 1, 0);
        for (const Term &term : terms)
            want[term.e[k - 1]] =
                testkit::ref_addmod(want[term.e[k - 1]], ref_mulmod(ref_reduce(term.c, p), monomial(term, point, k, p), p), p);
        Words S(dx + 1);
        const int dS = evaladd64s(A.data(), 0, C.data(), dx, S.data(), p);
        ASSERT_TRUE(S.intact());
        ASSERT_EQ(S.values(), want) << "step " << i;
        ASSERT_EQ(dS, polyref::degree(want, dx + 1));
        seq.push_back(S[big]);
        evalnext64s(A.data(), M.data(), t, p);
    }

    // 4. The feedback polynomial of the coefficient of x_k^3 and its roots:
    // exactly the values at alpha of that coefficient's monomials.
    std::vector<UINT64> L(T + 1), W(6 * T + 3), roots(T), W2(3 * T);
    const int dL = BerlekampMassey64s(seq.data(), 2 * T, L.data(), W.data(), p);
    ASSERT_EQ(dL, T);
    ASSERT_EQ(polroots64s(L.data(), dL, roots.data(), W2.data(), p), T);
    std::multiset<UINT64> want;
    for (const Term &term : terms)
        if ((int)term.e[k - 1] == big) want.insert(monomial(term, alpha, k, p));
    EXPECT_EQ(std::multiset<UINT64>(roots.begin(), roots.end()), want);
}
