// Recursive evaluation with power tables: values, and agreement with a plain
// reference on random nested expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guard_words.h"
#include "host.h"
#include "testkit.h"

namespace {

using testkit::kGuardMarker;
using testkit::P101;
using testkit::ref_decimal_mod;
using testkit::ref_powmod;
using testkit::ref_reduce;
using testkit::P62;
using testkit::P63;

// The point x0 .. x{n-1} with immediate values and bounds.
DAG node_at_seq(DAG list) { return (DAG)(uintptr_t)list[1]; }

struct Point {
    host::Heap &h;
    std::vector<std::string> names;
    std::vector<long long> values, bounds;
    DAG X, alpha, D;
    Point(host::Heap &heap, std::vector<std::string> n, std::vector<long long> v, std::vector<long long> d)
        : h(heap), names(std::move(n)), values(std::move(v)), bounds(std::move(d)) {
        X = h.vars(names);
        std::vector<host::Word> a, b;
        for (long long x : values) a.push_back(host::Word(x));
        for (long long x : bounds) b.push_back(host::Word(x));
        alpha = h.list(a);
        D = h.list(b);
    }
    long long eval(const std::string &text, UINT64 p) { return eval64s(h.parse_expr(text).bits, X, alpha, D, p); }
};

TEST(EvalRec, ValuesAndLookups) {
    host::Heap h;
    // x = 5, y = -1 (used as p - 1), z = p + 3 (used as 3); x has bound 2, y 0.
    Point pt(h, {"x", "y", "z"}, {5, -1, (long long)P101 + 3}, {2, 0, 3});
    const UINT64 p = P101;
    EXPECT_EQ(pt.eval("x", p), 5);
    EXPECT_EQ(pt.eval("y", p), 100);  // alone with bound 0: computed, not read past the table
    EXPECT_EQ(pt.eval("z", p), 3);
    EXPECT_EQ(pt.eval("x^2", p), 25);
    EXPECT_EQ(pt.eval("x^7", p), (long long)ref_powmod(5, 7, p));  // beyond the bound
    EXPECT_EQ(pt.eval("x^-2", p), (long long)testkit::ref_inverse(25, p));
    EXPECT_EQ(pt.eval("x^-9", p), (long long)testkit::ref_inverse((long long)ref_powmod(5, 9, p), p));
    EXPECT_EQ(pt.eval("(x + 1)^3", p), 216 % 101);
    EXPECT_EQ(pt.eval("(x + 1)^-1", p), (long long)testkit::ref_inverse(6, p));
    EXPECT_EQ(pt.eval("2^70", p), (long long)ref_powmod(2, 70, p));
    EXPECT_EQ(pt.eval("x^0*y^0", p), 1);
    EXPECT_EQ(pt.eval("-123456789012345678901234567890", p),
              (long long)testkit::ref_submod(0, ref_decimal_mod("123456789012345678901234567890", p), p));
    EXPECT_EQ(pt.eval("[x^2*y + 3*z^3]", p), (long long)((25 * 100 + 3 * 27) % 101));
    EXPECT_EQ(pt.eval("[x^9]", p), (long long)ref_powmod(5, 9, p));  // POLY beyond the bound
    EXPECT_EQ(pt.eval("7", p), 7);
    EXPECT_EQ(eval64s(host::imm(-1), pt.X, pt.alpha, pt.D, p), 100);
}

TEST(EvalRec, EmptyPointAndRepeatedVariables) {
    host::Heap h;
    Point none(h, {}, {}, {});
    EXPECT_EQ(none.eval("3*4 + 2^10 - (5 - 1)^2", P101), (12 + 1024 - 16) % 101);
    EXPECT_EQ(none.eval("x + 1", P101), -4);
    EXPECT_EQ(none.eval("[x + 1]", P101), -7);

    // x listed twice with different values: a bare x and a PROD base take the
    // first occurrence, a POLY the last.
    DAG x = h.var("x");
    DAG X = h.list({x, x}), alpha = h.list({2, 3}), D = h.list({4, 4});
    const UINT64 p = P101;
    EXPECT_EQ(eval64s(host::ref(x), X, alpha, D, p), 2);
    EXPECT_EQ(eval64s(h.parse_expr("x^3").bits, X, alpha, D, p), 8);
    EXPECT_EQ(eval64s(h.parse_expr("[x^3]").bits, X, alpha, D, p), 27);
}

TEST(EvalRec, ListsRowMajorAtTheirOwnLength) {
    host::Heap h;
    Point pt(h, {"x", "y"}, {2, 3}, {2, 2});
    UINT64 out[8];
    for (UINT64 &w : out) w = kGuardMarker;
    // Two lists of two: entries 0, 1 then 2, 3.
    DAG L = h.list({h.list({h.parse_expr("x"), h.parse_expr("y")}), h.list({h.parse_expr("x*y"), 5})});
    ASSERT_EQ(evallists64s(L, pt.X, pt.alpha, pt.D, out, P101), 1);
    EXPECT_EQ(out[0], 2u);
    EXPECT_EQ(out[1], 3u);
    EXPECT_EQ(out[2], 6u);
    EXPECT_EQ(out[3], 5u);
    // Two lists of three (K > M): rows at stride 3, none overwritten.
    for (UINT64 &w : out) w = kGuardMarker;
    DAG L3 = h.list({h.list({1, 2, 3}), h.list({4, 5, 6})});
    ASSERT_EQ(evallists64s(L3, pt.X, pt.alpha, pt.D, out, P101), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], (UINT64)i + 1);
    EXPECT_EQ(out[6], kGuardMarker);
    // No inner lists, or empty inner lists: 1, nothing written.
    for (UINT64 &w : out) w = kGuardMarker;
    EXPECT_EQ(evallists64s(h.list({}), pt.X, pt.alpha, pt.D, out, P101), 1);
    EXPECT_EQ(evallists64s(h.list({h.list({}), h.list({})}), pt.X, pt.alpha, pt.D, out, P101), 1);
    EXPECT_EQ(out[0], kGuardMarker);
    // A bound of 0 is accepted.
    Point zero(h, {"x"}, {7}, {0});
    DAG L1 = h.list({h.list({h.parse_expr("x^2 + x")})});
    ASSERT_EQ(evallists64s(L1, zero.X, zero.alpha, zero.D, out, P101), 1);
    EXPECT_EQ(out[0], 56u);
}

