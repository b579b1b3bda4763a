// Division with remainder in place, and the degree-one step.
#include <gtest/gtest.h>

#include <vector>

#include "guard_words.h"
#include "poly_reference.h"
#include "testkit.h"

using polyref::Poly;
using testkit::P63;

namespace {

using testkit::kGuardMarker;

using polyref::kPrimes;

// poldiv64s works in place: the dB low words of A end as the remainder and the words from dB to dA
// as the quotient. The result is the degree of the remainder, -1 when it is zero.
TEST(PolyDiv, SmallCases) {
    // (x^2 - 1) / (x - 1) mod 101.
    UINT64 A[] = {100, 0, 1, kGuardMarker}, B[] = {100, 1};
    // 100 is -1 mod 101. The remainder 0 lands in A[0] and the quotient x + 1 in A[1] and A[2];
    // the marker behind them must survive.
    EXPECT_EQ(poldiv64s(A, B, 2, 1, 101), -1);
    EXPECT_EQ(A[0], 0u);
    EXPECT_EQ(A[1], 1u);
    EXPECT_EQ(A[2], 1u);
    EXPECT_EQ(A[3], kGuardMarker);
    // Constant divisor: all of A becomes quotient A/c.
    UINT64 A2[] = {2, 4, 6}, c[] = {2};
    EXPECT_EQ(poldiv64s(A2, c, 2, 0, 101), -1);
    EXPECT_EQ(A2[0], 1u);
    EXPECT_EQ(A2[1], 2u);
    EXPECT_EQ(A2[2], 3u);
    // Divisor of higher degree: untouched, returns dA.
    UINT64 A3[] = {5, 6}, B3[] = {1, 2, 3};
    EXPECT_EQ(poldiv64s(A3, B3, 1, 2, 101), 1);
    EXPECT_EQ(A3[0], 5u);
    EXPECT_EQ(A3[1], 6u);
    // The zero polynomial has degree -1, so it needs no storage and a null A is accepted.
    EXPECT_EQ(poldiv64s(nullptr, B3, -1, 2, 101), -1);
    // Remainder with a cancelled top: (x^2 + 1) / (x^2) leaves 1, degree 0.
    UINT64 A4[] = {1, 0, 1}, B4[] = {0, 0, 1};
    // The result is the true degree, not dB - 1: the remainder words are 1 and 0, which gives
    // degree 0, and A4[2] holds the quotient 1.
    EXPECT_EQ(poldiv64s(A4, B4, 2, 2, 101), 0);
    EXPECT_EQ(A4[0], 1u);
    EXPECT_EQ(A4[1], 0u);
    EXPECT_EQ(A4[2], 1u);
}

// A divisor of degree -1 is the zero polynomial. The call ends the process, so it runs in a child,
// and 0 / 0 fails in the same way.
TEST(PolyDiv, DivisionByZeroIsFatal) {
    UINT64 A[] = {1, 2};
    auto r = testkit::run_in_child([&] { poldiv64s(A, nullptr, 1, -1, 101); });
    testkit::expect_fatal(r, "division by zero\n");
    r = testkit::run_in_child([&] { poldiv64s(nullptr, nullptr, -1, -1, 101); });
    testkit::expect_fatal(r, "division by zero\n");
}

TEST(PolyDiv, RandomAgainstLongDivision) {
    for (UINT64 p : kPrimes) {
        // Takes dB = 0 to 8 one by one, then 17, 26, 35, 44 and 53.
        for (int dB = 0; dB <= 60; dB += (dB < 8 ? 1 : 9)) {
            for (int dQ : {0, 1, 2, 7, 30, 60}) {
                const int dA = dB + dQ;
                Poly A = polyref::random_poly(dA, p), B = polyref::random_poly(dB, p);
                if (dB % 3 == 0) B[dB] = 1;  // monic divisors skip the scaling
                Poly Q, R;
                polyref::divrem(A, B, p, Q, R);
                Poly W = A;
                W.push_back(kGuardMarker);
                const int d = poldiv64s(W.data(), B.data(), dA, dB, p);
                ASSERT_EQ(d, polyref::degree(R, dB)) << "p=" << p << " dA=" << dA << " dB=" << dB;
                // All dB low words are compared, so zeros above the remainder's degree have to be
                // stored too.
                ASSERT_TRUE(vecequal64s(W.data(), R.data(), dB));
                ASSERT_TRUE(vecequal64s(W.data() + dB, Q.data(), dQ + 1));
                ASSERT_EQ(W[dA + 1], kGuardMarker);
            }
        }
    }
}

// polsubmul(A, B, a, b, dA, dB, p) replaces A by A - (a*x + b)*B and returns the new degree.
TEST(PolySubmul, SmallCases) {
    // (x^2 + 3x + 5) - (x + 2)(x + 1) = 3 mod 101.
    UINT64 A[] = {5, 3, 1, kGuardMarker}, B[] = {1, 1};
    EXPECT_EQ(polsubmul(A, B, 1, 2, 2, 1, 101), 0);
    EXPECT_EQ(A[0], 3u);
    EXPECT_EQ(A[1], 0u);
    EXPECT_EQ(A[2], 0u);
    EXPECT_EQ(A[3], kGuardMarker);
    UINT64 A1[] = {5, 3, 1, kGuardMarker};
    EXPECT_EQ(testkit::capture_stdout([&] { EXPECT_EQ(polsubmulP(A1, B, 1, 2, 2, 1, 101, recip1(101)), 0); }), "");
    EXPECT_TRUE(vecequal64s(A, A1, 4));

    // dB = -1: nothing happens, and polsubmulP reports nothing either.
    UINT64 A2[] = {7, 8};
    // The degree stays at dA = 1 here, which for dB >= 0 is what polsubmulP reports.
    EXPECT_EQ(polsubmul(A2, nullptr, 3, 4, 1, -1, 101), 1);
    EXPECT_EQ(A2[0], 7u);
    EXPECT_EQ(A2[1], 8u);
    EXPECT_EQ(testkit::capture_stdout([&] { EXPECT_EQ(polsubmulP(A2, nullptr, 3, 4, 1, -1, 101, recip1(101)), 1); }), "");
    EXPECT_EQ(A2[0], 7u);

    // dB >= dA: A is zero-extended first (garbage above dA is replaced).
    UINT64 A3[] = {1, kGuardMarker, kGuardMarker, kGuardMarker, kGuardMarker}, B3[] = {1, 2, 3};
    // 1 - (x + 1)(3x^2 + 2x + 1) = -3x^3 - 5x^2 - 3x
    EXPECT_EQ(polsubmul(A3, B3, 1, 1, 0, 2, 101), 3);
    // The coefficients -3 and -5 are 98 and 96 mod 101. Words are written up to index dB + 1 = 3,
    // so the marker at 4 stays.
    EXPECT_EQ(A3[0], 0u);
    EXPECT_EQ(A3[1], 98u);
    EXPECT_EQ(A3[2], 96u);
    EXPECT_EQ(A3[3], 98u);
    EXPECT_EQ(A3[4], kGuardMarker);
    // The zero polynomial as A.
    UINT64 A4[] = {kGuardMarker, kGuardMarker, kGuardMarker};
    // With a = 0, b = 1 and dB = 1 the result is -(2x + 1), or 100 and 99. Word dB + 1 is still
    // written, as 0.
    EXPECT_EQ(polsubmul(A4, B3, 0, 1, -1, 1, 101), 1);
    EXPECT_EQ(A4[0], 100u);
    EXPECT_EQ(A4[1], 99u);
    EXPECT_EQ(A4[2], 0u);
}

TEST(PolySubmul, FailureMessage) {
    UINT64 A[] = {0, 0, 1}, B[] = {1};
    // With a = b = 0 nothing is subtracted, so x^2 keeps its degree 2 = dA. The message is only a
    // report: the call still returns the degree.
    const std::string out = testkit::capture_stdout([&] { EXPECT_EQ(polsubmulP(A, B, 0, 0, 2, 0, 101, recip1(101)), 2); });
    EXPECT_EQ(out, "polsubmul failure: dAin=2 dAout=2\n");
    EXPECT_EQ(A[0], 0u);
    EXPECT_EQ(A[1], 0u);
    EXPECT_EQ(A[2], 1u);
    // polsubmul prints nothing for the same step.
    EXPECT_EQ(testkit::capture_stdout([&] { EXPECT_EQ(polsubmul(A, B, 0, 0, 2, 0, 101), 2); }), "");
}

TEST(PolySubmul, RandomAgainstReference) {
    for (UINT64 p : kPrimes) {
        for (int dB = 0; dB <= 60; dB += (dB < 8 ? 1 : 13)) {
            for (int dA : {-1, 0, dB - 1, dB, dB + 1, dB + 5}) {
                if (dA < -1) continue;
                Poly A = polyref::random_poly(dA, p), B = polyref::random_poly(dB, p);
                const UINT64 a = testkit::random_below(p), b = testkit::random_below(p);
                // The highest index the step can write: A may reach above the product, whose
                // degree is at most dB + 1.
                const int top = std::max(dA, dB + 1);
                Poly ref(top + 1, 0);
                for (int i = 0; i <= dA; i++) ref[i] = A[i];
                Poly lin = polyref::mul(Poly{b, a}, B, p);
                for (int i = 0; i <= dB + 1; i++) ref[i] = testkit::ref_submod(ref[i], lin[i], p);
                // Words above dA start as markers, so a missing zero extension shows up in the
                // comparison; the last word is the guard.
                Poly W(top + 2, kGuardMarker), V(top + 2, kGuardMarker);
                for (int i = 0; i <= dA; i++) W[i] = V[i] = A[i];
                const int d = polsubmul(W.data(), B.data(), a, b, dA, dB, p);
                ASSERT_EQ(d, polyref::degree(ref, top + 1)) << "p=" << p << " dA=" << dA << " dB=" << dB;
                ASSERT_TRUE(vecequal64s(W.data(), ref.data(), top + 1));
                ASSERT_EQ(W[top + 1], kGuardMarker);
                int dP = 0;
                std::string out = testkit::capture_stdout([&] { dP = polsubmulP(V.data(), B.data(), a, b, dA, dB, p, recip1(p)); });
                ASSERT_EQ(dP, d);
                ASSERT_TRUE(vecequal64s(W.data(), V.data(), top + 2));
                // The message is tied to an equal degree only. When dA < dB + 1 the degree can
                // rise, and then nothing may be printed.
                if (d == dA)
                    ASSERT_EQ(out, "polsubmul failure: dAin=" + std::to_string(dA) + " dAout=" + std::to_string(dA) + "\n");
                else
                    ASSERT_EQ(out, "");
            }
        }
    }
}

// Both top words cancel and must be left as 0, whereas poldiv64s would keep the quotient there.
TEST(PolySubmul, DegreeOneStepGivesTheRemainder) {
    // With a*x + b the quotient of A by B (dA = dB + 1), the result is A mod B.
    const UINT64 p = P63;
    for (int dB = 1; dB <= 30; dB += 4) {
        Poly A = polyref::random_poly(dB + 1, p), B = polyref::random_poly(dB, p);
        Poly Q, R;
        polyref::divrem(A, B, p, Q, R);
        Poly W = A;
        const int d = polsubmul(W.data(), B.data(), Q[1], Q[0], dB + 1, dB, p);
        EXPECT_EQ(d, polyref::degree(R, dB));
        EXPECT_TRUE(vecequal64s(W.data(), R.data(), dB));
        EXPECT_EQ(W[dB], 0u);
        EXPECT_EQ(W[dB + 1], 0u);
    }
}

}  // namespace
