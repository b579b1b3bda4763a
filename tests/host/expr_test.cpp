// parse_expr: nested text into the nodes the recursive evaluator reads.
#include <gtest/gtest.h>

#include <string>

#include "host.h"
#include "parse_error.h"

namespace {

DAG node_at(UINT64 w) { return (DAG)(uintptr_t)w; }
unsigned id_of(UINT64 w) { return (unsigned)((node_at(w)[0] >> 32) & 63); }
unsigned length_of(UINT64 w) { return (unsigned)(node_at(w)[0] & 0xffffffffu); }

TEST(HostExpr, StructureIsKeptAsWritten) {
    host::Heap h;
    const UINT64 x = host::ref(h.var("x")), y = host::ref(h.var("y"));

    EXPECT_EQ(h.parse_expr("x").bits, x);
    EXPECT_EQ(h.parse_expr(" ((x)) ").bits, x);
    EXPECT_EQ(h.parse_expr("-12").bits, host::imm(-12));
    EXPECT_EQ(h.parse_expr("2*(-3)").bits, host::imm(-6));  // integer factors fold
    const UINT64 big = h.parse_expr("-123456789012345678901234567890").bits;
    EXPECT_EQ(id_of(big), (unsigned)NEGINT);

    // (x + 1)^-3: a PROD whose base is a SUM, negative exponent kept.
    const UINT64 f = h.parse_expr("(x + 1)^-3").bits;
    ASSERT_EQ(id_of(f), (unsigned)PROD);
    ASSERT_EQ(length_of(f), 3u);
    EXPECT_EQ(node_at(f)[2], host::imm(-3));
    const UINT64 s = node_at(f)[1];
    ASSERT_EQ(id_of(s), (unsigned)SUM);
    ASSERT_EQ(length_of(s), 5u);
    EXPECT_EQ(node_at(s)[1], x);
    EXPECT_EQ(node_at(s)[2], host::imm(1));
    EXPECT_EQ(node_at(s)[3], host::imm(1));  // constant term, coefficient 1
    EXPECT_EQ(node_at(s)[4], host::imm(1));

    // 3*x*(x - y)*2 - (y + x) + 5: factors in text order, nothing combined or
    // flattened; the parenthesised sum is its own term.
    const UINT64 g = h.parse_expr("3*x*(x - y)*2 - (y + x) + 5").bits;
    ASSERT_EQ(id_of(g), (unsigned)SUM);
    ASSERT_EQ(length_of(g), 7u);
    const DAG G = node_at(g);
    ASSERT_EQ(id_of(G[1]), (unsigned)PROD);
    EXPECT_EQ(node_at(G[1])[1], x);
    EXPECT_EQ(node_at(G[1])[2], host::imm(1));
    EXPECT_EQ(id_of(node_at(G[1])[3]), (unsigned)SUM);
    EXPECT_EQ(G[2], host::imm(6));
    EXPECT_EQ(id_of(G[3]), (unsigned)SUM);
    EXPECT_EQ(G[4], host::imm(-1));
    EXPECT_EQ(G[5], host::imm(5));

    // A single term with a coefficient: a SUM of one pair.
    const UINT64 k = h.parse_expr("-x^2").bits;
    ASSERT_EQ(id_of(k), (unsigned)SUM);
    ASSERT_EQ(length_of(k), 3u);
    EXPECT_EQ(id_of(node_at(k)[1]), (unsigned)PROD);
    EXPECT_EQ(node_at(k)[2], host::imm(-1));

    // An integer to a power stays a PROD with an integer base.
    const UINT64 q = h.parse_expr("2^70").bits;
    ASSERT_EQ(id_of(q), (unsigned)PROD);
    EXPECT_EQ(node_at(q)[1], host::imm(2));
    EXPECT_EQ(node_at(q)[2], host::imm(70));

    // Brackets: a POLY over the names in order of first appearance.
    const UINT64 r = h.parse_expr("x*[3*y^2*x + 1]").bits;
    ASSERT_EQ(id_of(r), (unsigned)PROD);
    const UINT64 poly = node_at(r)[3];
    ASSERT_EQ(id_of(poly), (unsigned)POLY);
    const DAG V = node_at(node_at(poly)[1]);
    ASSERT_EQ(V[0] & 0xffffffffu, 3u);
    EXPECT_EQ(V[1], y);
    EXPECT_EQ(V[2], x);
    EXPECT_EQ(node_at(poly)[2], (3ULL << 42) | (2ULL << 21) | 1);
}

TEST(HostExpr, ErrorsGivePositionAndReason) {
    const ParseCase cases[] = {
        {"", 0, "end of the text"},
        {"x +", 3, "expected a name, an integer"},
        {"(x + 1", 6, "expected ')'"},
        {"(x + 1]", 6, "expected ')'"},
        {"x)", 1, "without its '('"},
        {"x y", 2, "unexpected 'y'"},
        {"(x)^", 4, "exponent"},
        {"x^2^3", 3, "raised again"},
        {"x^-99999999999999999999", 2, "exponent too large"},
        {"*x", 0, "unexpected '*'"},
        {"x + [y + ", 4, "without its ']'"},
        {"x + [y^-1]", 7, "exponent"},      // inside brackets: parse_poly's rules, whole-text positions
        {"x + [y z]", 7, "unexpected 'z'"},
    };
    host::Heap h;
    for (const ParseCase &c : cases) expect_parse_error([&] { h.parse_expr(c.text); }, c.pos, c.reason_part, c.text);
}

}  // namespace
