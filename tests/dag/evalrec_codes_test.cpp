// Recursive evaluation: every negative code with its line, in the order the
// checks are made, and the codes passed up unchanged through the entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guard_words.h"
#include "host.h"
#include "testkit.h"

namespace {

using testkit::kGuardMarker;
using testkit::P101;

DAG as_dag(UINT64 w) { return (DAG)(uintptr_t)w; }

class EvalCodes : public ::testing::Test {
protected:
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y");
    DAG X = h.vars({"x", "y"}), alpha = h.list({0, 3}), D = h.list({3, 3});

    // The code and what was written.
    std::pair<long long, std::string> eval(UINT64 f) {
        long long r = 0;
        std::string out = testkit::capture_stdout([&] { r = eval64s(f, X, alpha, D, P101); });
        return {r, out};
    }
    std::vector<host::Word> many(int n, host::Word w) { return std::vector<host::Word>((size_t)n, w); }
};

TEST_F(EvalCodes, EntryPointChecksInOrder) {
    DAG seq = h.seq({x});
    DAG wrong_seq = h.node(LIST, {h.list({x})});  // word 1 a LIST
    DAG no_seq = h.node(LIST, {});                // no word 1
    DAG imm_seq = h.node(LIST, {5});              // word 1 an immediate
    DAG imm = as_dag(host::imm(4));
    std::vector<std::string> names64;
    for (int i = 0; i < 64; ++i) names64.push_back("v" + std::to_string(i));
    struct Case {
        DAG X, alpha, D;
        long long code;
    };
    const Case cases[] = {
        {seq, seq, seq, -2},
        {imm, alpha, D, -2},
        {wrong_seq, seq, seq, -3},
        {no_seq, alpha, D, -3},
        {imm_seq, alpha, D, -3},
        {X, seq, seq, -4},
        {X, imm_seq, D, -5},
        {X, alpha, seq, -7},
        {X, alpha, wrong_seq, -8},
        {X, alpha, h.list({3}), -8},
        {X, h.list({1}), h.list({3}), -8},
        {X, h.list({1, h.bigint("2")}), h.list({3, h.bigint("2")}), -6},  // values before degrees
        {X, alpha, h.list({3, h.bigint("2")}), -10},
        {X, alpha, h.list({3, -1}), -10},  // a negative bound: no table of negative size
        {h.vars(names64), h.list(many(64, 1)), h.list(many(64, 1)), -11},
    };
    for (const Case &c : cases) {
        std::string out = testkit::capture_stdout([&] { EXPECT_EQ(eval64s(host::imm(1), c.X, c.alpha, c.D, P101), c.code); });
        EXPECT_EQ(out, "");
    }
    // 63 variables are the most.
    std::vector<std::string> names63(names64.begin(), names64.begin() + 63);
    EXPECT_EQ(eval64s(host::ref(h.var("v62")), h.vars(names63), h.list(many(63, 5)), h.list(many(63, 1)), P101), 5);
}

TEST_F(EvalCodes, ExpressionCodes) {
    DAG big = h.bigint("100000000000000000000");
    DAG list = h.list({x});
    struct Case {
        UINT64 f;
        long long code;
        const char *line;
    };
    const Case cases[] = {
        {host::ref(list), -1, "idfail=32\n"},
        {host::ref(h.seq({x})), -1, "idfail=31\n"},
        {host::ref(h.prod({{y, big}})), -1, ""},
        {host::ref(h.node(PROD, {y})), -1, ""},  // a base without its exponent
        // The second exponent is checked after the first factor was
        // evaluated: its line appears, the code is the PROD's own.
        {host::ref(h.prod({{y, 2}, {y, big}})), -1, ""},
        {host::ref(h.prod({{list, 2}, {y, big}})), -1, "idfail=32\n"},
        {h.parse_expr("x^-2").bits, -2, "division by zero\n"},
        {h.parse_expr("(y + 98)^-1").bits, -2, "division by zero\n"},  // y + 98 = 0 mod 101
        {h.parse_expr("y*z").bits, -4, ""},
        {h.parse_expr("1 + 2*(y + z)^2").bits, -4, ""},
        // A term failing with -4 and a coefficient of a type not handled:
        // the coefficient's line appears, the term's code is returned.
        {host::ref(h.sum({{h.var("z"), list}})), -4, "idfail=32\n"},
        {host::ref(h.node(SUM, {y})), -1, ""},  // a term without its coefficient
        {host::ref(h.node(POLY, {5})), -7, ""},
        {host::ref(h.node(POLY, {h.list({x})})), -7, ""},
        {h.parse_expr("[x*z]").bits, -7, "poly is not fully evaluated\n"},
        {h.parse_expr("y + 2*[x*z]").bits, -7, "poly is not fully evaluated\n"},
        {host::ref(h.poly_packed({x}, {{0, h.var("w")}})), -8, ""},
        {host::ref(h.poly_packed({x}, {{0, 1}, {1, list}})), -8, ""},
        {host::ref(h.node(POLY, {h.seq({x}), 1})), -8, ""},  // a monomial without its coefficient
    };
    for (const Case &c : cases) {
        auto r = eval(c.f);
        EXPECT_EQ(r.first, c.code) << c.line;
        EXPECT_EQ(r.second, c.line);
    }
}

TEST_F(EvalCodes, ListChecksInOrder) {
    DAG seq = h.seq({x});
    DAG L = h.list({h.list({1, 2})});
    std::vector<std::string> names64;
    for (int i = 0; i < 64; ++i) names64.push_back("v" + std::to_string(i));
    struct Case {
        DAG L, X, alpha, D;
        long long code;
        const char *line;
    };
    const Case cases[] = {
        {L, seq, seq, seq, -1, ""},
        {L, h.node(LIST, {5}), alpha, D, -1, ""},  // its SEQ word an immediate, never read
        {L, X, seq, seq, -2, ""},
        {L, X, alpha, seq, -5, ""},
        {L, X, h.list({1}), h.list({1}), -3, ""},
        {L, X, alpha, h.list({1}), -6, ""},
        {L, X, h.list({1, h.bigint("2")}), h.list({-1, 1}), -4, ""},  // values before degrees
        {L, X, alpha, h.list({1, -1}), -6, "bad degrees\n"},
        {L, X, alpha, h.list({1, h.bigint("2")}), -6, "bad degrees\n"},
        {seq, X, alpha, D, -7, ""},
        {h.list({h.list({1}), 7}), X, alpha, D, -9, "list expected\n"},
        {h.list({h.list({1}), h.seq({1})}), X, alpha, D, -9, "list expected\n"},
        {h.list({h.list({1}), h.list({1, 2}), 7}), X, alpha, D, -10, "lists must be same length\n"},
        {L, h.vars(names64), h.list(many(64, 1)), h.list(many(64, 1)), -11, ""},
    };
    for (const Case &c : cases) {
        UINT64 out[4];
        long long r = 0;
        std::string text = testkit::capture_stdout([&] { r = evallists64s(c.L, c.X, c.alpha, c.D, out, P101); });
        EXPECT_EQ(r, c.code) << c.line;
        EXPECT_EQ(text, c.line);
    }
    // The first failing expression's code, the entries before it stored.
    UINT64 out[4] = {kGuardMarker, kGuardMarker, kGuardMarker, kGuardMarker};
    DAG bad = h.list({h.list({h.parse_expr("y + 1"), 5}), h.list({h.parse_expr("x^-1"), h.parse_expr("z")})});
    long long r = 0;
    std::string text = testkit::capture_stdout([&] { r = evallists64s(bad, X, alpha, D, out, P101); });
    EXPECT_EQ(r, -2);
    EXPECT_EQ(text, "division by zero\n");
    EXPECT_EQ(out[0], 4u);
    EXPECT_EQ(out[1], 5u);
    EXPECT_EQ(out[2], kGuardMarker);
}

// The exported evaluators with tables built by the caller: a POLY takes the
// table of its variable's last occurrence in X, and a null table address
// counts as a variable without a table.
TEST_F(EvalCodes, CallerTables) {
    const UINT64 p = P101;
    const UINT64 tx[4] = {1, 2, 4, 8}, tx2[4] = {1, 3, 9, 27};
    const UINT64 *T[4] = {nullptr, tx, nullptr, tx2};
    const UINT64 vals[4] = {0, 2, 0, 3};
    DAG Xs = h.seq({x, y, x});
    EXPECT_EQ(evalrec(h.parse_expr("x^3").bits, Xs, vals, T, p, recip1(p)), 8);  // first occurrence
    EXPECT_EQ(evalpoly64s(h.parse_poly("x^3", {"x"}), Xs, vals, T, p), 27);      // last occurrence
    std::string out = testkit::capture_stdout([&] {
        EXPECT_EQ(evalpoly64s(h.parse_poly("x*y", {"x", "y"}), Xs, vals, T, p), -7);
    });
    EXPECT_EQ(out, "poly is not fully evaluated\n");
    EXPECT_EQ(evalpoly64s(as_dag(host::imm(3)), Xs, vals, T, p), -7);  // an immediate is no POLY
    EXPECT_EQ(evalpoly64s(h.node(POLY, {h.seq({})}), Xs, vals, T, p), 0);
}

}  // namespace
