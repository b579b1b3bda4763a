// List evaluation allocates nothing: every heap allocation of the process
// is counted by replacing malloc, calloc and realloc with counting
// forwarders to the C library's own allocator (glibc). Under the address
// sanitizer, which owns the allocator, the check is skipped.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "host.h"
#include "malloc_counter.h"
#include "testkit.h"

namespace {

TEST(NoAllocation, EvalListAllocatesNothing) {
#if !SPARSEMOD_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting is off under the address sanitizer";
#else
    // The hook sees the library's own allocations.
    long before = allocation_count;
    free(array(4));
    ASSERT_EQ(allocation_count, before + 1);

    host::Heap h;
    std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
    DAG X = h.vars(names);
    std::vector<host::Word> elements;
    std::string text;
    for (int t = 0; t < 200; ++t) {
        text += (t ? " + " : "") + std::to_string(testkit::random_below(1000000)) + "*a^" +
                std::to_string(testkit::random_below(30)) + "*c^" + std::to_string(testkit::random_below(5)) + "*f";
    }
    elements.push_back(h.parse_poly(text, names));
    elements.push_back(h.parse_sum(text));
    elements.push_back(h.parse_poly("-123456789012345678901234567890*a*b + 3", names));
    elements.push_back(h.bigint("-98765432109876543210987654321"));
    elements.push_back(h.var("d"));
    DAG L = h.list(elements);
    const UINT64 a[6] = {2, 3, 5, 7, 11, 13};
    UINT64 out[5];
    before = allocation_count;
    evalLIST64s(L, X, a, out, testkit::P63);
    evalLIST64s(L, X, a, out, testkit::P101);
    EXPECT_EQ(allocation_count, before);
    EXPECT_EQ(out[0], out[1]);
#endif
}

}  // namespace
