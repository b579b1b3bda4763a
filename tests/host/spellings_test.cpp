// The spellings the parsers accept beside the plain ones ('**' for '^', a
// sign after an operator or '(', an exponent in parentheses) give exactly
// the nodes of the plain spelling; the ones that stay errors, and how an
// unexpected character is named.
#include <gtest/gtest.h>

#include <string>

#include "host.h"
#include "parse_error.h"

namespace {

using host::same_nodes;

// A pair of texts parsed in the same heap. In the tables of accepted spellings both must give
// equal trees; in the first table below they must differ.
struct Spelling {
    const char *text, *plain;
};

TEST(HostSpellings, GiveTheNodesOfThePlainSpelling) {
    host::Heap h;
    // The comparison itself tells different trees apart.
    const Spelling different[] = {
        {"x^2", "x^3"}, {"x + y", "y + x"}, {"x*y", "x*z"}, {"[x + 1]", "[x + 2]"}, {"[x^2]", "[x^3]"},
        {"x*123456789012345678901234567890", "x*123456789012345678901234567891"}, {"(x+1)^2", "(x+1)^2*1*y"},
    };
    // Guards the rest of the test: if same_nodes returned true for everything, all the tables
    // below would pass without checking anything.
    for (const Spelling &c : different)
        EXPECT_FALSE(same_nodes(h.parse_expr(c.text).bits, h.parse_expr(c.plain).bits)) << c.text;
    // A sign after an operator goes into the term's coefficient, so "x - -3*y" has coefficient 3
    // on y and "-x*-y" has none left to store. Inside brackets the same spellings must work for
    // packed polynomials.
    const Spelling expr_cases[] = {
        {"x**2", "x^2"},
        {"x ** 2 * y**3", "x^2*y^3"},
        {"x^(3)", "x^3"},
        {"(x+1)^(2)", "(x+1)^2"},
        {"(x+1) ** ( -2 )", "(x+1)^-2"},
        {"x^(+3)", "x^3"},
        {"x + -3*y", "x - 3*y"},
        {"x - -3*y", "x + 3*y"},
        {"x + +y", "x + y"},
        {"x*-y", "-x*y"},
        {"-x*-y", "x*y"},
        {"x*-y^2", "-x*y^2"},
        {"2*-3", "-6"},
        {"(-x)", "-x"},
        {"(+x)", "x"},
        {"(x + 1)*-(x - 1)", "-(x + 1)*(x - 1)"},
        {"2^-1", "2^-1"},
        {"x*[-y + 1]", "x*[-y + 1]"},
        {"x*[y**2 + -1]", "x*[y^2 - 1]"},
        {"-2**2", "-2^2"},
    };
    for (const Spelling &c : expr_cases)
        EXPECT_TRUE(same_nodes(h.parse_expr(c.text).bits, h.parse_expr(c.plain).bits)) << c.text;
    const Spelling sum_cases[] = {
        {"3*x**2*y + -5*y^(3)", "3*x^2*y - 5*y^3"},
        {"x*-y - -7", "-x*y + 7"},
        {"x^(-2) + x^+1", "x^-2 + x"},
    };
    // parse_sum and parse_poly return a node pointer, while same_nodes takes words; ref() makes
    // the conversion that .bits provides for parse_expr.
    for (const Spelling &c : sum_cases)
        EXPECT_TRUE(same_nodes(host::ref(h.parse_sum(c.text)), host::ref(h.parse_sum(c.plain)))) << c.text;
    // Signs appear only on coefficients or as a '+', since parse_poly refuses negative exponents.
    const Spelling poly_cases[] = {
        {"3*x**2*y + -5*y^(3)", "3*x^2*y - 5*y^3"},
        {"-x*-y - +1", "x*y - 1"},
    };
    for (const Spelling &c : poly_cases)
        EXPECT_TRUE(same_nodes(host::ref(h.parse_poly(c.text, {"x", "y"})), host::ref(h.parse_poly(c.plain, {"x", "y"}))))
            << c.text;
}

TEST(HostSpellings, OthersStayErrors) {
    // One sign is accepted after an operator, so the error falls on the second: offset 6 in "x + +
    // -y". An overlarge exponent in parentheses is reported at the '(', offset 2, but a wrong
    // character inside them at its own offset. Well-formed UTF-8 is named by its code point, a
    // malformed sequence by its first byte.
    const ParseCase expr_cases[] = {
        {"--x", 1, "unexpected '-', expected a name"},
        {"x + + -y", 6, "unexpected '-'"},
        {"x * * y", 4, "unexpected '*'"},
        {"x***2", 3, "expected a decimal exponent after '**'"},
        {"x^2**3", 3, "raised again"},
        {"x**2^3", 4, "raised again"},
        {"x^(y)", 3, "in the parentheses after '^'"},
        {"x^(1+2)", 4, "unexpected '+', expected ')' after the exponent"},
        {"x^(3", 4, "unexpected end of the text, expected ')'"},
        {"x^--1", 3, "expected a decimal exponent"},
        {"x^(99999999999999999999)", 2, "exponent too large"},
        {"x + \xc3\xa9", 4, "unexpected '\xc3\xa9' (U+00E9), expected a name"},
        {"x + \xff", 4, "unexpected byte 0xff"},
        {"x + \xc3", 4, "unexpected byte 0xc3"},               // a cut sequence
        {"x + \xc0\x80", 4, "unexpected byte 0xc0"},           // an overlong form
        {"x \x01", 2, "unexpected U+0001"},
        {"x \xe2\x88\x92 y", 2, "unexpected '\xe2\x88\x92' (U+2212)"},  // a typographic minus
    };
    host::Heap h;
    for (const ParseCase &c : expr_cases) expect_parse_error([&] { h.parse_expr(c.text); }, c.pos, c.reason_part, c.text);
    // '**' is named as written, not as '^'. Parentheses are accepted by parse_sum around an
    // exponent only, so "x*(y)" still fails at the '('.
    const ParseCase sum_cases[] = {
        {"2**3", 1, "unexpected '**' after an integer"},
        {"-+x", 1, "unexpected '+'"},
        {"x*(y)", 2, "unexpected '('"},
        {"x \xe2\x82\xac", 2, "U+20AC"},
    };
    for (const ParseCase &c : sum_cases) expect_parse_error([&] { h.parse_sum(c.text); }, c.pos, c.reason_part, c.text);
    // The position is that of the minus sign inside the parentheses, not of the '(' before it.
    expect_parse_error([&] { h.parse_poly("x^(-1)", {"x"}); }, 3, "expected a decimal exponent in the parentheses", "x^(-1)");
}

}  // namespace