// A random nested expression: its text for parse_expr and its value, or
// zero_division set when a negative power of zero occurs.
struct Gen {
    UINT64 p;
    const std::vector<UINT64> &vals;  // reduced values of x0, x1, ...
    bool zero_division = false;

    std::string integer(UINT64 &v) {
        if (testkit::random_below(4) == 0) {  // a big integer of 20 to 60 digits
            std::string d(1, (char)('1' + testkit::random_below(9)));
            const int n = 19 + (int)testkit::random_below(41);
            for (int i = 0; i < n; ++i) d += (char)('0' + testkit::random_below(10));
            v = ref_decimal_mod(d, p);
            return d;
        }
        const UINT64 k = testkit::random_below(1000);
        v = k % p;
        return std::to_string(k);
    }

    std::string poly(UINT64 &v) {
        const int terms = 1 + (int)testkit::random_below(4);
        std::string s = "[";
        v = 0;
        for (int t = 0; t < terms; ++t) {
            UINT64 c;
            std::string text = (t ? " + " : "") + integer(c);
            for (size_t i = 0; i < vals.size(); ++i) {
                const UINT64 e = testkit::random_below(5);
                if (e == 0) continue;
                text += "*x" + std::to_string(i) + "^" + std::to_string(e);
                c = testkit::ref_mulmod(c, ref_powmod(vals[i], e, p), p);
            }
            s += text;
            v = testkit::ref_addmod(v, c, p);
        }
        return s + "]";
    }

    // A factor of a product, parenthesised unless it is a name, a
    // non-negative integer or a bracketed POLY.
    std::string factor(int depth, UINT64 &v) {
        const UINT64 kind = depth <= 0 ? testkit::random_below(2) : testkit::random_below(6);
        if (kind == 0) return integer(v);
        if (kind == 1 || kind == 2) {
            const size_t i = testkit::random_below(vals.size());
            const long long e = (long long)testkit::random_below(13) - 4;  // -4 .. 8
            std::string s = "x" + std::to_string(i);
            if (e == 1 && kind == 1) {
                v = vals[i];
                return s;
            }
            v = power(vals[i], e);
            return s + "^" + std::to_string(e);
        }
        if (kind == 3) return poly(v);
        UINT64 b;
        std::string s = "(" + expr(depth - 1, b) + ")";
        if (kind == 4) {
            v = b;
            return s;
        }
        const long long e = (long long)testkit::random_below(8) - 3;  // -3 .. 4
        v = power(b, e);
        return s + "^" + std::to_string(e);
    }

    UINT64 power(UINT64 b, long long e) {
        if (e >= 0) return ref_powmod(b, (UINT64)e, p);
        if (b == 0) {
            zero_division = true;
            return 0;
        }
        return (UINT64)testkit::ref_inverse((long long)ref_powmod(b, (UINT64)-e, p), (long long)p);
    }

    std::string expr(int depth, UINT64 &v) {
        const int terms = 1 + (int)testkit::random_below(4);
        std::string s;
        v = 0;
        for (int t = 0; t < terms; ++t) {
            const bool minus = testkit::random_below(3) == 0;
            if (t || minus) s += minus ? " - " : " + ";
            const int factors = 1 + (int)testkit::random_below(3);
            UINT64 term = 1;
            for (int f = 0; f < factors; ++f) {
                UINT64 fv;
                s += (f ? "*" : "") + factor(depth, fv);
                term = testkit::ref_mulmod(term, fv, p);
            }
            v = minus ? testkit::ref_submod(v, term, p) : testkit::ref_addmod(v, term, p);
        }
        return s;
    }
};

