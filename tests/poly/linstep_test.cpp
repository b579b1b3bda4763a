// The degree-one step A <- A - (a*x + b)*B in its eight-lane form (taken for
// p < 2^61 on processors with AVX-512) against the schoolbook reference and
// against the scalar form, with full tails and partial ones, words 0 and
// p - 1, and every operand p - 1 at the largest prime below 2^61.
#include <gtest/gtest.h>

#include "poly/linstep.h"
#include "reference.h"

using namespace polyref;

namespace {

constexpr UINT64 kP61 = (1ULL << 61) - 1;  // prime

// A - (a*x + b)*B by the reference, in max(dA, dB+1)+1 words.
Poly step_reference(const Poly &A, const Poly &B, UINT64 a, UINT64 b, UINT64 p) {
    Poly q = mul(Poly{b, a}, B, p);
    for (auto &w : q) w = w == 0 ? 0 : p - w;
    Poly r = add(A, q, p);
    r.resize(std::max(A.size(), B.size() + 1), 0);
    return r;
}

}  // namespace

TEST(LinearStep, AgreesWithReferenceAcrossLaneTails) {
    for (UINT64 p : {kP61, (UINT64)1152921504606846883ULL, (UINT64)101, (UINT64)3}) {
        for (int dB = 0; dB <= 70; ++dB) {
            const int dA = dB + 1 - (int)testkit::random_below(2);
            Poly A = random_poly(dA, p), B = random_poly(dB, p);
            if (dB % 7 == 3)
                for (auto &w : B) w = p - 1;  // extreme words
            if (dB % 7 == 5) A.assign(A.size(), 0);
            const UINT64 a = testkit::random_below(p), b = testkit::random_below(p);
            const Poly want = step_reference(A, B, a, b, p);
            Guarded G(want.size());
            G.load(A);
            const int d = polsubmul(G.data(), B.data(), a, b, dA, dB, p);
            ASSERT_TRUE(G.guards_intact());
            ASSERT_EQ(Poly(G.w.begin(), G.w.begin() + want.size()), want) << p << " dB " << dB;
            ASSERT_EQ(d, deg(trimmed(want)));
        }
    }
}

TEST(LinearStep, MaximalOperandsBelow2To61) {
    // Every word p - 1, with a = b = p - 1 and with a = b = 1 (the factors
    // and their quotients at both ends of their range).
    const UINT64 p = kP61, m1 = p - 1;
    for (UINT64 ab : {m1, (UINT64)1}) {
        for (int dB : {15, 16, 17, 40, 63}) {
            const Poly A(dB + 2, m1), B(dB + 1, m1);
            const Poly want = step_reference(A, B, ab, ab, p);
            Poly G = A;
            polsubmul(G.data(), B.data(), ab, ab, dB + 1, dB, p);
            EXPECT_EQ(G, want) << ab << " " << dB;
        }
    }
}

#ifdef SPARSEMOD_HAVE_X8
TEST(LinearStep, EightLaneFormMatchesScalarForm) {
    if (!sparsemod::has_x8()) GTEST_SKIP() << "no AVX-512 here";
    const UINT64 p = kP61;
    const RECIP R = recip1(p);
    for (int iter = 0; iter < 200; ++iter) {
        const int n = 1 + (int)testkit::random_below(40);
        Poly B(n + 1), A(n + 1);
        for (int i = 0; i <= n; ++i) {
            const int kind = (int)testkit::random_below(4);
            B[i] = kind == 0 ? 0 : kind == 1 ? p - 1 : testkit::random_below(p);
            A[i] = testkit::random_below(4) == 0 ? p - 1 : testkit::random_below(p);
        }
        const UINT64 a = testkit::random_below(2) ? p - 1 : testkit::random_below(p);
        const UINT64 b = testkit::random_below(2) ? 1 : testkit::random_below(p);
        const sparsemod::LinearStep L(a, b, p, R);
        Poly V = A, S = A;
        sparsemod::linear_step_avx512(V.data(), B.data(), 1, n, a, b, L.aq, L.bq, p);
        for (int i = 1; i <= n; ++i) S[i] = L.shoup_coef(S[i], B[i - 1], B[i]);
        ASSERT_EQ(V, S) << n;
    }
}
#endif
