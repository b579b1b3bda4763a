// Every fatal path of list evaluation: the exact line, its order, status 1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "guard_words.h"
#include "host.h"
#include "testkit.h"

namespace {

using testkit::expect_fatal;
using testkit::P101;

// An output array shared with the forked child, so that what a failing call
// stored before it ended the process can be checked.
using SharedOut = testkit::SharedGuarded<UINT64>;

// Reinterprets a raw word as a node pointer. The tests need it to pass immediates where a node is
// expected, and to take a child node out of a word of its parent.
DAG as_dag(UINT64 w) { return (DAG)(uintptr_t)w; }

// Every test starts from the same binding, x = 3 and y = 4 modulo P101, paired by position in X
// and a. The variable z lives in the same heap but is left out of X, so it is a well-formed name
// that has no value.
class EvalErrors : public ::testing::Test {
protected:
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y"), z = h.var("z");
    DAG X = h.list({x, y});
    // Both values are below P101 and so pass the range check; a failure seen through run_list
    // therefore comes from the element under test.
    UINT64 a[2] = {3, 4};

    // evalLIST64s on L (a LIST of the elements) in a child.
    testkit::ChildResult run_list(const std::vector<host::Word> &elements, SharedOut *out = nullptr) {
        DAG L = h.list(elements);
        // Used when the caller looks only at the message: what the child stores here stays in its
        // own copy of the memory. A test that inspects results has to pass a SharedOut. The array
        // bounds such lists to 16 elements.
        UINT64 local[16];
        UINT64 *o = out ? out->data() : local;
        return testkit::run_in_child([&] { evalLIST64s(L, X, a, o, P101); });
    }
};

// Each row runs in its own child because a fatal call ends the process. Rows in which both
// arguments are bad expect the line for L, which pins the order of the two checks.
TEST_F(EvalErrors, ListArgumentsAreCheckedLBeforeX) {
    DAG L = h.list({1});
    // Holds the same variables as X but lacks the LIST node around them, so only the node type
    // tells it apart from a valid argument.
    DAG notlist = h.seq({x, y});
    DAG imm = as_dag(host::imm(3));
    DAG short_list = h.node(LIST, {});
    DAG imm_seq = h.node(LIST, {5});
    // A LIST whose word 1 addresses a node other than a SEQ: the limb words
    // of a big integer are no elements (the count word 2 once read as an
    // address).
    DAG big_seq = h.node(LIST, {h.bigint(false, {0x1000, 0x2000})});
    // Harder to tell from a real element sequence than the integer: its first word is the address
    // of a genuine variable, so only the type of the node gives it away.
    DAG prod_seq = h.node(LIST, {h.prod({{x, 2}})});
    struct Case {
        DAG L, X;
        const char *line;
    };
    const Case cases[] = {
        {notlist, X, "L must be a list\n"},
        {notlist, notlist, "L must be a list\n"},
        {L, notlist, "X must be a list\n"},
        {imm, X, "L must be a list\n"},           // an immediate is no node, never read
        {L, imm, "X must be a list\n"},
        {imm, imm, "L must be a list\n"},
        {short_list, X, "L must be a list\n"},    // a LIST without its SEQ word
        {imm_seq, X, "L must be a list\n"},       // a LIST whose SEQ word is an immediate
        {L, short_list, "X must be a list\n"},
        {L, imm_seq, "X must be a list\n"},
        {big_seq, X, "L must be a list\n"},
        {prod_seq, X, "L must be a list\n"},
        {L, big_seq, "X must be a list\n"},
        {h.var("x"), h.var("y"), "L must be a list\n"},
    };
    for (const Case &c : cases) {
        UINT64 bad[2] = {500, 600};  // also out of range: the list checks come first
        UINT64 out[4];
        auto r = testkit::run_in_child([&] { evalLIST64s(c.L, c.X, bad, out, P101); });
        expect_fatal(r, c.line);
    }
}

// Positions in the message count from 1 while the array counts from 0. In {3, 100, 101} the value
// 100 = p - 1 passes as the largest reduced one, and 101 = p is reported as a[3]. Values from 2^63
// up are rejected too, but print as negative numbers.
TEST_F(EvalErrors, ValuesAreRangeCheckedFirstBadOneReported) {
    struct Case {
        std::vector<UINT64> values;
        const char *line;
    };
    const Case cases[] = {
        {{101, 4, 5}, "a[1]=101 must be reduced mod p\n"},
        {{3, 100, 101}, "a[3]=101 must be reduced mod p\n"},
        {{3, 1000, (UINT64)-1}, "a[2]=1000 must be reduced mod p\n"},
        {{(UINT64)-1, 1000, 0}, "a[1]=-1 must be reduced mod p\n"},
        {{1ULL << 63, 0, 0}, "a[1]=-9223372036854775808 must be reduced mod p\n"},
    };
    // A third variable is needed so that the third value is paired with a name and a[3] can be
    // reported.
    DAG X3 = h.list({x, y, z});
    // The first element is itself fatal: the values are checked before it.
    DAG L = h.list({h.seq({}), 5});
    for (const Case &c : cases) {
        SharedOut out(2);
        auto r = testkit::run_in_child([&] { evalLIST64s(L, X3, c.values.data(), out.data(), P101); });
        expect_fatal(r, c.line);
        EXPECT_TRUE(out.untouched());  // nothing written
    }
}

// Results are stored one by one in list order: 7 and x = 3 arrive before the empty SEQ stops the
// call. The slot of the failing element and the one for 9 keep their guard contents.
TEST_F(EvalErrors, ElementFailuresKeepEarlierResults) {
    SharedOut out(4);
    auto r = run_list({7, x, h.seq({}), 9}, &out);
    expect_fatal(r, "type not handled\n");
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], 3u);
    EXPECT_TRUE(out.untouched_from(2));
}

