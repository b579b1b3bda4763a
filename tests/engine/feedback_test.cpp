#include "feedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

using sparse_interp::feedback_half_gcd;
using sparse_interp::feedback_polynomial;
using sparse_interp::kFeedbackCrossover;
using sparse_interp::PolyRing;
using testkit::P62;
using testkit::P63;
using testkit::P101;

// The largest c*2^26 + 1 below 2^62: products by transforms.
UINT64 transform_prime() {
    for (UINT64 c = ((1ULL << 62) - 2) >> 26;; --c)
        if (testkit::ref_is_prime((c << 26) + 1)) return (c << 26) + 1;
}

const UINT64 kTransformPrime = transform_prime();
const UINT64 kPrimes[] = {kTransformPrime, P63, P62, P101, 3};  // (3: many long quotients)

// The library's result: degree and L[0..degree] (the sentinel words of L
// past it, all of L on -1).
struct Feedback {
    int degree;
    std::vector<UINT64> L;
    bool operator==(const Feedback &o) const { return degree == o.degree && L == o.L; }
};

constexpr UINT64 kSentinel = 0xdeadbeefULL;

Feedback library(const std::vector<UINT64> &a, UINT64 p) {
    const int N = (int)a.size();
    std::vector<UINT64> L(N / 2 + 1, kSentinel), W(6 * (N / 2) + 3);
    return {BerlekampMassey64s(a.data(), N, L.data(), W.data(), p), L};
}

// The half-gcd against the library on a, with a label for failures, and
// the form that chooses between them from the crossover on (below it, it is
// the library's).
void expect_same(const PolyRing &R, const std::vector<UINT64> &a, const std::string &what) {
    const Feedback want = library(a, R.p());
    for (bool half : {true, false}) {
        if (!half && a.size() < kFeedbackCrossover) continue;
        std::vector<UINT64> L(a.size() / 2 + 1, kSentinel);
        const int d = half ? feedback_half_gcd(R, a.data(), a.size(), L.data())
                           : feedback_polynomial(R, a.data(), a.size(), L.data());
        EXPECT_EQ((Feedback{d, L}), want) << what << (half ? " (half-gcd)" : " (dispatch)") << " N = " << a.size()
                                          << " p = " << R.p();
    }
}

std::vector<UINT64> random_values(std::mt19937_64 &rng, size_t n, UINT64 p) {
    std::vector<UINT64> a(n);
    for (UINT64 &x : a) x = rng() % p;
    return a;
}

// a[i] = sum_j c_j r_j^i for t random non-zero c_j, r_j.
std::vector<UINT64> geometric(std::mt19937_64 &rng, int t, size_t N, UINT64 p) {
    std::vector<UINT64> a(N, 0);
    for (int j = 0; j < t; ++j) {
        const UINT64 c = 1 + rng() % (p - 1), r = 1 + rng() % (p - 1);
        UINT64 v = c;
        for (size_t i = 0; i < N; ++i, v = mulmod64(v, r, p)) a[i] = add64s(a[i], v, p);
    }
    return a;
}

// Shapes with zeros at the ends and inside, short and long: the
// trailing-zero rule, the odd last value, the -1 and the constant results.
TEST(Feedback, ZerosAndShortInputs) {
    std::mt19937_64 rng(11);
    for (UINT64 p : kPrimes) {
        PolyRing R(p);
        for (size_t N : {0ul, 1ul, 2ul, 3ul, 8ul, 9ul, 64ul, 65ul, 1000ul, 1001ul}) {
            const std::vector<UINT64> zero(N, 0);
            expect_same(R, zero, "all zero");
            if (N == 0) continue;
            std::vector<UINT64> a = zero;
            a[N - 1] = 1 + rng() % (p - 1);
            expect_same(R, a, "one value at the end");
            a = zero;
            a[0] = 1 + rng() % (p - 1);
            expect_same(R, a, "one value at the start");
            a = random_values(rng, N, p);
            for (size_t i = 0; i < N / 2; ++i) a[i] = 0;
            expect_same(R, a, "first half zero");
            a = geometric(rng, (int)(N / 8) + 1, N, p);
            for (size_t i = N - N / 3; i < N; ++i) a[i] = 0;
            expect_same(R, a, "geometric, trailing zeros");
            a = geometric(rng, (int)(N / 6) + 1, N, p);
            for (size_t i = 0; i < N; i += 2) a[i] = 0;
            expect_same(R, a, "geometric, every other zero");
            a = random_values(rng, N, p);
            for (size_t i = N / 4; i < N / 2 + N / 8; ++i) a[i] = 0;
            expect_same(R, a, "a run of zeros inside");  // (long quotients)
            a = random_values(rng, N, p);
            for (size_t i = 0; i < N; ++i)
                if (rng() % 3) a[i] = 0;
            expect_same(R, a, "mostly zero");
        }
    }
}

