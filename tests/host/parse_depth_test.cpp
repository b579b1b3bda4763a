// parse_expr on deeply nested parentheses: 256 levels parse, one more is a
// ParseError at the opening parenthesis that goes too deep, and thousands
// of levels (which overflowed the stack; found by fuzz/fuzz_parse.cpp) are
// rejected the same way.
#include <gtest/gtest.h>

#include <string>

#include "host.h"
#include "parse_error.h"

namespace {

std::string nested(int depth) { return std::string(depth, '(') + "x+1" + std::string(depth, ')'); }

TEST(ParseDepth, NestingIsBoundedWithAParseError) {
    host::Heap h;
    const UINT64 f = h.parse_expr(nested(256)).bits;
    DAG X = h.vars({"x"}), alpha = h.list({4}), D = h.list({1});
    EXPECT_EQ(eval64s(f, X, alpha, D, 101), 5);
    for (int depth : {257, 3000}) {
        const std::string text = nested(depth);
        expect_parse_error([&] { h.parse_expr(text); }, 256, "parentheses nested deeper than 256", text.substr(0, 20));
    }
}

}  // namespace
