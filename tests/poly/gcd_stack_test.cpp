// polgcd64s, polgcdext64s and BerlekampMassey64s at degree 2048 (t = 1024)
// on a thread whose whole stack is 64 KiB, with no heap allocation inside
// the calls, and the same words as the same calls on the main thread; one
// prime below 2^61 and one near 2^63 (both in eight lanes on AVX-512).
#include <gtest/gtest.h>

#include "malloc_counter.h"
#include "poly_reference.h"
#include "testkit.h"

using polyref::Poly;

namespace {

constexpr int kN = 2048, kT = 1024;

struct Calls {
    UINT64 p = 0;
    Poly a, b, seq;                   // inputs
    Poly A, B, G, S, T, W, L, WB;     // the calls' arrays
    int dgcd = 0, dG = 0, dS = 0, dT = 0, dL = 0;
    long allocations = 0;

    void prepare(UINT64 p_) {
        p = p_;
        a = polyref::random_poly(kN, p);
        b = polyref::random_poly(kN - 1, p);
        seq = polyref::random_poly(2 * kT - 1, p);  // random words: a feedback polynomial of degree about kT
    }
};

void run_calls(Calls &r) {
    // Arrays filled before the count starts: only the calls are counted.
    r.A = r.a, r.B = r.b;
    Poly A2 = r.a, B2 = r.b;
    const int m = kN + 1;
    r.G.assign(m, 0), r.S.assign(m, 0), r.T.assign(m, 0), r.W.assign(2 * m, 0);
    r.L.assign(kT + 1, 0), r.WB.assign(6 * kT + 3, 0);
    const long before = allocation_count;
    r.dgcd = polgcd64s(r.A.data(), r.B.data(), kN, kN - 1, r.p);
    polgcdext64s(A2.data(), B2.data(), kN, kN - 1, r.G.data(), r.S.data(), r.T.data(), &r.dG, &r.dS, &r.dT,
                 r.W.data(), r.p);
    r.dL = BerlekampMassey64s(r.seq.data(), 2 * kT, r.L.data(), r.WB.data(), r.p);
    r.allocations = allocation_count - before;
}

TEST(GcdStack, RunIn64KiBWithoutAllocation) {
    // The sanitizers own the allocator and enlarge every frame.
    if (!SPARSEMOD_COUNT_ALLOCATIONS) GTEST_SKIP() << "not measured under the address sanitizer";
    for (UINT64 p : {(UINT64)1152921504606846883ULL, testkit::P63}) {
        Calls want, got;
        want.prepare(p);
        got.p = p, got.a = want.a, got.b = want.b, got.seq = want.seq;
        run_calls(want);  // the same calls on the main thread
        ASSERT_TRUE(testkit::run_on_stack_of(64 * 1024, [&] { run_calls(got); }));
        EXPECT_EQ(got.allocations, 0) << p;
        EXPECT_EQ(got.dgcd, want.dgcd);
        EXPECT_EQ(Poly(got.A.begin(), got.A.begin() + got.dgcd + 1), Poly(want.A.begin(), want.A.begin() + want.dgcd + 1));
        EXPECT_EQ(got.dG, want.dG);
        EXPECT_EQ(got.dS, want.dS);
        EXPECT_EQ(got.dT, want.dT);
        EXPECT_EQ(got.G, want.G);
        EXPECT_EQ(got.S, want.S);
        EXPECT_EQ(got.T, want.T);
        EXPECT_EQ(got.dL, want.dL);
        EXPECT_EQ(got.L, want.L) << p;
    }
}

}  // namespace
