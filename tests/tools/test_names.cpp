// The order of variable names in sparse-interp's output: natural order (runs
// of digits as numbers), for the names read from an expression and for the
// printed result.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "expr.h"

using namespace sparse_interp;

TEST(Names, NaturalOrderIsNumericOnDigitRunsAndTotal) {
    // Each list in increasing order.
    const std::vector<std::vector<std::string>> chains = {
        {"x", "x0", "x00", "x01", "x1", "x2", "x9", "x10", "x11", "x100"},
        {"a2b", "a2b3", "a10b", "ab"},
        {"x1y9a", "x1y10", "x2y1"},
        {"A1", "Z", "_1", "a"},
        {"x18446744073709551615", "x18446744073709551616", "x99999999999999999999999"},
        {"y", "y_", "y_0", "y_10", "ya"},
    };
    for (const auto &chain : chains) {
        for (size_t i = 0; i < chain.size(); ++i) {
            EXPECT_FALSE(natural_less(chain[i], chain[i])) << chain[i];
            for (size_t j = i + 1; j < chain.size(); ++j) {
                EXPECT_TRUE(natural_less(chain[i], chain[j])) << chain[i] << " < " << chain[j];
                EXPECT_FALSE(natural_less(chain[j], chain[i])) << chain[j] << " < " << chain[i];
            }
        }
    }
    // Shuffled names of the kind the tool reads sort back into one order:
    // the comparison is a strict total order (std::sort would misbehave otherwise).
    std::vector<std::string> names;
    for (const char *stem : {"x", "x_", "y", "ab"})
        for (int k = 0; k < 40; ++k) names.push_back(stem + std::to_string(k));
    names.push_back("x007");
    names.push_back("x07");
    std::vector<std::string> want = names;
    std::sort(want.begin(), want.end(), natural_less);
    std::mt19937 rng(1);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(names.begin(), names.end(), rng);
        std::sort(names.begin(), names.end(), natural_less);
        EXPECT_EQ(names, want);
    }
    EXPECT_LT(std::find(want.begin(), want.end(), "x9") - want.begin(),
              std::find(want.begin(), want.end(), "x10") - want.begin());
}

TEST(Names, ResultListsVariablesInNaturalOrder) {
    // Read from text: x1 .. x12 in natural order, whatever order the text has.
    Expression e;
    read_expression("x10*x2 + x12 + x1 + x2^2 + x9", e);
    EXPECT_EQ(e.names, (std::vector<std::string>{"x1", "x2", "x9", "x10", "x12"}));
    std::vector<Term> terms = {
        {{0, 0, 0, 0, 1}, "1"}, {{1, 0, 0, 0, 0}, "1"}, {{0, 0, 1, 0, 0}, "1"}, {{0, 1, 0, 1, 0}, "1"}, {{0, 2, 0, 0, 0}, "1"}};
    EXPECT_EQ(format_polynomial(terms, e.names), "x2^2 + x2*x10 + x1 + x9 + x12");
    // Names given out of order: the printing orders them itself.
    std::vector<std::string> names = {"x10", "x2", "x1"};
    terms = {{{1, 0, 0}, "1"}, {{0, 1, 0}, "-2"}, {{0, 0, 1}, "3"}, {{1, 1, 1}, "5"}};
    EXPECT_EQ(format_polynomial(terms, names), "5*x1*x2*x10 + 3*x1 - 2*x2 + x10");
}
