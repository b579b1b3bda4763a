// evalinit64s, evalnext64s, evaladd64s, powmodPnew: the fixed cases, every
// length of the unrolled and vector loops, extreme operands, and randomized
// agreement with 128-bit products and sums.
#include <gtest/gtest.h>

#include "../poly/reference.h"
#include "interp/evalnext.h"

using namespace polyref;
using testkit::P63;

namespace {

typedef std::vector<UINT64> W;

// Primes for the randomized checks: near 2^63, below 2^52 and 2^50 (where
// vector products may take other routes), and small.
const UINT64 kSeqPrimes[] = {P63, testkit::P62, 4503599627370449ULL /* 2^52 - 47 */,
                             1125899906842597ULL /* 2^50 - 27 */, 4294967291ULL, 101, 3, 2};

W run_next(W V, const W &Z, UINT64 p) {
    Guarded G(V.size());
    G.load(V);
    evalnext64s(G.data(), Z.data(), (int)V.size(), p);
    EXPECT_TRUE(G.guards_intact());
    return W(G.w.begin(), G.w.begin() + V.size());
}

}  // namespace

TEST(EvalSeq, FixedCases) {
    UINT64 E[3] = {0, 1, 5};
    evalinit64s(E, 3, 3, 101);
    EXPECT_EQ(W(E, E + 3), (W{1, 3, 41}));
    EXPECT_EQ(run_next({1, 3, 41}, {1, 3, 41}, 101), (W{1, 9, 65}));
    // t <= 0: nothing is read or written.
    evalinit64s(E, 0, 3, 101);
    evalinit64s(nullptr, -4, 3, 101);
    evalnext64s(nullptr, nullptr, -1, 101);
    EXPECT_EQ(W(E, E + 3), (W{1, 3, 41}));
}

TEST(EvalSeq, InitAgainstPowers) {
    for (UINT64 p : kSeqPrimes) {
        const UINT64 a = testkit::random_below(p);
        W E = {0, 1, 2, 63, 64, 1000003, ~(UINT64)0 >> 1, (UINT64)1 << 63, ~(UINT64)0};  // words at or above 2^63 too
        for (int i = 0; i < 20; ++i) E.push_back(testkit::random_word() >> testkit::random_below(64));
        Guarded G(E.size());
        G.load(E);
        evalinit64s(G.data(), (int)E.size(), a, p);
        EXPECT_TRUE(G.guards_intact());
        for (size_t j = 0; j < E.size(); ++j) ASSERT_EQ(G.w[j], pow_mod(a, E[j], p)) << p << " " << E[j];
    }
}

TEST(EvalSeq, NextEveryLengthAndExtremes) {
    for (UINT64 p : kSeqPrimes) {
        for (int t = 0; t <= 40; ++t) {
            W V(t), Z(t);
            for (int j = 0; j < t; ++j) V[j] = testkit::random_below(p), Z[j] = testkit::random_below(p);
            if (t > 3) V[0] = Z[0] = p - 1, V[1] = 0, Z[2] = 1, V[3] = p - 1, Z[3] = 1;
            W want(t);
            for (int j = 0; j < t; ++j) want[j] = testkit::ref_mulmod(V[j], Z[j], p);
            ASSERT_EQ(run_next(V, Z, p), want) << p << " " << t;
        }
        // Every operand p - 1 over a long run.
        W V(1000, p - 1);
        ASSERT_EQ(run_next(V, V, p), W(1000, testkit::ref_mulmod(p - 1, p - 1, p))) << p;
    }
}

// Both kernels of evalnext64s, whichever the processor runs, write the same
// words as 128-bit products, at every length around the vector widths.
TEST(EvalSeq, NextKernelsAgree) {
#ifdef SPARSEMOD_HAVE_X8
    const bool vector = sparsemod::has_x8();
#else
    const bool vector = false;
#endif
    for (UINT64 p : kSeqPrimes) {
        const RECIP R = recip1(p);
        for (int t : {1, 7, 8, 9, 15, 16, 17, 31, 33, 100, 1001}) {
            W V(t), Z(t);
            for (int j = 0; j < t; ++j) V[j] = testkit::random_below(p), Z[j] = testkit::random_below(p);
            V[0] = Z[0] = p - 1;
            W want(t);
            for (int j = 0; j < t; ++j) want[j] = testkit::ref_mulmod(V[j], Z[j], p);
            Guarded S(t), X(t);
            S.load(V);
            X.load(V);
            sparsemod::evalnext_scalar(S.data(), Z.data(), t, R);
            ASSERT_EQ(W(S.w.begin(), S.w.begin() + t), want) << p << " " << t;
            ASSERT_TRUE(S.guards_intact());
#ifdef SPARSEMOD_HAVE_X8
            if (vector) {
                sparsemod::evalnext_avx512(X.data(), Z.data(), t, R);
                ASSERT_EQ(W(X.w.begin(), X.w.begin() + t), want) << p << " " << t;
                ASSERT_TRUE(X.guards_intact());
            }
#endif
        }
    }
    if (!vector) GTEST_SKIP() << "no AVX-512 on this processor: the scalar kernel only";
}

