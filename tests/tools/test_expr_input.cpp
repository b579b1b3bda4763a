// read_expression's message for malformed text: the window around the error
// against a plain reference for errors at every distance from the start and
// the end of the text, characters beyond ASCII counted as one each, and the
// line and column of a text of several lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "expr.h"

using namespace sparse_interp;

namespace {

std::string message(const std::string &text) {
    Expression e;
    try {
        read_expression(text, e);
    } catch (const InputError &err) {
        return err.what();
    }
    ADD_FAILURE() << "no error for " << text;
    return "";
}

std::string repeat(const std::string &s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

TEST(ExpressionInput, ErrorWindowAtEveryDistance) {
    for (int before = 0; before < 50; ++before) {
        for (int after : {0, 1, 14, 15, 16, 40}) {
            // "x+x+...+x)+x+x...": the error at the ')'.
            const std::string text = "x" + repeat("+x", before) + ")" + repeat("+x", after);
            const size_t pos = 1 + 2 * (size_t)before;
            // The reference: ASCII text, so characters are bytes.
            const size_t from = pos > 30 ? pos - 30 : 0, to = std::min(text.size(), pos + 31);
            const std::string left = (from > 0 ? "..." : "") + text.substr(from, pos - from);
            const std::string window = "  " + left + text.substr(pos, to - pos) + (to < text.size() ? "..." : "") +
                                       "\n  " + std::string(left.size(), ' ') + "^";
            const std::string m = message(text);
            EXPECT_EQ(m, "malformed expression at position " + std::to_string(pos) +
                             ": unexpected ')' without its '('\n" + window)
                << before << " " << after;
        }
    }
}

TEST(ExpressionInput, CharactersBeyondAsciiAreOneColumnEach) {
    const std::string e_acute = "\xc3\xa9";
    EXPECT_EQ(message("x)" + repeat(e_acute, 40)),
              "malformed expression at position 1: unexpected ')' without its '('\n  x)" + repeat(e_acute, 30) +
                  "...\n   ^");
    // A byte of no character, and a control character: '?' in the window.
    EXPECT_EQ(message("x + \x01\xff y"),
              "malformed expression at position 4: unexpected U+0001, expected a name, an integer, '(' or '['\n"
              "  x + ?? y\n      ^");
}

TEST(ExpressionInput, LineAndColumnOfATextOfSeveralLines) {
    EXPECT_EQ(message("x\n+ y\n\t+ z)\n+ 1\n"),
              "malformed expression at position 10 (line 3, column 5): unexpected ')' without its '('\n"
              "   + z)\n      ^");  // the tab shown as one space
    // One line and a final newline: no line and column.
    EXPECT_EQ(message("x + (y\n"), "malformed expression at position 7: unexpected end of the text, expected ')'\n"
                                   "  x + (y\n        ^");
}

}  // namespace
