// The interpolation kernels with every operand p - 1 at p = 2^63 - 25, where
// their sums of products are as large as they get, against the references.
#include <gtest/gtest.h>

#include <vector>

#include "guard_words.h"
#include "poly_reference.h"

using namespace polyref;
using testkit::GuardWords;
using testkit::P63;

namespace {

constexpr UINT64 p = P63, m1 = P63 - 1;

const NamedCheck kRows[] = {
    {"BerlekampMassey64s",
     [] {
         // A constant sequence: feedback polynomial x - 1, reached through
         // the degree-one steps and the general division, and from 64
         // terms on through the shift-register form (discrepancy sums of
         // words p - 1).
         for (int N : {2, 3, 9, 40, 101, 300}) {
             const std::vector<UINT64> a(N, m1);
             GuardWords L((size_t)N / 2 + 1), W((size_t)(6 * (N / 2) + 3));
             const int d = BerlekampMassey64s(a.data(), N, L.data(), W.data(), p);
             EXPECT_EQ(from_words(L.data(), d), (Poly{m1, 1})) << N;
             EXPECT_TRUE(L.intact());
             EXPECT_TRUE(W.intact());
         }
     }},
    {"polLambda64s",
     [] {
         // (x + 1)^n: products of halves whose words are binomials of p - 1.
         for (int n : {1, 2, 3, 12, 13, 25, 100}) {
             const std::vector<UINT64> r(n, m1);
             GuardWords L((size_t)n + 1), T((size_t)n);
             polLambda64s(r.data(), n, L.data(), T.data(), p);
             EXPECT_EQ(from_words(L.data(), n), from_roots(r, p)) << n;
             EXPECT_TRUE(L.intact());
             EXPECT_TRUE(T.intact());
         }
     }},
    {"VandermondeMatrix",
     [] {
         for (int n : {1, 4, 5, 9}) {
             const std::vector<UINT64> x(n, m1);
             std::vector<UINT64> M((size_t)n * n);
             VandermondeMatrix(M.data(), n, x.data(), p);
             for (int i = 0; i < n; ++i)
                 for (int j = 0; j < n; ++j) EXPECT_EQ(M[(size_t)i * n + j], ref_powmod(m1, j, p)) << n;
         }
     }},
};

TEST(MaximalOperands, InterpolationKernelsAt2To63Minus25) { run_checks(kRows); }

}  // namespace
