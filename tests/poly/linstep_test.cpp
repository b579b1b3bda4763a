// The degree-one step A <- A - (a*x + b)*B in its eight-lane forms (taken on
// processors with AVX-512) against the schoolbook reference and against the
// scalar form, with full tails and partial ones, words 0 and p - 1, and
// every operand p - 1 at the largest primes below 2^61 and 2^63.
#include <gtest/gtest.h>

#include "poly/linstep.h"
#include "guard_words.h"
#include "poly_reference.h"

using namespace polyref;
using testkit::GuardWords;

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
    for (UINT64 p : {kP61, (UINT64)1152921504606846883ULL, (UINT64)101, (UINT64)3, testkit::P62, testkit::P63}) {
        for (int dB = 0; dB <= 70; ++dB) {
            const int dA = dB + 1 - (int)testkit::random_below(2);
            Poly A = random_poly(dA, p), B = random_poly(dB, p);
            if (dB % 7 == 3)
                for (auto &w : B) w = p - 1;  // extreme words
            if (dB % 7 == 5) A.assign(A.size(), 0);
            const UINT64 a = testkit::random_below(p), b = testkit::random_below(p);
            const Poly want = step_reference(A, B, a, b, p);
            GuardWords G(want.size());
            G.load(A);
            const int d = polsubmul(G.data(), B.data(), a, b, dA, dB, p);
            ASSERT_TRUE(G.intact());
            ASSERT_EQ(G.words(want.size()), want) << p << " dB " << dB;
            ASSERT_EQ(d, deg(trimmed(want)));
        }
    }
}

TEST(LinearStep, MaximalOperands) {
    // Every word p - 1, with a = b = p - 1 and with a = b = 1 (the factors
    // and their quotients at both ends of their range), at the largest prime
    // below 2^61 and at 2^63 - 25.
    for (UINT64 p : {kP61, testkit::P63}) {
        const UINT64 m1 = p - 1;
        for (UINT64 ab : {m1, (UINT64)1}) {
            for (int dB : {15, 16, 17, 40, 63}) {
                const Poly A(dB + 2, m1), B(dB + 1, m1);
                const Poly want = step_reference(A, B, ab, ab, p);
                Poly G = A;
                polsubmul(G.data(), B.data(), ab, ab, dB + 1, dB, p);
                EXPECT_EQ(G, want) << p << " " << ab << " " << dB;
            }
        }
    }
}

#ifdef SPARSEMOD_HAVE_X8
// Both eight-lane forms (high words short by up to 2 below 2^61, exact ones
// up to 2^63) against the scalar coefficient, words 0 and p - 1 frequent.
TEST(LinearStep, EightLaneFormsMatchScalarForm) {
    if (!sparsemod::has_x8()) GTEST_SKIP() << "no AVX-512 here";
    for (UINT64 p : {kP61, (UINT64)1152921504606846883ULL, (UINT64)101, (UINT64)2, (1ULL << 61) + 15,
                     testkit::P62, testkit::P63}) {
        const RECIP R = recip1(p);
        const bool short_ok = p < (1ULL << 61);
        for (int iter = 0; iter < 200; ++iter) {
            const int n = 1 + (int)testkit::random_below(40);
            Poly B(n + 1), A(n + 1);
            for (int i = 0; i <= n; ++i) {
                const int kind = (int)testkit::random_below(4);
                B[i] = kind == 0 ? 0 : kind == 1 ? p - 1 : testkit::random_below(p);
                A[i] = testkit::random_below(4) == 0 ? p - 1 : testkit::random_below(p);
            }
            const UINT64 a = testkit::random_below(2) ? p - 1 : testkit::random_below(p);
            const UINT64 b = testkit::random_below(2) ? 1 % p : testkit::random_below(p);
            const sparsemod::LinearStep L(a, b, p, R);
            Poly S = A;
            for (int i = 1; i <= n; ++i) S[i] = L.coef(S[i], B[i - 1], B[i]);
            Poly V = A;
            sparsemod::linear_step_x8<false>(V.data(), B.data(), 1, n, a, b, L.aq, L.bq, p);
            ASSERT_EQ(V, S) << p << " " << n;
            if (short_ok) {
                V = A;
                sparsemod::linear_step_x8<true>(V.data(), B.data(), 1, n, a, b, L.aq, L.bq, p);
                ASSERT_EQ(V, S) << p << " " << n;
            }
        }
    }
}
#endif

#ifdef SPARSEMOD_HAVE_X8
// The four-lane form (AVX2, taken below 2^61 on processors without AVX-512)
// against the scalar coefficient and the schoolbook reference, from every
// start index and across every tail length modulo 4, words 0 and p - 1
// frequent, and every operand p - 1. From 2^61 on the form is not taken.
TEST(LinearStep, FourLaneFormMatchesScalarForm) {
    for (UINT64 p : {testkit::P62, testkit::P63, (1ULL << 61) + 15})
        EXPECT_FALSE(sparsemod::linear_step_x4_taken(p)) << p;
    if (!sparsemod::has_x4()) GTEST_SKIP() << "no AVX2 here";
    for (UINT64 p : {kP61, (UINT64)1152921504606846883ULL, (1ULL << 60) + 33, (UINT64)4294967311ULL, (UINT64)101,
                     (UINT64)3, (UINT64)2}) {
        const RECIP R = recip1(p);
        for (int iter = 0; iter < 300; ++iter) {
            // (Long ones too: the inverting form of the step runs a division
            // per four coefficients, about 35 of them for a 60-bit prime.)
            const int n = 1 + (int)testkit::random_below(iter % 3 == 0 ? 300 : 40);
            const int lo = 1 + (int)testkit::random_below((UINT64)n);
            Poly B(n + 1), A(n + 1);
            const bool maximal = iter % 10 == 0;
            for (int i = 0; i <= n; ++i) {
                const int kind = (int)testkit::random_below(4);
                B[i] = maximal || kind == 1 ? p - 1 : kind == 0 ? 0 : testkit::random_below(p);
                A[i] = maximal || testkit::random_below(4) == 0 ? p - 1 : testkit::random_below(p);
            }
            const UINT64 a = maximal || testkit::random_below(2) ? p - 1 : testkit::random_below(p);
            const UINT64 b = maximal ? p - 1 : testkit::random_below(2) ? 1 % p : testkit::random_below(p);
            const sparsemod::LinearStep L(a, b, p, R);
            Poly S = A;
            for (int i = lo; i <= n; ++i) S[i] = L.shoup_coef(S[i], B[i - 1], B[i]);
            Poly V = A;
            sparsemod::linear_step_x4(V.data(), B.data(), lo, n, L);
            ASSERT_EQ(V, S) << p << " " << lo << " " << n;
            // The whole step (the four-lane loop inside where it is taken)
            // against the reference.
            const Poly want = step_reference(A, B, a, b, p);
            Poly G = A;
            G.resize(want.size(), 0);
            const int d = sparsemod::sub_linear_times(G.data(), B.data(), a, b, n, n, p, R);
            ASSERT_EQ(G, want) << p << " " << n;
            ASSERT_EQ(d, deg(trimmed(want)));
            // With the inverse of the new A[n-1] formed alongside.
            UINT64 w = 12345;
            G = A;
            G.resize(want.size(), 0);
            ASSERT_EQ(sparsemod::sub_linear_times(G.data(), B.data(), a, b, n, n, p, R, &w), d);
            ASSERT_EQ(G, want) << p << " " << n;
            ASSERT_EQ(w, (UINT64)modinv64s((long long)want[n - 1], (long long)p)) << p << " " << n;
        }
    }
}
#endif
