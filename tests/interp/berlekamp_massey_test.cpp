// BerlekampMassey64s: the fixed cases, the -1 result, work-array and output
// bounds, sums of random geometric terms modulo a prime near 2^62, and its
// shift-register form against the Euclidean one.
#include <gtest/gtest.h>

#include <algorithm>

#include "guard_words.h"
#include "poly_reference.h"
#include "interp/massey.h"

using namespace polyref;
using testkit::GuardWords;
using testkit::kGuardMarker;
using testkit::P62;

namespace {

struct BMResult {
    int d;
    Poly lambda;
    bool w_untouched;
};

// BerlekampMassey64s with L (floor(N/2)+1 words) and W (6*floor(N/2)+3 words)
// exactly sized and guarded; L is prefilled with the guard marker.
BMResult bm(const std::vector<UINT64> &a, UINT64 p) {
    const int N = (int)a.size(), m = N / 2;
    GuardWords L((size_t)m + 1), W((size_t)(6 * m + 3));
    BMResult r;
    r.d = BerlekampMassey64s(a.data(), N, L.data(), W.data(), p);
    EXPECT_TRUE(L.intact());
    EXPECT_TRUE(W.intact());
    r.w_untouched = W.untouched();
    if (r.d >= 0)
        r.lambda = L.words(r.d + 1);
    else
        EXPECT_TRUE(L.untouched());
    return r;
}

// a_i = sum_j c_j r_j^i, i < N.
std::vector<UINT64> geometric_sum(const std::vector<UINT64> &c, const std::vector<UINT64> &r, int N, UINT64 p) {
    std::vector<UINT64> a(N, 0);
    for (size_t j = 0; j < r.size(); ++j) {
        UINT64 x = c[j];
        for (int i = 0; i < N; ++i) {
            a[i] = testkit::ref_addmod(a[i], x, p);
            x = testkit::ref_mulmod(x, r[j], p);
        }
    }
    return a;
}

}  // namespace

TEST(BerlekampMassey, FixedCases) {
    const UINT64 p = 101;
    struct Case {
        std::vector<UINT64> a;
        int d;
        Poly lambda;
        bool w_untouched;
    };
    const Case cases[] = {
        {{}, 0, {1}, true},
        {{9}, 0, {1}, true},
        {{0, 0, 0, 0}, 0, {1}, true},
        {{3, 21}, 1, {94, 1}, false},        // 3 * 7^i: x - 7
        {{1, 2, 4, 0}, 1, {99, 1}, false},   // trailing zero, then the odd 4 dropped
        {{0, 0, 0, 5}, 0, {1}, false},       // R is a constant below degree m
        {{1, 1, 2, 3, 5, 8}, 2, {100, 100, 1}, false},  // Fibonacci: x^2 - x - 1
        {{0, 1, 1, 2, 3, 5}, 2, {100, 100, 1}, false},  // a_0 = 0: a general first step
        {{2, 0, 2, 0, 2}, 2, {100, 0, 1}, false},       // 1^i + (-1)^i: x^2 - 1
    };
    for (const Case &c : cases) {
        BMResult r = bm(c.a, p);
        EXPECT_EQ(r.d, c.d);
        EXPECT_EQ(r.lambda, c.lambda);
        EXPECT_EQ(r.w_untouched, c.w_untouched);
    }
}

TEST(BerlekampMassey, NegativeLengthIsTheEmptySequence) {
    UINT64 a[1] = {5}, L[2] = {kGuardMarker, kGuardMarker}, W[3] = {kGuardMarker, kGuardMarker, kGuardMarker};
    for (int N : {-1, -2, -7}) {
        EXPECT_EQ(BerlekampMassey64s(a, N, L, W, 101), 0);
        EXPECT_EQ(L[0], 1u);
        EXPECT_EQ(L[1], kGuardMarker);
        EXPECT_EQ(W[0], kGuardMarker);
    }
}

TEST(BerlekampMassey, AllUsedTermsZeroGivesMinusOne) {
    for (const std::vector<UINT64> &a : {std::vector<UINT64>{0, 0, 5}, {0, 0, 0, 0, 7, 0}}) {
        BMResult r = bm(a, 101);
        EXPECT_EQ(r.d, -1);
    }
}

