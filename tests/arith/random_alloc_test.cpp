// The generator and the allocation helpers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testkit.h"

using namespace testkit;

namespace {
// Saves and restores the exported generator words around a test.
struct GeneratorState {
    // The members read the globals when the object is built, so it must be declared before a test
    // assigns seed or mult; declared later, it would save the test's own values.
    UINT64 s = seed, m = mult;
    // Runs on an early return from a failed ASSERT too, so a test's seed does not carry over into
    // the next one.
    ~GeneratorState() { seed = s; mult = m; }
};
}  // namespace

TEST(Random, UnseededGivesZero) {
    GeneratorState keep;
    seed = 0;
    mult = 0;
    for (long long n : {1LL, 2LL, 1000LL, (long long)P63}) EXPECT_EQ(rand64s(n), 0u);
    EXPECT_EQ(seed, 0u);
}

TEST(Random, KnownSequence) {
    GeneratorState keep;
    seed = 1;
    mult = 0x5851f42d4c957f2bULL;
    EXPECT_EQ(rand64s(1000), 604u);
    // Pins the state as well as the reduced draw, since two different states can give the same
    // value below 1000.
    EXPECT_EQ(seed, 0x0717c7eccf39b139ULL);
    EXPECT_EQ(rand64s(1000), 586u);
    EXPECT_EQ(rand64s(1000), 291u);
}

TEST(Random, DrawsStayBelowBound) {
    GeneratorState keep;
    seed = 12345;
    mult = 0x5851f42d4c957f2bULL;
    for (long long n : {1LL, 2LL, 7LL, (long long)P63, 0x7fffffffffffffffLL}) {
        for (int i = 0; i < 1000; ++i) ASSERT_LT(rand64s(n), (UINT64)n);
    }
}

TEST(Alloc, ZeroElementBlocksCanBeReleased) {
    UINT64 *a = array(0);
    int *b = array32s(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    free(a);
    free(b);
}

TEST(Alloc, BlocksAreUsable) {
    UINT64 *a = array(1000);
    int *b = array32s(1000);
    for (int i = 0; i < 1000; ++i) {
        a[i] = (UINT64)i;
        b[i] = -i;
    }
    EXPECT_EQ(a[999], 999u);
    EXPECT_EQ(b[999], -999);
    free(a);
    free(b);
}

TEST(Alloc, OversizedRequestsReportOutOfMemory) {
    // Byte counts that overflow a word, and one no heap can satisfy.
    const UINT64 counts[] = {~0ULL, (~0ULL >> 3) + 1, 1ULL << 61};
    // 2^61 words of 8 bytes make 2^64 bytes, which wraps to 0 in a 64-bit size and would pass for
    // an empty request.
    for (UINT64 n : counts) {
        ChildResult r = run_in_child([n] { (void)array(n); });
        EXPECT_EQ(r.status, 1) << n;
        EXPECT_EQ(r.out, "out of memory\n") << n;
    }
    // With 4-byte elements the wrap to 0 comes at 2^62.
    for (UINT64 n : {~0ULL, (~0ULL >> 2) + 1}) {
        ChildResult r = run_in_child([n] { (void)array32s(n); });
        EXPECT_EQ(r.status, 1) << n;
        EXPECT_EQ(r.out, "out of memory\n") << n;
    }
}