TEST(EvalSeq, AddFixedCases) {
    const int C[3] = {1, 1, 2};
    Guarded S(3);
    const UINT64 V1[4] = {5, 7, 3, 2};
    EXPECT_EQ(evaladd64s(V1, 0, C, 2, S.data(), 101), 2);
    EXPECT_EQ(W(S.w.begin(), S.w.begin() + 3), (W{5, 7, 5}));
    const UINT64 V2[4] = {5, 7, 3, 98};
    EXPECT_EQ(evaladd64s(V2, 12345, C, 2, S.data(), 101), 1);
    EXPECT_EQ(W(S.w.begin(), S.w.begin() + 3), (W{5, 7, 0}));
    // An empty first group: S[0] = 0 and group 1 starts at entry 0;
    // negative counts read nothing.
    const int C0[3] = {0, 2, -3};
    EXPECT_EQ(evaladd64s(V1, 0, C0, 2, S.data(), 101), 1);
    EXPECT_EQ(W(S.w.begin(), S.w.begin() + 3), (W{0, 12, 0}));
    const int Z[2] = {0, 0};
    EXPECT_EQ(evaladd64s(V1, 0, Z, 1, S.data(), 101), -1);
    EXPECT_TRUE(S.guards_intact());
    Guarded none(0);
    EXPECT_EQ(evaladd64s(V1, 0, C, -1, none.data(), 101), -1);
    EXPECT_EQ(evaladd64s(V1, 0, C, -7, none.data(), 101), -7);
    EXPECT_EQ(none.w[0], kGuard);
}

// Group sums at every p, every word p - 1 included: the 128-bit sum of a
// group (below 2^95) reduced once gives the residue of the modular sums.
TEST(EvalSeq, AddAgainstModularSums) {
    for (UINT64 p : kSeqPrimes) {
        const std::vector<int> C = {3, 0, 1, 17, 2000, 5, -1, 64};
        size_t total = 0;
        for (int c : C) total += c > 0 ? c : 0;
        W V(total);
        for (auto &v : V) v = testkit::random_below(p);
        for (int allmax = 0; allmax < 2; ++allmax) {
            if (allmax) V.assign(total, p - 1);
            Guarded S(C.size());
            const int d = evaladd64s(V.data(), 0, C.data(), (int)C.size() - 1, S.data(), p);
            EXPECT_TRUE(S.guards_intact());
            W want;
            size_t pos = 0;
            for (int c : C) {
                UINT64 s = 0;
                for (int i = 0; i < c; ++i) s = testkit::ref_addmod(s, V[pos++], p);
                want.push_back(s);
            }
            ASSERT_EQ(W(S.w.begin(), S.w.begin() + C.size()), want) << p;
            ASSERT_EQ(d, degree(want, (int)want.size())) << p;
        }
    }
}

TEST(EvalSeq, PowmodPnew) {
    const RECIP R = recip1(101);
    UINT64 T[64];
    for (int j = 0; j < 64; ++j) T[j] = (UINT64)(j * 7 % 101);  // not the powers of any a
    for (long long n : {0LL, 1LL, 33LL, 63LL}) EXPECT_EQ(powmodPnew(5, n, T, R), T[n]);
    EXPECT_EQ(powmodPnew(5, 100, T, R), T[50] * T[50] % 101);
    EXPECT_EQ(powmodPnew(5, 101, T, R), T[50] * T[50] % 101 * 5 % 101);
    testkit::ChildResult r = testkit::run_in_child([&] { powmodPnew(5, -1, T, R); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "powmod -ve\n");
    for (UINT64 p : kSeqPrimes) {
        const RECIP Rp = recip1(p);
        const UINT64 a = testkit::random_below(p);
        for (int j = 0; j < 64; ++j) T[j] = pow_mod(a, j, p);
        for (long long n : {64LL, 65LL, 127LL, 128LL, 1000003LL, (long long)(~(UINT64)0 >> 1)})
            ASSERT_EQ(powmodPnew(a, n, T, Rp), pow_mod(a, (UINT64)n, p)) << p << " " << n;
        for (int i = 0; i < 20; ++i) {
            const long long n = (long long)(testkit::random_word() >> (1 + testkit::random_below(63)));
            ASSERT_EQ(powmodPnew(a, n, T, Rp), pow_mod(a, (UINT64)n, p)) << p << " " << n;
        }
    }
}