TEST_F(EvalErrors, ElementMessages) {
    DAG s = h.parse_sum("x + y");
    DAG f = h.parse_poly("x*y", {"x", "y"});
    // The value is small, but it is held in an integer node instead of an immediate. As an
    // exponent it is refused for that form, not for its size.
    DAG big_exp = h.bigint("5");
    struct Case {
        const char *what;
        host::Word element;
        const char *line;
    };
    // Some rows hold two faults to fix the order of checks: {z, big_exp} reports the base before
    // the exponent, and {s, x} the coefficient before the term. With {z, 0} the base is looked up
    // although the power would be 1. The last row expects two lines, because a POLY variable
    // absent from X only prints its message and evaluation continues until the coefficient x ends
    // it.
    const Case cases[] = {
        {"a LIST element", h.list({1}), "type not handled\n"},
        {"a foreign type", h.node(3, {}), "type not handled\n"},
        {"a SEQ element", h.seq({x}), "type not handled\n"},
        {"a variable not in X", z, "variable not evaluated\n"},
        {"a PROD base not in X", h.prod({{x, 1}, {z, 2}}), "variable not evaluated\n"},
        {"a PROD base not in X, exponent 0", h.prod({{z, 0}}), "variable not evaluated\n"},
        {"a PROD base that is an immediate", h.prod({{x, 1}, {5, 1}}), "evalNAME: name expected\n"},
        {"a PROD base that is a SUM", h.prod({{s, 1}}), "evalNAME: name expected\n"},
        {"a PROD base that is an integer node", h.prod({{big_exp, 1}}), "evalNAME: name expected\n"},
        {"the base before the exponent", h.prod({{z, big_exp}}), "variable not evaluated\n"},
        {"a big-integer exponent", h.prod({{x, big_exp}}), "power too big\n"},
        {"a variable as exponent", h.prod({{x, y}}), "power too big\n"},
        {"a negative exponent", h.prod({{x, 2}, {y, -1}}), "negative powers not implemented\n"},
        {"a base without exponent", h.node(PROD, {x, 1, y}), "power too big\n"},
        {"a SUM term that is a SUM", h.sum({{1, 1}, {s, 1}}), "evalSUM: case not handled\n"},
        {"a SUM term that is a POLY", h.sum({{f, 2}}), "evalSUM: case not handled\n"},
        {"a SUM term of a foreign type", h.sum({{h.list({}), 2}}), "evalSUM: case not handled\n"},
        {"coefficient before term type", h.sum({{s, x}}), "integer expected\n"},
        {"a SUM coefficient that is a variable", h.sum({{x, y}}), "integer expected\n"},
        {"a SUM coefficient that is a PROD", h.sum({{x, h.prod({})}}), "integer expected\n"},
        {"a SUM term without coefficient", h.node(SUM, {x, 1, y}), "integer expected\n"},
        {"a PROD failure inside a SUM", h.sum({{h.prod({{x, -2}}), 1}}), "negative powers not implemented\n"},
        {"a POLY coefficient that is a variable", h.poly({x, y}, {{{1, 1}, 2}, {{0, 1}, x}}), "integer expected\n"},
        {"a POLY without its last coefficient", h.node(POLY, {h.seq({x}), 0, 1, 5}), "integer expected\n"},
        {"a POLY whose variables are a LIST", h.node(POLY, {h.list({x})}), "evalPOLY: bad variables\n"},
        {"a POLY whose variables are an immediate", h.node(POLY, {3, 0, 1}), "evalPOLY: bad variables\n"},
        {"a POLY without variable word", h.node(POLY, {}), "evalPOLY: bad variables\n"},
        {"a POLY whose variable SEQ has LENGTH 0", h.node(POLY, {h.node(host::header(SEQ, 0), {})}),
         "evalPOLY: bad variables\n"},
        {"a POLY of 64 variables", h.poly_packed(std::vector<host::Word>(64, x), {{0, 1}}), "evalPOLY: bad variables\n"},
        {"a missing POLY variable goes on", h.poly({x, z}, {{{1, 1}, x}}), "variable not in X\ninteger expected\n"},
    };
    for (const Case &c : cases) {
        // The rows share one assertion and many share a message, so the trace is what identifies
        // the failing row.
        SCOPED_TRACE(c.what);
        expect_fatal(run_list({c.element}), c.line);
    }
}

