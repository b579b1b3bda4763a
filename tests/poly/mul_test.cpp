// Products and squares of dense polynomials.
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

TEST(PolyMul, SmallCases) {
    UINT64 A[] = {1, 1}, B[] = {100, 1}, C[4] = {kGuardMarker, kGuardMarker, kGuardMarker, kGuardMarker};
    // Words are stored lowest degree first: (1 + x)(100 + x) = 100 + 101x + x^2, and 101 is 0
    // modulo 101, so the middle word must be fully reduced to 0. Only dA + dB + 1 = 3 words may be
    // written, which leaves C[3] alone.
    EXPECT_EQ(polmul64s(A, B, C, 1, 1, 101), 2);
    EXPECT_EQ(C[0], 100u);
    EXPECT_EQ(C[1], 0u);
    EXPECT_EQ(C[2], 1u);
    EXPECT_EQ(C[3], kGuardMarker);

    UINT64 D[3] = {kGuardMarker, kGuardMarker, kGuardMarker};
    // Degree -1 stands for the zero polynomial. With it on either side the result is -1 and the
    // output stays unwritten, so a caller must go by the returned degree and not by the words.
    EXPECT_EQ(polmul64s(A, B, D, -1, 1, 101), -1);
    EXPECT_EQ(polmul64s(A, B, D, 1, -1, 101), -1);
    EXPECT_EQ(D[0], kGuardMarker);

    // Top words 0 (not normalised): written, and the degree is stripped.
    UINT64 Z[] = {3, 0, 0}, W[] = {2, 5, 0}, E[6];
    vecfill64s(kGuardMarker, E, 6);
    // The degrees passed in are 2 and 2, so 2 + 2 + 1 = 5 words are written, zeros included, while
    // the true product 3 * (2 + 5x) = 6 + 15x has degree 1.
    EXPECT_EQ(polmul64s(Z, W, E, 2, 2, 101), 1);
    EXPECT_EQ(E[0], 6u);
    EXPECT_EQ(E[1], 15u);
    EXPECT_EQ(E[2], 0u);
    EXPECT_EQ(E[3], 0u);
    EXPECT_EQ(E[4], 0u);
    EXPECT_EQ(E[5], kGuardMarker);
    UINT64 zero[] = {0};
    // A zero constant passed with degree 0 is not the -1 case: both product words are written,
    // replacing the 6 and 15 left by the call before, and stripping them gives -1.
    EXPECT_EQ(polmul64s(zero, W, E, 0, 1, 101), -1);
    EXPECT_EQ(E[0], 0u);
    EXPECT_EQ(E[1], 0u);
}

TEST(PolyMul, RandomAgainstSchoolbook) {
    for (UINT64 p : kPrimes) {
        // Degrees 0 to 12 one by one, then steps of 7 up to 54.
        for (int dA = 0; dA <= 60; dA += (dA < 12 ? 1 : 7)) {
            for (int dB : {0, 1, 2, 5, 13, 31, 60}) {
                Poly A = polyref::random_poly(dA, p), B = polyref::random_poly(dB, p);
                Poly ref = polyref::mul(A, B, p);
                // One word more than the product needs; the marker in it shows a write past index
                // dA + dB.
                Poly C(dA + dB + 2, kGuardMarker);
                int d = polmul64s(A.data(), B.data(), C.data(), dA, dB, p);
                ASSERT_EQ(d, polyref::degree(ref, dA + dB + 1)) << "p=" << p << " dA=" << dA << " dB=" << dB;
                ASSERT_TRUE(vecequal64s(C.data(), ref.data(), dA + dB + 1)) << "p=" << p << " dA=" << dA << " dB=" << dB;
                ASSERT_EQ(C[dA + dB + 1], kGuardMarker);
            }
        }
    }
}

