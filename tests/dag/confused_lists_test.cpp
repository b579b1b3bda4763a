// Lists of expressions whose SEQ word addresses a node of another type (a
// big integer, a PROD): its words are no elements, so evallists64s answers
// as for a non-list, and nothing is read as an address that is not one.
// Found by the expression fuzz target (fuzz/fuzz_expr.cpp).
#include <gtest/gtest.h>

#include <string>

#include "host.h"
#include "testkit.h"

namespace {

TEST(ConfusedLists, EvalListsAnswersSeqWordsOfOtherTypesWithCodes) {
    host::Heap h;
    DAG x = h.var("x");
    DAG X = h.vars({"x"}), alpha = h.list({3}), D = h.list({2});
    // The count word 2 of this POSINT, read as an element, is no address.
    DAG big = h.bigint(false, {0x1000, 0x2000});
    DAG over_big = h.node(LIST, {big}), over_prod = h.node(LIST, {h.prod({{x, 2}})});
    struct Case {
        DAG L;
        long long code;
        const char *line;
    };
    const Case cases[] = {
        {over_big, -7, ""},                                  // L itself
        {over_prod, -7, ""},
        {h.list({over_big}), -9, "list expected\n"},         // an inner list
        {h.list({h.list({x}), over_prod}), -9, "list expected\n"},
    };
    for (const Case &c : cases) {
        UINT64 out[4] = {7, 7, 7, 7};
        long long r = 0;
        std::string text = testkit::capture_stdout([&] { r = evallists64s(c.L, X, alpha, D, out, testkit::P101); });
        EXPECT_EQ(r, c.code);
        EXPECT_EQ(text, c.line);
        EXPECT_EQ(out[0], 7u);  // nothing evaluated
    }
}

}  // namespace