TEST(BerlekampMassey, GeometricSumsNear2To62) {
    for (int t = 1; t <= 40; ++t) {
        for (int rep = 0; rep < 3; ++rep) {
            std::vector<UINT64> r = distinct_nonzero(t, P62), c = distinct_nonzero(t, P62);
            std::vector<UINT64> a = geometric_sum(c, r, 2 * t + 1, P62);
            BMResult even = bm(std::vector<UINT64>(a.begin(), a.end() - 1), P62);
            ASSERT_EQ(even.d, t);
            ASSERT_EQ(even.lambda.back(), 1u);
            for (UINT64 x : r) ASSERT_EQ(eval(even.lambda, x, P62), 0u);
            ASSERT_EQ(even.lambda, from_roots(r, P62));
            // It annihilates the whole sequence.
            for (int i = 0; i + t < 2 * t + 1; ++i) {
                UINT64 s = 0;
                for (int k = 0; k <= t; ++k) s = testkit::ref_addmod(s, testkit::ref_mulmod(even.lambda[k], a[i + k], P62), P62);
                ASSERT_EQ(s, 0u);
            }
            BMResult odd = bm(a, P62);
            ASSERT_EQ(odd.d, t);
            ASSERT_EQ(odd.lambda, even.lambda);
            // More terms than needed give the same recurrence.
            BMResult longer = bm(geometric_sum(c, r, 2 * t + 6, P62), P62);
            ASSERT_EQ(longer.lambda, even.lambda);
        }
    }
}

TEST(BerlekampMassey, BothReductionFormsNear2To63) {
    for (UINT64 p : {testkit::P63, (1ULL << 62) + 135, 1152921504606846883ULL}) {
        for (int t = 1; t <= 30; t += 7) {
            std::vector<UINT64> r = distinct_nonzero(t, p), c = distinct_nonzero(t, p);
            BMResult res = bm(geometric_sum(c, r, 2 * t, p), p);
            ASSERT_EQ(res.d, t);
            ASSERT_EQ(res.lambda, from_roots(r, p)) << p;
        }
    }
}

TEST(BerlekampMassey, TooFewTermsStillAnnihilateWhatWasUsed) {
    // 2k < 2t terms of a t-term sum: a recurrence of degree at most k that
    // holds on the terms used.
    for (int iter = 0; iter < 50; ++iter) {
        int t = 3 + (int)testkit::random_below(10), k = 1 + (int)testkit::random_below(t - 1);
        std::vector<UINT64> a = geometric_sum(distinct_nonzero(t, P62), distinct_nonzero(t, P62), 2 * k, P62);
        BMResult r = bm(a, P62);
        ASSERT_GE(r.d, 0);
        ASSERT_LE(r.d, k);
        ASSERT_EQ(r.lambda.back(), 1u);
        for (int i = 0; i + r.d < 2 * k; ++i) {
            UINT64 s = 0;
            for (int j = 0; j <= r.d; ++j) s = testkit::ref_addmod(s, testkit::ref_mulmod(r.lambda[j], a[i + j], P62), P62);
            ASSERT_EQ(s, 0u);
        }
    }
}