// These calls bypass evalLIST64s and its checks of L, X and the values, so each evaluator has to
// reject a wrong node by itself.
TEST_F(EvalErrors, DirectCallsCheckTheirNode) {
    RECIP R = recip1(P101);
    const UINT64 a1[3] = {0, 3, 4};  // indexed from 1
    // The evaluators called here take the SEQ inside the list, which is word 1 of the LIST node,
    // and not the LIST itself.
    DAG XS = as_dag(X[1]);
    DAG imm = as_dag(host::imm(2));
    DAG s = h.parse_sum("x");
    struct Case {
        const char *what;
        // Wrapping each call in a closure lets evaluators with different parameters share one
        // table; nothing runs until the child invokes it.
        std::function<void()> call;
        const char *line;
    };
    // An immediate passed as X gives the same line as a name that is not found, whereas an
    // immediate passed as the node gets the type message.
    const Case cases[] = {
        {"evalPOLY64s on a SUM", [&] { evalPOLY64s(s, XS, a1, P101, R); }, "evalPOLY: POLY expected\n"},
        {"evalPOLY64s on an immediate", [&] { evalPOLY64s(imm, XS, a1, P101, R); }, "evalPOLY: POLY expected\n"},
        {"evalNAME64s on a SUM", [&] { evalNAME64s(s, XS, a1, P101); }, "evalNAME: name expected\n"},
        {"evalNAME64s on an immediate", [&] { evalNAME64s(imm, XS, a1, P101); }, "evalNAME: name expected\n"},
        {"evalNAME64s with X an immediate", [&] { evalNAME64s(x, imm, a1, P101); }, "variable not evaluated\n"},
        {"evalNAME64s not in X", [&] { evalNAME64s(z, XS, a1, P101); }, "variable not evaluated\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_fatal(testkit::run_in_child(c.call), c.line);
    }
}

}  // namespace