// Covers each equal pair from 0 to 20; the random test above meets equal degrees only at 0, 1, 2
// and 5.
TEST(PolyMul, EqualDegrees) {
    for (UINT64 p : kPrimes) {
        for (int d = 0; d <= 20; d++) {
            Poly A = polyref::random_poly(d, p), B = polyref::random_poly(d, p);
            Poly ref = polyref::mul(A, B, p);
            Poly C(2 * d + 2, kGuardMarker);
            ASSERT_EQ(polmul64s(A.data(), B.data(), C.data(), d, d, p), polyref::degree(ref, 2 * d + 1));
            ASSERT_TRUE(vecequal64s(C.data(), ref.data(), 2 * d + 1)) << "p=" << p << " d=" << d;
            ASSERT_EQ(C[2 * d + 1], kGuardMarker);
        }
    }
}

TEST(PolyMul, LongUnequalFactors) {
    // Several runs of outputs, both orders of the factors, carries at 2^63-25.
    for (UINT64 p : {P63, (1ULL << 59) - 55, (UINT64)101}) {
        for (auto dims : {std::pair<int, int>{70, 150}, {150, 70}, {3, 200}, {200, 4}, {129, 129}, {101, 300}, {9, 260}}) {
            const int dA = dims.first, dB = dims.second;
            Poly A = polyref::random_poly(dA, p), B = polyref::random_poly(dB, p);
            Poly ref = polyref::mul(A, B, p);
            Poly C(dA + dB + 2, kGuardMarker);
            // The exact degree can be demanded because p is prime: two nonzero leading words
            // cannot multiply to 0.
            EXPECT_EQ(polmul64s(A.data(), B.data(), C.data(), dA, dB, p), dA + dB);
            EXPECT_TRUE(vecequal64s(C.data(), ref.data(), dA + dB + 1)) << "p=" << p << " dA=" << dA << " dB=" << dB;
            EXPECT_EQ(C[dA + dB + 1], kGuardMarker);
        }
        for (int d : {63, 64, 65, 130, 301}) {
            Poly A = polyref::random_poly(d, p);
            Poly ref = polyref::mul(A, A, p);
            Poly S(2 * d + 1);
            EXPECT_EQ(polsqr64s(A.data(), S.data(), d, p), 2 * d);
            EXPECT_EQ(S, ref) << "p=" << p << " d=" << d;
            // In place across several runs of outputs.
            A.resize(2 * d + 1);
            // Input and output share the buffer, so a word of A overwritten before its last use
            // would spoil later sums. The reference had to be formed before this call, which
            // destroys A.
            EXPECT_EQ(polsqr64s(A.data(), A.data(), d, p), 2 * d);
            EXPECT_EQ(A, ref) << "in place, p=" << p << " d=" << d;
        }
        // Products in place across several runs of outputs, C = A and C = B.
        Poly A = polyref::random_poly(150, p), B = polyref::random_poly(140, p);
        Poly ref = polyref::mul(A, B, p);
        Poly A2 = A, B2 = B;
        // 150 + 140 + 1 = 291 words: a buffer that serves as factor and output must hold the whole
        // product, not just its own coefficients.
        A2.resize(291);
        B2.resize(291);
        EXPECT_EQ(polmul64s(A2.data(), B.data(), A2.data(), 150, 140, p), 290);
        EXPECT_EQ(A2, ref);
        EXPECT_EQ(polmul64s(A.data(), B2.data(), B2.data(), 150, 140, p), 290);
        EXPECT_EQ(B2, ref);
    }
}

TEST(PolyMul, AllCoefficientsMaximal) {
    // Every coefficient p-1: the sums are as large as they get.
    for (UINT64 p : kPrimes) {
        for (int d : {0, 1, 2, 3, 8, 33, 60, 200}) {
            // Since p - 1 is -1 modulo p, the reduced square is small (1, 2, 3, 2, 1 for d = 2),
            // but the sums before reduction are not. Near p = 2^63 each product is just under
            // 2^126, so four of them (d = 3) still fit 128 bits and a fifth does not.
            Poly A(d + 1, p - 1), C(2 * d + 1);
            Poly ref = polyref::mul(A, A, p);
            // Both factors are the same array here, which is allowed as neither is written.
            EXPECT_EQ(polmul64s(A.data(), A.data(), C.data(), d, d, p), polyref::degree(ref, 2 * d + 1));
            EXPECT_EQ(C, ref) << "p=" << p << " d=" << d;
            Poly S(2 * d + 1);
            polsqr64s(A.data(), S.data(), d, p);
            EXPECT_EQ(S, ref) << "p=" << p << " d=" << d;
        }
    }
}

