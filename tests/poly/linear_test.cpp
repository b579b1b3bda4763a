// Representation, printing, evaluation and the linear operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guard_words.h"
#include "poly_reference.h"
#include "testkit.h"

using polyref::Poly;
using testkit::capture_stdout;
using testkit::P63;

namespace {

using testkit::kGuardMarker;

// The table fixes the format: terms run from the highest power down, zero coefficients above the
// constant are skipped, a coefficient 1 is still written out, and the constant term is printed
// even when it is 0. So {7, 2, 0, 4} loses its x^2 term, while {0, 0, 100} ends in "+0". Degree -1
// prints as "0;", the same line as the constant 0.
TEST(PolyPrint, ExactLines) {
    struct Case {
        std::vector<UINT64> words;
        int d;
        const char *line;
    } cases[] = {
        {{}, -1, "0;\n"},
        {{5}, 0, "5;\n"},
        {{0}, 0, "0;\n"},
        {{0, 1}, 1, "1*x^1+0;\n"},
        {{1, 0, 3}, 2, "3*x^2+1;\n"},
        {{7, 2, 0, 4}, 3, "4*x^3+2*x^1+7;\n"},
        {{0, 0, 100}, 2, "100*x^2+0;\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(capture_stdout([&] { polprint64s(c.words.data(), c.d); }), c.line) << c.line;
}

TEST(PolyPrint, VectorLines) {
    UINT64 v[] = {1, 2, 3};
    EXPECT_EQ(capture_stdout([&] { vecprint64s(v, 3); }), "[1, 2, 3];\n");
    UINT64 w[] = {7};
    EXPECT_EQ(capture_stdout([&] { vecprint64s(w, 1); }), "[7];\n");
    // A count of zero or less prints empty brackets even though v holds words, so the count alone
    // decides.
    EXPECT_EQ(capture_stdout([&] { vecprint64s(v, 0); }), "[];\n");
    EXPECT_EQ(capture_stdout([&] { vecprint64s(v, -3); }), "[];\n");
    // Words print as signed decimals.
    UINT64 big[] = {~(UINT64)0, P63};
    // The all-ones word comes out as -1, while P63, which is 2^63 - 25, still fits a signed word
    // and stays positive.
    EXPECT_EQ(capture_stdout([&] { vecprint64s(big, 2); }), "[-1, 9223372036854775783];\n");
}

TEST(PolyVec, FillCopyEqual) {
    UINT64 v[6];
    vecfill64s(kGuardMarker, v, 6);
    // The second fill stops after four words, so index 3 holds 9 and index 4 must still hold the
    // marker from the first fill.
    vecfill64s(9, v, 4);
    EXPECT_EQ(v[3], 9u);
    EXPECT_EQ(v[4], kGuardMarker);
    // Counts 0 and -2 must write nothing, so v[0] keeps its 9.
    vecfill64s(1, v, 0);
    vecfill64s(1, v, -2);
    EXPECT_EQ(v[0], 9u);

    UINT64 a[] = {1, 2, 3}, b[5] = {0, 0, 0, kGuardMarker, kGuardMarker};
    // The pol functions take a degree and the vec functions a count: degree 2 here copies three
    // words and leaves the marker at b[3] alone.
    polcopy64s(a, 2, b);
    EXPECT_TRUE(polequal64s(a, b, 2));
    EXPECT_EQ(b[3], kGuardMarker);
    polcopy64s(a, -1, b + 3);
    EXPECT_EQ(b[3], kGuardMarker);
    polcopy64s(a, 2, a);  // identical arrays
    EXPECT_EQ(a[2], 3u);

    EXPECT_EQ(vecequal64s(a, b, 3), 1);
    b[2] = 4;
    EXPECT_EQ(vecequal64s(a, b, 3), 0);
    EXPECT_EQ(polequal64s(a, b, 2), 0);
    // The arrays now differ at index 2 only, so a comparison up to degree 1 does not see it.
    // Degree -1 and count 0 compare no words and report equality.
    EXPECT_EQ(polequal64s(a, b, 1), 1);
    EXPECT_EQ(polequal64s(a, b, -1), 1);
    EXPECT_EQ(vecequal64s(a, b, 0), 1);
}

TEST(PolyVec, RandomMonicDrawsInOrder) {
    // seed and mult are global generator state. They are saved here and put back at the end so
    // that the fixed values do not leak into other tests; the checks between are EXPECTs, which do
    // not return early, so a failed one still reaches the restore.
    const UINT64 s0 = seed, m0 = mult;
    seed = 1;
    mult = 0x5851f42d4c957f2bULL;
    UINT64 A[5] = {kGuardMarker, kGuardMarker, kGuardMarker, kGuardMarker, kGuardMarker};
    // With the state fixed, the three low words are exact values, and a change in the order or
    // number of draws shows up here. Word 3 is the leading 1, which makes the polynomial monic.
    polrand64s(A, 3, 1000);
    EXPECT_EQ(A[0], 604u);
    EXPECT_EQ(A[1], 586u);
    EXPECT_EQ(A[2], 291u);
    EXPECT_EQ(A[3], 1u);
    EXPECT_EQ(A[4], kGuardMarker);
    // d = 0 draws nothing.
    const UINT64 before = seed;
    polrand64s(A, 0, 1000);
    EXPECT_EQ(A[0], 1u);
    EXPECT_EQ(seed, before);
    seed = s0;
    mult = m0;
}

TEST(PolyEval, SmallCasesAndHornerReference) {
    // Degree -1 is the zero polynomial: its value is 0 at any point, and the array may be null.
    EXPECT_EQ(poleval64s(nullptr, -1, 5, 101), 0u);
    UINT64 a[] = {1, 0, 1};
    EXPECT_EQ(poleval64s(a, 2, 3, 101), 10u);
    EXPECT_EQ(poleval64s(a, 0, 3, 101), 1u);
    for (UINT64 p : {(UINT64)101, testkit::P62, P63}) {
        for (int d : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 30, 47, 60, 1001}) {
            Poly A = polyref::random_poly(d, p);
            for (UINT64 x : {testkit::random_below(p), (UINT64)0, (UINT64)1, p - 1}) {
                UINT64 r = 0;
                // Horner's rule from the top coefficient down. For {1, 0, 1} at x = 3, r runs
                // through 1, 3 and 10.
                for (int i = d; i >= 0; i--) r = testkit::ref_addmod(testkit::ref_mulmod(r, x, p), A[i], p);
                EXPECT_EQ(poleval64s(A.data(), d, x, p), r) << "p=" << p << " d=" << d << " x=" << x;
            }
        }
        // All coefficients p-1: the running values are at their largest.
        Poly F(41, p - 1);
        // Both x and the coefficients are -1 modulo p, so r alternates between p - 1 and 0 and,
        // after 41 steps, ends at p - 1.
        UINT64 r = 0, x = p - 1;
        for (int i = 40; i >= 0; i--) r = testkit::ref_addmod(testkit::ref_mulmod(r, x, p), F[i], p);
        EXPECT_EQ(poleval64s(F.data(), 40, x, p), r);
    }
}

// Many points at once (groups of vectors of eight points with AVX-512, of
// four with AVX2 alone, by the lane product of p's range) against plain
// Horner's rule: the largest primes below 2^63, 2^62, 2^61 and 2^50, every
// count of points to 80 (two groups and every tail) and longer, points and
// coefficients 0, 1 and p - 1 frequent, all p - 1, and Y the same array as X.
TEST(PolyEval, MultiEvalAgreesWithHorner) {
    for (UINT64 p : {P63, testkit::P62, (UINT64)2305843009213693951ULL /* 2^61 - 1 */,
                     (UINT64)1125899906842597ULL /* 2^50 - 27 */, (UINT64)101}) {
        // Kinds 0 to 2 give p - 1, 0 and 1; the remaining two of the five give a random residue.
        const auto pick = [p] {
            const int kind = (int)testkit::random_below(5);
            return kind == 0 ? p - 1 : kind == 1 ? 0 : kind == 2 ? 1 : testkit::random_below(p);
        };
        const auto horner = [p](const Poly &A, int d, UINT64 x) {
            UINT64 r = 0;
            for (int i = d; i >= 0; i--) r = testkit::ref_addmod(testkit::ref_mulmod(r, x, p), A[i], p);
            return r;
        };
        std::vector<int> counts;
        for (int n = 1; n <= 80; ++n) counts.push_back(n);
        counts.push_back(203);
        for (int d : {0, 1, 2, 5, 17, 64}) {
            for (int n : counts) {
                const bool extreme = n == 203;  // every word p - 1
                Poly A(d + 1), X(n), want(n);
                for (auto &a : A) a = extreme ? p - 1 : pick();
                for (auto &x : X) x = extreme ? p - 1 : pick();
                // The expected values are computed before the calls and from X, which neither call
                // writes; the in-place run below works on a copy of X held in G.
                for (int i = 0; i < n; ++i) want[i] = horner(A, d, X[i]);
                testkit::GuardWords G(n);
                polmultieval64s(A.data(), d, X.data(), G.data(), n, p);
                ASSERT_TRUE(G.intact());
                ASSERT_EQ(G.words(n), want) << "p=" << p << " d=" << d << " n=" << n;
                G.load(X);
                polmultieval64s(A.data(), d, G.data(), G.data(), n, p);  // Y = X
                ASSERT_TRUE(G.intact());
                ASSERT_EQ(G.words(n), want) << "p=" << p << " d=" << d << " n=" << n << " in place";
            }
        }
    }
}

TEST(PolyEval, MultiEvalInOrderAndInPlace) {
    const UINT64 p = P63;
    Poly A = polyref::random_poly(17, p);
    UINT64 X[8], Y[9];
    for (auto &x : X) x = testkit::random_below(p);
    // Y has one word more than the eight points, a marker that shows a write past the end.
    Y[8] = kGuardMarker;
    polmultieval64s(A.data(), 17, X, Y, 8, p);
    for (int i = 0; i < 8; i++) EXPECT_EQ(Y[i], poleval64s(A.data(), 17, X[i], p));
    EXPECT_EQ(Y[8], kGuardMarker);
    polmultieval64s(A.data(), 17, X, X, 8, p);  // Y = X
    EXPECT_TRUE(vecequal64s(X, Y, 8));
    // X now holds the values, not the points, since the call before ran in place. That does not
    // matter here: the zero polynomial gives 0 everywhere.
    polmultieval64s(A.data(), -1, X, Y, 3, p);
    EXPECT_EQ(Y[0], 0u);
    EXPECT_EQ(Y[2], 0u);
    // Only three results were asked for, so Y[3] keeps its earlier value. X[3] holds that same
    // value since the in-place call.
    EXPECT_EQ(Y[3], X[3]);
}

TEST(PolyAddSub, DegreesAndStripping) {
    const UINT64 p = 101;
    UINT64 A[] = {1, 1, 1}, B[] = {0, 0, 100}, C[4];
    // The leading words cancel, 1 + 100 = 101 = 0 modulo p, so the returned degree drops from 2 to
    // 1.
    EXPECT_EQ(poladd64s(A, B, C, 2, 2, p), 1);  // (x^2+x+1) + 100x^2 = x + 1
    EXPECT_EQ(C[0], 1u);
    EXPECT_EQ(C[1], 1u);
    EXPECT_EQ(polsub64s(A, A, C, 2, 2, p), -1);
    UINT64 N[] = {100, 100, 100};
    EXPECT_EQ(poladd64s(A, N, C, 2, 2, p), -1);

    UINT64 b2[] = {3, 0, 7};
    C[3] = kGuardMarker;
    // An operand of degree -1 may be null. The other one then decides the result, and C must still
    // receive all three words.
    EXPECT_EQ(poladd64s(nullptr, b2, C, -1, 2, p), 2);
    EXPECT_EQ(C[0], 3u);
    EXPECT_EQ(C[1], 0u);
    EXPECT_EQ(C[2], 7u);
    // Zero minus B negates each word: 101 - 3 = 98 and 101 - 7 = 94. A plain p - b would turn the
    // 0 into 101, which is not a reduced residue.
    EXPECT_EQ(polsub64s(nullptr, b2, C, -1, 2, p), 2);
    EXPECT_EQ(C[0], 98u);
    EXPECT_EQ(C[1], 0u);  // 0 stays 0
    EXPECT_EQ(C[2], 94u);
    EXPECT_EQ(C[3], kGuardMarker);
    EXPECT_EQ(poladd64s(b2, nullptr, C, 2, -1, p), 2);
    EXPECT_EQ(C[2], 7u);
    EXPECT_EQ(polsub64s(b2, nullptr, C, 2, -1, p), 2);
    EXPECT_EQ(C[0], 3u);
    EXPECT_EQ(poladd64s(nullptr, nullptr, C, -1, -1, p), -1);
    EXPECT_EQ(polsub64s(nullptr, nullptr, C, -1, -1, p), -1);
}

TEST(PolyAddSub, RandomAgainstReferenceAndAliasing) {
    // Modulo 2 leading words cancel often, which exercises the stripping of the degree.
    for (UINT64 p : {(UINT64)2, (UINT64)101, P63}) {
        for (int dA = -1; dA <= 12; dA++) {
            for (int dB = -1; dB <= 12; dB += 3) {
                Poly A = polyref::random_poly(dA, p), B = polyref::random_poly(dB, p);
                const int m = std::max(dA, dB);
                Poly sum(m + 1, 0), dif(m + 1, 0);
                for (int i = 0; i <= m; i++) {
                    // The shorter operand counts as 0 above its degree. With both degrees -1, m is
                    // -1 and the loop does not run.
                    UINT64 a = i <= dA ? A[i] : 0, b = i <= dB ? B[i] : 0;
                    sum[i] = testkit::ref_addmod(a, b, p);
                    dif[i] = testkit::ref_submod(a, b, p);
                }
                Poly C(m + 2, kGuardMarker);
                int d = poladd64s(A.data(), B.data(), C.data(), dA, dB, p);
                EXPECT_EQ(d, polyref::degree(sum, m + 1));
                // All m + 1 words are compared, not just those up to the returned degree, so
                // cancelled leading words must be written as 0.
                EXPECT_TRUE(vecequal64s(C.data(), sum.data(), m + 1));
                EXPECT_EQ(C[m + 1], kGuardMarker);
                d = polsub64s(A.data(), B.data(), C.data(), dA, dB, p);
                EXPECT_EQ(d, polyref::degree(dif, m + 1));
                EXPECT_TRUE(vecequal64s(C.data(), dif.data(), m + 1));
                // C == A and C == B (arrays with room for the result).
                Poly A2 = A, B2 = B;
                // The result needs max(dA, dB) + 1 words, so an operand that doubles as the output
                // is enlarged first. The degrees passed stay dA and dB. d still holds the degree
                // of the difference from the call above.
                A2.resize(m + 1);
                B2.resize(m + 1);
                EXPECT_EQ(polsub64s(A2.data(), B.data(), A2.data(), dA, dB, p), d);
                EXPECT_TRUE(vecequal64s(A2.data(), dif.data(), m + 1));
                EXPECT_EQ(polsub64s(A.data(), B2.data(), B2.data(), dA, dB, p), d);
                EXPECT_TRUE(vecequal64s(B2.data(), dif.data(), m + 1));
            }
        }
    }
}

TEST(PolyScale, ScalarMultipleAndMonic) {
    const UINT64 p = 101;
    UINT64 A[] = {0, 5, 100, kGuardMarker};
    polscamul64s(1, A, 2, p);
    EXPECT_EQ(A[1], 5u);
    // The all-ones word means -1, not its residue: 5 becomes 101 - 5 = 96. Reduced modulo 101 the
    // word would be 78, and 5 would become 87.
    polscamul64s(~(UINT64)0, A, 2, p);
    EXPECT_EQ(A[0], 0u);
    EXPECT_EQ(A[1], 96u);
    EXPECT_EQ(A[2], 1u);
    // p - 1 is -1 as well, so this second negation restores 0, 5, 100.
    polscamul64s(p - 1, A, 2, p);
    EXPECT_EQ(A[0], 0u);
    EXPECT_EQ(A[1], 5u);
    EXPECT_EQ(A[2], 100u);
    // 103 acts as 2: 5 becomes 10, and 100 becomes 200 - 101 = 99.
    polscamul64s(103, A, 2, p);  // c need not be reduced
    EXPECT_EQ(A[1], 10u);
    EXPECT_EQ(A[2], 99u);
    EXPECT_EQ(A[3], kGuardMarker);
    polscamul64s(7, A, -1, p);
    EXPECT_EQ(A[1], 10u);

    UINT64 M[] = {4, 2, kGuardMarker};
    // The inverse of the leading 2 is 51 modulo 101, and 4 * 51 = 204 = 2.
    monic64s(M, 1, p);
    EXPECT_EQ(M[0], 2u);
    EXPECT_EQ(M[1], 1u);
    EXPECT_EQ(M[2], kGuardMarker);
    UINT64 N[] = {7, 9, 1};
    monic64s(N, 2, p);
    EXPECT_EQ(N[0], 7u);
    EXPECT_EQ(N[1], 9u);
    monic64s(N, -1, p);

    // Large prime, any word as the scalar, against the reference.
    for (int d = 0; d <= 40; d += 5) {
        Poly B = polyref::random_poly(d, P63);
        Poly S = B;
        UINT64 c = testkit::random_word();
        // All ones would be taken as -1, which the reference product with c % P63 does not
        // reproduce, so the draw is replaced.
        if (c == 1 || c == ~(UINT64)0) c = 2;
        polscamul64s(c, S.data(), d, P63);
        for (int i = 0; i <= d; i++) EXPECT_EQ(S[i], testkit::ref_mulmod(c % P63, B[i], P63));
        Poly T = B;
        monic64s(T.data(), d, P63);
        EXPECT_EQ(T[d], 1u);
        const UINT64 u = testkit::ref_inverse(B[d], P63);
        for (int i = 0; i < d; i++) EXPECT_EQ(T[i], testkit::ref_mulmod(u, B[i], P63));
    }
}

TEST(PolyDiff, DerivativeAndInPlace) {
    const UINT64 p = 101;
    UINT64 A[] = {0, 1, 0, 1}, D[4] = {kGuardMarker, kGuardMarker, kGuardMarker, kGuardMarker};
    // The derivative of x^3 + x is 3x^2 + 1: three words are written and the marker at D[3] stays.
    EXPECT_EQ(poldiff64s(A, 3, D, p), 2);
    EXPECT_EQ(D[0], 1u);
    EXPECT_EQ(D[1], 0u);
    EXPECT_EQ(D[2], 3u);
    EXPECT_EQ(D[3], kGuardMarker);
    UINT64 c[] = {5};
    EXPECT_EQ(poldiff64s(c, 0, D, p), -1);
    EXPECT_EQ(poldiff64s(nullptr, -1, D, p), -1);
    EXPECT_EQ(D[0], 1u);  // nothing written for constants
    // The exponent is the multiplier: x^3 + 1 mod 3 has derivative 0.
    UINT64 X3[] = {1, 0, 0, 1};
    EXPECT_EQ(poldiff64s(X3, 3, D, 3), -1);
    // In place equals separate, large prime.
    Poly B = polyref::random_poly(30, P63), E(30);
    int d = poldiff64s(B.data(), 30, E.data(), P63);
    for (int i = 1; i <= 30; i++) EXPECT_EQ(E[i - 1], testkit::ref_mulmod(i, B[i], P63));
    EXPECT_EQ(poldiff64s(B.data(), 30, B.data(), P63), d);
    // Only the 30 result words are compared; B[30] lies above the derivative.
    EXPECT_TRUE(vecequal64s(B.data(), E.data(), 30));
}

TEST(PolyTranslate, TaylorShift) {
    const UINT64 p = 101;
    UINT64 A[] = {0, 0, 1}, B[4] = {kGuardMarker, kGuardMarker, kGuardMarker, kGuardMarker};
    // (x + 1)^2 = x^2 + 2x + 1.
    poltranslate64s(A, 2, 1, B, p);
    EXPECT_EQ(B[0], 1u);
    EXPECT_EQ(B[1], 2u);
    EXPECT_EQ(B[2], 1u);
    EXPECT_EQ(B[3], kGuardMarker);
    poltranslate64s(A, 2, 0, B, p);
    EXPECT_TRUE(polequal64s(A, B, 2));
    UINT64 c[] = {42};
    // A shift leaves a constant unchanged and writes one word; B[1] is still the 0 of the x^2
    // copied before.
    poltranslate64s(c, 0, 5, B, p);
    EXPECT_EQ(B[0], 42u);
    EXPECT_EQ(B[1], 0u);
    // Degree -1 writes nothing, so B[0] keeps 42.
    poltranslate64s(c, -1, 5, B, p);
    EXPECT_EQ(B[0], 42u);
    // B(y) = A(y + a) at random points, large prime; a = p - c shifts by -c.
    for (int d : {1, 7, 25}) {
        Poly P = polyref::random_poly(d, P63), Q(d + 1);
        const UINT64 a = testkit::random_below(P63);
        poltranslate64s(P.data(), d, a, Q.data(), P63);
        // A shift never changes the leading coefficient.
        EXPECT_EQ(Q[d], P[d]);
        for (int t = 0; t < 4; t++) {
            UINT64 y = testkit::random_below(P63);
            // Comparing values avoids a second Taylor shift as reference. Two different
            // polynomials of degree at most 25 agree at no more than 25 of the nearly 2^63 points,
            // so four random ones suffice.
            EXPECT_EQ(poleval64s(Q.data(), d, y, P63), poleval64s(P.data(), d, testkit::ref_addmod(y, a, P63), P63));
        }
    }
}

}  // namespace
