// polLambda64s and VandermondeMatrix: fixed cases, scratch bounds, and the
// product against the factors multiplied one by one.
#include <gtest/gtest.h>

#include <algorithm>

#include "guard_words.h"
#include "poly_reference.h"

using namespace polyref;
using testkit::GuardWords;
using testkit::P62;

namespace {

// polLambda64s with L (n+1 words) and T (n words) exactly sized and guarded.
Poly lambda_of(const std::vector<UINT64> &r, UINT64 p, bool *t_untouched = nullptr) {
    const int n = (int)r.size();
    GuardWords L((size_t)n + 1), T((size_t)n);
    polLambda64s(r.data(), n, L.data(), T.data(), p);
    EXPECT_TRUE(L.intact());
    EXPECT_TRUE(T.intact());
    if (t_untouched) *t_untouched = T.untouched();
    return L.words(n + 1);
}

}  // namespace

TEST(PolLambda, FixedCases) {
    bool untouched = false;
    EXPECT_EQ(lambda_of({}, 101, &untouched), (Poly{1}));
    EXPECT_TRUE(untouched);
    EXPECT_EQ(lambda_of({0}, 101, &untouched), (Poly{0, 1}));
    EXPECT_TRUE(untouched);
    EXPECT_EQ(lambda_of({2, 3}, 101, &untouched), (Poly{6, 96, 1}));
    EXPECT_TRUE(untouched);
    EXPECT_EQ(lambda_of({4, 4, 4}, 101), from_roots({4, 4, 4}, 101));  // (x - 4)^3
    EXPECT_EQ(lambda_of({1, 2, 3}, 101, &untouched), (Poly{95, 11, 95, 1}));
    EXPECT_FALSE(untouched);
}

TEST(PolLambda, EveryLengthAgainstFactorsOneByOne) {
    for (int n = 0; n <= 70; ++n) {
        std::vector<UINT64> r(n);
        for (auto &x : r) x = testkit::random_below(P62);
        if (n > 4) r[1] = r[3] = 0, r[2] = r[0];  // zero and repeated roots
        Poly want = from_roots(r, P62);
        ASSERT_EQ(lambda_of(r, P62), want) << "n = " << n;
        std::reverse(r.begin(), r.end());
        ASSERT_EQ(lambda_of(r, P62), want) << "n = " << n;
    }
}

// The halving multiplies the lower parts of halves of k and n - k roots:
// Karatsuba from 96 roots at the top level (halves of 48), from 192 one
// level down (128 and 256 when products split from 64), and above one Karatsuba's scratch (halves beyond 2600) the
// product splits again. The result is unique, so it must equal the factors
// multiplied one by one, for a prime where the sums are tightest and for a
// small one (repeated roots, many zero words).
TEST(PolLambda, AcrossTheKaratsubaSizes) {
    const struct {
        UINT64 p;
        std::vector<int> lengths;
    } cases[] = {
        {testkit::P63, {95, 96, 97, 126, 127, 128, 129, 191, 192, 200, 255, 256, 257, 1023, 5300}},
        {101, {95, 96, 127, 128, 129, 192, 256, 700}},
    };
    for (const auto &c : cases) {
        for (int n : c.lengths) {
            std::vector<UINT64> r(n);
            for (auto &x : r) x = testkit::random_below(c.p);
            r[5] = 0;
            r[n - 1] = r[n / 2] = r[0];
            ASSERT_EQ(lambda_of(r, c.p), from_roots(r, c.p)) << "p = " << c.p << ", n = " << n;
        }
    }
    // Every root p - 1: the largest words in every product.
    std::vector<UINT64> r(300, testkit::P63 - 1);
    ASSERT_EQ(lambda_of(r, testkit::P63), from_roots(r, testkit::P63));
}

TEST(Vandermonde, FixedCases) {
    UINT64 M[4] = {9, 9, 9, 9};
    const UINT64 one[1] = {5};
    VandermondeMatrix(M, 1, one, 101);
    EXPECT_EQ(M[0], 1u);
    EXPECT_EQ(M[1], 9u);
    const UINT64 x[2] = {2, 3};
    VandermondeMatrix(M, 2, x, 101);
    EXPECT_EQ(std::vector<UINT64>(M, M + 4), (std::vector<UINT64>{1, 2, 1, 3}));
    VandermondeMatrix(M, 0, x, 101);
    VandermondeMatrix(M, -3, x, 101);
    EXPECT_EQ(std::vector<UINT64>(M, M + 4), (std::vector<UINT64>{1, 2, 1, 3}));
}

TEST(Vandermonde, RandomPointsIncludingUnreduced) {
    const int n = 9;
    std::vector<UINT64> x(n);
    for (auto &v : x) v = testkit::random_below(P62);
    x[0] = P62 + 5;          // not reduced: entries from column 1 on are
    x[1] = ~(UINT64)0;       // the largest word
    x[2] = 0;
    GuardWords M((size_t)n * n);
    VandermondeMatrix(M.data(), n, x.data(), P62);
    EXPECT_TRUE(M.intact());
    for (int i = 0; i < n; ++i) {
        UINT64 b = 1;
        for (int j = 0; j < n; ++j) {
            ASSERT_EQ(M[i * n + j], b) << i << "," << j;
            b = (UINT64)(((unsigned __int128)b * x[i]) % P62);
        }
    }
}