TEST(PolyMul, OutputMayBeAnInput) {
    for (UINT64 p : {P63, (UINT64)101}) {
        for (int dA : {0, 1, 4, 17, 40}) {
            for (int dB : {0, 3, 22}) {
                Poly A = polyref::random_poly(dA, p), B = polyref::random_poly(dB, p);
                Poly C(dA + dB + 1);
                const int d = polmul64s(A.data(), B.data(), C.data(), dA, dB, p);
                Poly A2 = A, B2 = B;
                // The words above the factor's own degree hold the marker, not zeros, so reading
                // past dA as if they were coefficients would change the product. The
                // separate-output result in C is the standard for both in-place calls.
                A2.resize(dA + dB + 2, kGuardMarker);
                B2.resize(dA + dB + 2, kGuardMarker);
                EXPECT_EQ(polmul64s(A2.data(), B.data(), A2.data(), dA, dB, p), d);
                EXPECT_TRUE(vecequal64s(A2.data(), C.data(), dA + dB + 1));
                EXPECT_EQ(A2[dA + dB + 1], kGuardMarker);
                EXPECT_EQ(polmul64s(A.data(), B2.data(), B2.data(), dA, dB, p), d);
                EXPECT_TRUE(vecequal64s(B2.data(), C.data(), dA + dB + 1));
                EXPECT_EQ(B2[dA + dB + 1], kGuardMarker);
            }
        }
    }
}

TEST(PolySqr, EqualsProductWithItself) {
    UINT64 C[3] = {kGuardMarker, kGuardMarker, kGuardMarker};
    // With degree -1 the input pointer is not followed, so null is accepted, and the output is
    // left as it was.
    EXPECT_EQ(polsqr64s(nullptr, C, -1, 101), -1);
    EXPECT_EQ(C[0], kGuardMarker);
    // Full-size coefficients, degrees 0..20, at the tight prime.
    for (int d = 0; d <= 20; d++) {
        Poly A(d + 1);
        // Words within 2^40 of p - 1, so the sums stay close to their maximum while the words
        // still differ from each other.
        for (auto &w : A) w = P63 - 1 - testkit::random_below(1ULL << 40);
        Poly M(2 * d + 1), S(2 * d + 2, kGuardMarker);
        // Here the square is held against polmul64s, degree and words; the loop over kPrimes below
        // uses the schoolbook reference instead.
        const int dm = polmul64s(A.data(), A.data(), M.data(), d, d, P63);
        EXPECT_EQ(polsqr64s(A.data(), S.data(), d, P63), dm);
        EXPECT_TRUE(vecequal64s(M.data(), S.data(), 2 * d + 1)) << "d=" << d;
        EXPECT_EQ(S[2 * d + 1], kGuardMarker);
    }
    for (UINT64 p : kPrimes) {
        for (int d = 0; d <= 60; d += (d < 10 ? 1 : 5)) {
            Poly A = polyref::random_poly(d, p);
            Poly ref = polyref::mul(A, A, p);
            Poly S(2 * d + 1);
            ASSERT_EQ(polsqr64s(A.data(), S.data(), d, p), polyref::degree(ref, 2 * d + 1));
            ASSERT_EQ(S, ref) << "p=" << p << " d=" << d;
            // In place.
            Poly B = A;
            // Room for the 2d + 1 words of the square plus a guard, with the marker also lying
            // directly above the input's top coefficient.
            B.resize(2 * d + 2, kGuardMarker);
            polsqr64s(B.data(), B.data(), d, p);
            ASSERT_TRUE(vecequal64s(B.data(), ref.data(), 2 * d + 1));
            ASSERT_EQ(B[2 * d + 1], kGuardMarker);
        }
    }
}

}  // namespace