namespace {

// The Euclidean form on plain vectors, step by step as the function's
// remainder sequence: the reference for the shift-register path.
std::pair<int, Poly> euclid_bm(const std::vector<UINT64> &a, UINT64 p) {
    int N = (int)a.size();
    while (N > 0 && a[N - 1] == 0) --N;
    const int m = N / 2, n = 2 * m;
    if (n == 0) return {0, {1}};
    Poly A(n + 1, 0), B(n);
    A[n] = 1;
    for (int i = 0; i < n; ++i) B[i] = a[n - 1 - i];
    B = trimmed(B);
    if (B.empty()) return {-1, {}};
    if (deg(B) < m) return {0, {1}};
    Poly V0 = {}, V1 = {1};
    for (;;) {
        Poly Q, R;
        divrem(A, B, p, Q, R);
        const Poly V = trimmed(add(V0, mul(Poly{p - 1}, mul(trimmed(Q), V1, p), p), p));
        A = B, B = trimmed(R), V0 = V1, V1 = V;
        if (deg(B) < m) break;
    }
    return {deg(V1), monic(V1, p)};
}

// Sequences for the comparison: sums of t geometric terms (some ratios
// repeated), one with an extra term at i = 0 (a root 0 of Lambda), leading
// zeros, plain random words (order about n/2), and a last-term jump (order
// above the bound).
std::vector<UINT64> test_sequence(int kind, int t, int N, UINT64 p) {
    std::vector<UINT64> r = distinct_nonzero(t, p), c = distinct_nonzero(t, p);
    if (kind == 1 && t > 2) r[1] = r[0];
    std::vector<UINT64> a = geometric_sum(c, r, N, p);
    if (kind == 2 && N > 0) a[0] = testkit::ref_addmod(a[0], 1 + testkit::random_below(p - 1), p);
    if (kind == 3)
        for (int i = 0; i < N && i < 3; ++i) a[i] = 0;
    if (kind == 4)
        for (auto &x : a) x = testkit::random_below(p);
    if (kind == 5 && N > 0) {
        // One ratio, then a jump in the last term: the order passes n/2 at
        // the last step, after the shift-register form has done its work.
        a = geometric_sum({c[0]}, {r[0]}, N, p);
        a[N - 1] = testkit::ref_addmod(a[N - 1], 1, p);
    }
    return a;
}

}  // namespace

namespace {

// The shift-register form on its own (on AVX-512 the function takes the
// remainder sequence instead, so this is where it runs there): wherever it
// gives an order it is the Euclidean one with the same feedback polynomial,
// and it gives one for a sum of at most n/2 geometric terms (kind 0); it
// writes no word of L past the order and none of W past its 2(m+1) words.
void check_shift_register_form(const std::vector<UINT64> &a, int kind, int t, const std::pair<int, Poly> &want,
                               UINT64 p) {
    int N = (int)a.size();
    while (N > 0 && a[N - 1] == 0) --N;
    const int m = N / 2, n = 2 * m;
    if (n == 0) return;
    GuardWords L((size_t)m + 1), W((size_t)(2 * m + 2));
    const int d = sparsemod::massey(a.data(), n, m, L.data(), W.data(), p, recip1(p));
    EXPECT_TRUE(L.intact());
    EXPECT_TRUE(W.intact());
    if (kind == 0 && N >= 2 * t) ASSERT_GE(d, 0) << p << " t " << t << " N " << N;
    if (d < 0) return;
    ASSERT_EQ(d, want.first) << p << " kind " << kind << " t " << t << " N " << N;
    ASSERT_EQ(L.words(d + 1), want.second) << p << " kind " << kind << " t " << t;
    ASSERT_TRUE(L.untouched_from((size_t)d + 1));
}

}  // namespace

// Lengths on both sides of the point (64 terms) where the shift-register
// form is tried first, against the Euclidean reference: the function, and
// the shift-register form by itself.
TEST(BerlekampMassey, ShiftRegisterFormAgreesWithEuclid) {
    // (On AVX-512 the function runs the remainder sequence, eight lanes, for
    // every p.)
    for (UINT64 p : {testkit::P63, P62, (UINT64)1152921504606846883ULL, (UINT64)101}) {
        for (int iter = 0; iter < 60; ++iter) {
            const int kind = iter % 6;
            const int t = 1 + (int)testkit::random_below(p == 101 ? 45 : 70);
            const int N = 2 * t + (int)testkit::random_below(8) - 2;
            if (N < 0) continue;
            const std::vector<UINT64> a = test_sequence(kind, t, N, p);
            const auto want = euclid_bm(a, p);
            BMResult got = bm(a, p);
            ASSERT_EQ(got.d, want.first) << p << " kind " << kind << " t " << t << " N " << N;
            if (want.first >= 0) ASSERT_EQ(got.lambda, want.second) << p << " kind " << kind << " t " << t;
            check_shift_register_form(a, kind, t, want, p);
            if (HasFatalFailure()) return;
        }
    }
}