TEST(EvalRec, RandomNestedExpressionsAgreeWithReference) {
    const UINT64 primes[] = {P101, P62, P63};
    int divisions = 0, checked = 0;
    for (UINT64 p : primes) {
        for (int round = 0; round < 150; ++round) {
            host::Heap h;
            const int n = 1 + (int)testkit::random_below(4);
            std::vector<std::string> names;
            std::vector<long long> values, bounds;
            std::vector<UINT64> vals;
            for (int i = 0; i < n; ++i) {
                names.push_back("x" + std::to_string(i));
                // Immediate values of any sign and size; small ones often.
                const long long v = testkit::random_below(3) == 0 ? (long long)testkit::random_below(3)
                                                                  : (long long)(testkit::random_word() >> 1) - (1LL << 62);
                values.push_back(v);
                vals.push_back(ref_reduce(v, p));
                bounds.push_back((long long)testkit::random_below(7));  // often below the exponents used
            }
            Point pt(h, names, values, bounds);
            Gen g{p, vals};
            UINT64 want;
            const std::string text = g.expr(3, want);
            long long got;
            const std::string out = testkit::capture_stdout([&] { got = pt.eval(text, p); });
            if (g.zero_division) {
                // Every subexpression is evaluated up to the first failure,
                // and a negative power of zero is the only one here.
                ASSERT_EQ(got, -2) << text;
                EXPECT_EQ(out, "division by zero\n") << text;
                ++divisions;
                continue;
            }
            ASSERT_EQ(got, (long long)want) << text << " mod " << p;
            EXPECT_EQ(out, "");
            ++checked;
        }
    }
    EXPECT_GT(divisions, 0);
    EXPECT_GT(checked, 300);
}

// Large POLYs take the pair tables (exponents below 16, few variables) or
// the term-by-term loop; bounds below the exponents used are answered by
// products beyond the tables. Both agree with evalPOLY64s.
TEST(EvalRec, LargePolyAgreesWithListEvaluation) {
    const UINT64 p = P63;
    for (int round = 0; round < 12; ++round) {
        host::Heap h;
        const int n = 2 + (int)testkit::random_below(5);  // 2 .. 6 variables
        const UINT64 top = round % 3 == 0 ? 40 : 16;        // 40: past the pair tables
        std::vector<std::string> names;
        std::vector<host::Word> vars;
        std::vector<long long> values, bounds;
        std::vector<UINT64> a(n + 1);
        for (int i = 0; i < n; ++i) {
            names.push_back("x" + std::to_string(i));
            vars.push_back(h.var(names.back()));
            values.push_back((long long)(testkit::random_word() >> 1) - (1LL << 62));
            a[i + 1] = ref_reduce(values.back(), p);
            bounds.push_back(round % 2 ? (long long)top : (long long)testkit::random_below(top));
        }
        std::vector<host::Term> terms;
        for (int t = 0; t < 700; ++t) {
            std::vector<unsigned long long> e(n);
            for (auto &x : e) x = testkit::random_below(top);
            host::Word c = testkit::random_below(4) ? host::Word((long long)testkit::random_below(1ULL << 62))
                                                    : host::Word(h.bigint("-987654321098765432109876543210"));
            terms.push_back({e, c});
        }
        DAG f = h.poly(vars, terms);
        Point pt(h, names, values, bounds);
        const UINT64 want = evalPOLY64s(f, node_at_seq(pt.X), a.data(), p, recip1(p));
        EXPECT_EQ(eval64s(host::ref(f), pt.X, pt.alpha, pt.D, p), (long long)want) << "round " << round;
    }
}

// The sum of unreduced products of the pair-table path with every operand
// p - 1 at p = 2^63 - 25: coefficient and every table entry p - 1, so each
// term's last product is (p - 1)^2 and each term is 1.
TEST(EvalRec, PairedSumWithLargestOperands) {
    const UINT64 p = P63;
    host::Heap h;
    std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
    std::vector<host::Word> vars;
    for (auto &n : names) vars.push_back(h.var(n));
    const int terms = 1001;
    std::vector<host::Term> ts(terms, host::Term{{1, 0, 1, 0, 1, 0}, host::Word(-1)});
    DAG f = h.poly(vars, ts);
    DAG alpha = h.list(std::vector<host::Word>(6, host::Word(-1)));
    DAG D = h.list(std::vector<host::Word>(6, host::Word(1)));
    EXPECT_EQ(eval64s(host::ref(f), h.list(vars), alpha, D, p), terms);
    // The same with big-integer coefficients p - 1 and bounds of 0 (every
    // table entry beyond its table).
    std::vector<host::Term> tb(terms, host::Term{{1, 0, 1, 0, 1, 0}, host::Word(h.bigint("9223372036854775782"))});
    DAG g = h.poly(vars, tb);
    EXPECT_EQ(eval64s(host::ref(g), h.list(vars), alpha, h.list(std::vector<host::Word>(6, host::Word(0))), p), terms);
}

}  // namespace