// Sums of t geometric terms, with N below, at and beyond 2t (the longest
// at a transform prime and the widest one).
TEST(Feedback, GeometricSums) {
    std::mt19937_64 rng(12);
    for (UINT64 p : kPrimes) {
        PolyRing R(p);
        for (int t : {0, 1, 2, 5, 40, 255, 256, 700, 2000}) {
            if (t > 256 && p != kTransformPrime && p != P63) continue;
            const std::vector<UINT64> a = geometric(rng, t, 3 * t + 9, p);
            for (size_t N : {(size_t)t + 3, (size_t)2 * t, (size_t)2 * t + 1, (size_t)2 * t + 8, a.size()})
                expect_same(R, std::vector<UINT64>(a.begin(), a.begin() + N), "t = " + std::to_string(t));
        }
    }
}

// Random values, which have no short recurrence, at every kind of length
// around the plain steps inside the half-gcd and the transforms' crossover.
TEST(Feedback, RandomValues) {
    std::mt19937_64 rng(13);
    for (UINT64 p : kPrimes) {
        PolyRing R(p);
        for (size_t N = 1; N < 300; N += 1 + N / 8) expect_same(R, random_values(rng, N, p), "random");
        for (size_t N : {511ul, 1024ul, 4001ul}) expect_same(R, random_values(rng, N, p), "random");
    }
}

// On several threads the long steps' products run side by side: the same
// polynomial (random values, and a sum of geometric terms with a run of
// zeros, whose quotients are long).
TEST(Feedback, SideBySideOnThreads) {
    std::mt19937_64 rng(16);
    PolyRing R(kTransformPrime, 3);
    expect_same(R, random_values(rng, 12000, kTransformPrime), "random, 3 threads");
    std::vector<UINT64> a = geometric(rng, 4000, 8008, kTransformPrime);
    for (size_t i = 3000; i < 4500; ++i) a[i] = 0;
    expect_same(R, a, "geometric with zeros inside, 3 threads");
}

// Lengths at the crossover, where the trailing zeros decide the form.
TEST(Feedback, AcrossTheCrossover) {
    std::mt19937_64 rng(14);
    const size_t C = kFeedbackCrossover;
    PolyRing R(kTransformPrime);
    for (size_t N : {C - 1, C}) expect_same(R, random_values(rng, N, kTransformPrime), "random");
    std::vector<UINT64> a = random_values(rng, C + 4, kTransformPrime);
    for (size_t i = C - 4; i < C + 4; ++i) a[i] = 0;
    expect_same(R, a, "trailing zeros");  // (the library's form)
    std::vector<UINT64> zero(C + 1, 0);
    expect_same(R, zero, "all zero");
    zero.back() = 5;
    expect_same(R, zero, "one value at the end");
}

// The half-gcd reports the values settled as it goes, in order, up to twice
// the degree; a report that throws stops it.
TEST(Feedback, ReportsProgressAndStops) {
    std::mt19937_64 rng(15);
    PolyRing R(kTransformPrime);
    const std::vector<UINT64> a = random_values(rng, 3000, kTransformPrime);
    std::vector<UINT64> L(a.size() / 2 + 1);
    std::vector<size_t> seen;
    const int d = feedback_half_gcd(R, a.data(), a.size(), L.data(), [&](size_t n) { seen.push_back(n); });
    ASSERT_EQ(d, 1500);
    ASSERT_GT(seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 2u * d);
    EXPECT_GE(seen.back(), 2u * d - 64);
    struct Stop {};
    int calls = 0;
    EXPECT_THROW(feedback_half_gcd(R, a.data(), a.size(), L.data(),
                                   [&](size_t) {
                                       if (++calls == 3) throw Stop();
                                   }),
                 Stop);
    EXPECT_EQ(calls, 3);
}

}  // namespace
