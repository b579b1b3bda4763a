// The Karatsuba and Toom-4 paths of polmul64s and polsqr64s against the
// schoolbook product, across the thresholds (the Karatsuba base, the Toom-4
// threshold and the lengths up to which a Toom-4 level and one Karatsuba fit
// the stack scratch, the lengths up to which an aliased output can be copied
// there), with aliased outputs and guard words.
#include <gtest/gtest.h>

#include <utility>

#include "guard_words.h"
#include "poly_reference.h"
#include "testkit.h"

using polyref::Poly;
using testkit::GuardWords;
using testkit::P63;

namespace {

constexpr UINT64 kSmallPrime = 101;
const UINT64 kTestPrimes[] = {P63, kSmallPrime};

// Lengths (degree + 1) on both sides of each threshold.
// (48 and 100 are the Karatsuba thresholds of products and squares, 95-97 the
// lengths whose halves are at the product threshold; Toom-4 from 144 for
// products and 192 for squares, its four lengths modulo 4 there, at 600 and
// at 2049, 764 / 765 where its pieces begin to take a second level; a Toom-4
// level fits the scratch up to 2072 (squares 2340), aliased up to 1488
// (1606), one Karatsuba up to 2600 and 2642; an aliased product can be copied
// beside one Karatsuba up to 1726, an aliased square up to 1744, and beside
// the blocks of the halves up to 4594 and 3973.)
const int kLengths[] = {47,   48,   49,   63,   64,   65,   95,   96,   97,   99,   100,  101,  128,
                        129,  143,  144,  145,  146,  147,  191,  192,  193,  194,  195,  255,  511,
                        512,  599,  600,  601,  602,  603,  764,  765,  768,  1024, 1488, 1489, 1606,
                        1607, 1726, 1727, 1744, 1745, 2048, 2049, 2050, 2051, 2072, 2073, 2340, 2341,
                        2600, 2601, 2642, 2643, 3973, 3974, 4097, 4594, 4595};

// polmul64s on A, B into a fresh array with guard words, and with the output
// as A and as B, against the reference product.
void check_product(const Poly &A, const Poly &B, UINT64 p) {
    const int dA = (int)A.size() - 1, dB = (int)B.size() - 1, n = dA + dB + 1;
    const Poly ref = polyref::mul_summed(A, B, p);
    const int want = polyref::degree(ref, n);
    GuardWords C(n);
    ASSERT_EQ(polmul64s(A.data(), B.data(), C.data(), dA, dB, p), want) << "p=" << p << " dA=" << dA << " dB=" << dB;
    ASSERT_TRUE(vecequal64s(C.data(), ref.data(), n)) << "p=" << p << " dA=" << dA << " dB=" << dB;
    ASSERT_TRUE(C.intact());
    GuardWords A2(n), B2(n);
    A2.load(A);
    B2.load(B);
    ASSERT_EQ(polmul64s(A2.data(), B.data(), A2.data(), dA, dB, p), want);
    ASSERT_TRUE(vecequal64s(A2.data(), ref.data(), n)) << "C = A, p=" << p << " dA=" << dA << " dB=" << dB;
    ASSERT_TRUE(A2.intact());
    ASSERT_EQ(polmul64s(A.data(), B2.data(), B2.data(), dA, dB, p), want);
    ASSERT_TRUE(vecequal64s(B2.data(), ref.data(), n)) << "C = B, p=" << p << " dA=" << dA << " dB=" << dB;
    ASSERT_TRUE(B2.intact());
}

// polsqr64s into a fresh array and in place, and polmul64s(A, A), against
// the reference.
void check_square(const Poly &A, UINT64 p) {
    const int d = (int)A.size() - 1, n = 2 * d + 1;
    const Poly ref = polyref::mul_summed(A, A, p);
    const int want = polyref::degree(ref, n);
    GuardWords C(n), M(n), S(n);
    ASSERT_EQ(polsqr64s(A.data(), C.data(), d, p), want) << "p=" << p << " d=" << d;
    ASSERT_TRUE(vecequal64s(C.data(), ref.data(), n)) << "p=" << p << " d=" << d;
    ASSERT_TRUE(C.intact());
    ASSERT_EQ(polmul64s(A.data(), A.data(), M.data(), d, d, p), want);
    ASSERT_TRUE(vecequal64s(M.data(), ref.data(), n)) << "A*A, p=" << p << " d=" << d;
    ASSERT_TRUE(M.intact());
    S.load(A);
    ASSERT_EQ(polsqr64s(S.data(), S.data(), d, p), want);
    ASSERT_TRUE(vecequal64s(S.data(), ref.data(), n)) << "C = A, p=" << p << " d=" << d;
    ASSERT_TRUE(S.intact());
    // One array as both factors and the output.
    S.load(A);
    ASSERT_EQ(polmul64s(S.data(), S.data(), S.data(), d, d, p), want);
    ASSERT_TRUE(vecequal64s(S.data(), ref.data(), n)) << "C = A = B, p=" << p << " d=" << d;
    ASSERT_TRUE(S.intact());
}

TEST(Karatsuba, EqualLengthsAcrossThresholds) {
    for (UINT64 p : kTestPrimes)
        for (int n : kLengths) check_product(polyref::random_poly(n - 1, p), polyref::random_poly(n - 1, p), p);
}

TEST(Karatsuba, UnequalLengths) {
    // Pieces of the longer factor as long as the shorter, a shorter last piece,
    // and pieces too short for Karatsuba.
    const std::pair<int, int> dims[] = {{64, 65},    {64, 200},    {65, 195},   {70, 1000}, {300, 301},
                                        {700, 2900}, {1500, 4100}, {2049, 6000}, {63, 5000}, {100, 6143},
                                        {47, 3000},  {48, 49},     {48, 1001},  {1726, 1900}};
    for (UINT64 p : kTestPrimes)
        for (auto [na, nb] : dims) {
            const Poly A = polyref::random_poly(na - 1, p), B = polyref::random_poly(nb - 1, p);
            check_product(A, B, p);
            check_product(B, A, p);
        }
}

TEST(Karatsuba, SquaresAcrossThresholds) {
    for (UINT64 p : kTestPrimes)
        for (int n : kLengths) check_square(polyref::random_poly(n - 1, p), p);
}

TEST(Karatsuba, NotNormalisedInputs) {
    // Top words 0: every word of C written, the degree stripped.
    for (UINT64 p : kTestPrimes) {
        Poly A = polyref::random_poly(99, p), B = polyref::random_poly(149, p);
        for (int k = 90; k < 100; k++) A[k] = 0;
        for (int k = 140; k < 150; k++) B[k] = 0;
        check_product(A, B, p);
        check_square(A, p);
    }
}

TEST(Karatsuba, ToomAtEveryPrimeRange) {
    // The Toom-4 interpolation halves, quarters and divides by 3, 9 and 15:
    // at the largest primes below 2^63, 2^62, 2^61 and 2^50, with random
    // operands and with every coefficient p - 1; at 7, the least prime it
    // takes, and at 5, where the product stays Karatsuba.
    const UINT64 primes[] = {P63,
                             testkit::largest_prime_below(1ULL << 62),
                             testkit::largest_prime_below(1ULL << 61),
                             testkit::largest_prime_below(1ULL << 50),
                             7,
                             5};
    for (UINT64 p : primes)
        for (int n : {144, 147, 192, 195, 600, 1027, 2072}) {
            check_product(polyref::random_poly(n - 1, p), polyref::random_poly(n - 1, p), p);
            check_square(polyref::random_poly(n - 1, p), p);
            const Poly M(n, p - 1);
            check_product(M, M, p);
            check_product(M, polyref::random_poly(n - 1, p), p);
            check_square(M, p);
        }
}

TEST(Karatsuba, AllCoefficientsMaximal) {
    // Every coefficient p - 1 at 2^63 - 25: the differences of halves are 0
    // and every sum in the recombination is as large as it gets.
    for (int n : {48, 64, 100, 257, 1000, 2048, 4100}) {
        const Poly A(n, P63 - 1), B(n + 37, P63 - 1);
        check_product(A, A, P63);
        check_product(A, B, P63);
        check_square(A, P63);
    }
}

}  // namespace
