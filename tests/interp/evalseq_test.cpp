// evalinit64s, evalnext64s, evaladd64s, powmodPnew: the fixed cases, every
// length of the unrolled and vector loops, every kernel of evalnext64s the
// processor runs, extreme operands, and randomized agreement with 128-bit
// products and sums.
#include <gtest/gtest.h>

#include "guard_words.h"
#include "poly_reference.h"
#include "interp/evalnext.h"

using namespace polyref;
using testkit::GuardWords;
using testkit::P63;

namespace {

typedef std::vector<UINT64> W;

// Primes for the randomized checks: near 2^63, below 2^52 and 2^50 (where
// vector products may take other routes), and small.
const UINT64 kSeqPrimes[] = {P63, testkit::P62, 4503599627370449ULL /* 2^52 - 47 */,
                             1125899906842597ULL /* 2^50 - 27 */, 4294967291ULL, 101, 3, 2};

W run_next(W V, const W &Z, UINT64 p) {
    GuardWords G(V.size());
    G.load(V);
    evalnext64s(G.data(), Z.data(), (int)V.size(), p);
    EXPECT_TRUE(G.intact());
    return G.words(V.size());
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
        GuardWords G(E.size());
        G.load(E);
        evalinit64s(G.data(), (int)E.size(), a, p);
        EXPECT_TRUE(G.intact());
        for (size_t j = 0; j < E.size(); ++j) ASSERT_EQ(G[j], ref_powmod(a, E[j], p)) << p << " " << E[j];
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

// Every kernel of evalnext64s this processor runs, whichever evalnext64s
// picks here (so the four-lane AVX2 ones run on AVX-512 machines too), on
// every modulus of its range: the words of 128-bit products at every length
// to 40 (every tail of the four- and eight-term rounds) and longer, words 0,
// 1 and p - 1 frequent, every operand p - 1, and V and Z the same array.
// The four-lane choice by p hands each modulus to a kernel that serves it.
TEST(EvalSeq, NextKernelsAgree) {
    using sparsemod::NextRoute;
    const UINT64 top = ~(UINT64)0;
#ifdef SPARSEMOD_HAVE_X8
    const bool x8 = sparsemod::has_x8(), x4 = sparsemod::has_x4_fma();
#else
    const bool x8 = false, x4 = false;
#endif
    struct Kernel {
        NextRoute route;
        UINT64 bound;  // serves p below this
        bool runs;
    };
    const Kernel kernels[] = {{NextRoute::scalar, top, true},          {NextRoute::x8, top, x8},
                              {NextRoute::x4_fma, 1ULL << 50, x4},     {NextRoute::x4_short, 1ULL << 61, x4},
                              {NextRoute::x4_barrett, 1ULL << 62, x4}, {NextRoute::x4_recip, top, x4}};
    const UINT64 moduli[] = {P63,
                             testkit::P62,
                             1ULL << 62,
                             (1ULL << 61) + 15,
                             2305843009213693951ULL /* 2^61 - 1 */,
                             4503599627370449ULL /* 2^52 - 47 */,
                             1125899906842597ULL /* 2^50 - 27 */,
                             1ULL << 40,
                             4294967291ULL,
                             101,
                             3,
                             2};
    std::vector<int> lengths;
    for (int t = 0; t <= 40; ++t) lengths.push_back(t);
    lengths.insert(lengths.end(), {100, 1001});
    for (UINT64 p : moduli) {
        const RECIP R = recip1(p);
        const NextRoute r = sparsemod::evalnext_route_x4(p);
        bool served = false;
        for (const Kernel &k : kernels) served |= k.route == r && p < k.bound;
        EXPECT_TRUE(served) << p;
        for (const Kernel &k : kernels) {
            if (!k.runs || p >= k.bound) continue;
            const auto run = [&](W V, const W &Z, bool alias) {
                GuardWords G(V.size());
                G.load(V);
                sparsemod::evalnext_run(k.route, G.data(), alias ? G.data() : Z.data(), (long long)V.size(), R);
                EXPECT_TRUE(G.intact());
                return G.words(V.size());
            };
            for (int t : lengths) {
                W V(t), Z(t), want(t);
                for (int j = 0; j < t; ++j) {
                    const int kind = (int)testkit::random_below(6);
                    V[j] = kind == 0 ? p - 1 : kind == 1 ? 0 : testkit::random_below(p);
                    Z[j] = kind == 2 ? p - 1 : kind == 3 ? 1 : testkit::random_below(p);
                    want[j] = testkit::ref_mulmod(V[j], Z[j], p);
                }
                ASSERT_EQ(run(V, Z, false), want) << p << " kernel " << (int)k.route << " t " << t;
                for (int j = 0; j < t; ++j) want[j] = testkit::ref_mulmod(V[j], V[j], p);
                ASSERT_EQ(run(V, V, true), want) << p << " kernel " << (int)k.route << " t " << t << " aliased";
            }
            const W M(203, p - 1);
            ASSERT_EQ(run(M, M, false), W(203, testkit::ref_mulmod(p - 1, p - 1, p))) << p << " " << (int)k.route;
        }
    }
    if (!x4 && !x8) GTEST_SKIP() << "neither AVX2 nor AVX-512 on this processor: the scalar kernel only";
}

TEST(EvalSeq, AddFixedCases) {
    const int C[3] = {1, 1, 2};
    GuardWords S(3);
    const UINT64 V1[4] = {5, 7, 3, 2};
    EXPECT_EQ(evaladd64s(V1, 0, C, 2, S.data(), 101), 2);
    EXPECT_EQ(S.words(3), (W{5, 7, 5}));
    const UINT64 V2[4] = {5, 7, 3, 98};
    EXPECT_EQ(evaladd64s(V2, 12345, C, 2, S.data(), 101), 1);
    EXPECT_EQ(S.words(3), (W{5, 7, 0}));
    // An empty first group: S[0] = 0 and group 1 starts at entry 0;
    // negative counts read nothing.
    const int C0[3] = {0, 2, -3};
    EXPECT_EQ(evaladd64s(V1, 0, C0, 2, S.data(), 101), 1);
    EXPECT_EQ(S.words(3), (W{0, 12, 0}));
    const int Z[2] = {0, 0};
    EXPECT_EQ(evaladd64s(V1, 0, Z, 1, S.data(), 101), -1);
    EXPECT_TRUE(S.intact());
    GuardWords none(0);
    EXPECT_EQ(evaladd64s(V1, 0, C, -1, none.data(), 101), -1);
    EXPECT_EQ(evaladd64s(V1, 0, C, -7, none.data(), 101), -7);
    EXPECT_TRUE(none.untouched());
}

// Group sums at every p, every word p - 1 included: the 128-bit sum of a
// group (below 2^95) reduced once gives the residue of the modular sums.
TEST(EvalSeq, AddAgainstModularSums) {
    for (UINT64 p : kSeqPrimes) {
        const std::vector<int> C = {3, 0, 1, 17, 2000, 5, -1, 64, 2, 6, 7};  // every tail of the pairs
        size_t total = 0;
        for (int c : C) total += c > 0 ? c : 0;
        W V(total);
        for (auto &v : V) v = testkit::random_below(p);
        for (int allmax = 0; allmax < 2; ++allmax) {
            if (allmax) V.assign(total, p - 1);
            GuardWords S(C.size());
            const int d = evaladd64s(V.data(), 0, C.data(), (int)C.size() - 1, S.data(), p);
            EXPECT_TRUE(S.intact());
            W want;
            size_t pos = 0;
            for (int c : C) {
                UINT64 s = 0;
                for (int i = 0; i < c; ++i) s = testkit::ref_addmod(s, V[pos++], p);
                want.push_back(s);
            }
            ASSERT_EQ(S.words(C.size()), want) << p;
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
    testkit::expect_fatal(r, "powmod -ve\n");
    for (UINT64 p : kSeqPrimes) {
        const RECIP Rp = recip1(p);
        const UINT64 a = testkit::random_below(p);
        for (int j = 0; j < 64; ++j) T[j] = ref_powmod(a, j, p);
        for (long long n : {64LL, 65LL, 127LL, 128LL, 1000003LL, (long long)(~(UINT64)0 >> 1)})
            ASSERT_EQ(powmodPnew(a, n, T, Rp), ref_powmod(a, (UINT64)n, p)) << p << " " << n;
        for (int i = 0; i < 20; ++i) {
            const long long n = (long long)(testkit::random_word() >> (1 + testkit::random_below(63)));
            ASSERT_EQ(powmodPnew(a, n, T, Rp), ref_powmod(a, (UINT64)n, p)) << p << " " << n;
        }
    }
}
