// getdegs64s, getterms64s, gettermshomo64s: the worked example, one packed
// word read field by field, the failures, and counts against the terms.
#include <gtest/gtest.h>

#include "reference.h"

using namespace packedref;
using testkit::run_in_child;

namespace {

// Gives the largest exponent of each variable, x1 first. The array has exactly n entries, or none
// for n <= 0, and the check on it catches a write outside them.
std::vector<int> degs(const Poly &f, int n) {
    Ints B(n > 0 ? n : 0);
    getdegs64s(f.f, f.t(), B.data(), n);
    EXPECT_TRUE(B.intact());
    return B.values();
}

// Entry d of the result is the number of terms of degree d in x_k, or of total degree d when k is
// 0. Degrees run from 0 to dx, hence dx + 1 entries.
std::vector<int> terms(const Poly &f, int dx, int k, int n) {
    Ints C(dx + 1);
    getterms64s(f.f, f.t(), C.data(), dx, k, n);
    EXPECT_TRUE(C.intact());
    return C.values();
}

// Counts by total degree from 0 to D, as terms() does with k = 0 but through the function that
// takes no k.
std::vector<int> homo(const Poly &f, int D, int n) {
    Ints C(D + 1);
    gettermshomo64s(f.f, f.t(), C.data(), D, n);
    EXPECT_TRUE(C.intact());
    return C.values();
}

// A short name for the expected lists. They stand in parentheses in the checks because the
// preprocessor would otherwise split them at their commas.
typedef std::vector<int> V;

}  // namespace

// The four terms have degrees 2, 0, 1, 2 in x1 and 1, 3, 0, 0 in x2, in the order they are stored.
// So x1 has one term at 0, one at 1 and two at 2, which gives {1, 1, 2}.
TEST(PackedCounts, WorkedExample) {
    Worked w;
    const Poly f = w.poly();
    EXPECT_EQ(degs(f, 2), (V{2, 3}));
    EXPECT_EQ(terms(f, 2, 1, 2), (V{1, 1, 2}));
    EXPECT_EQ(terms(f, 3, 2, 2), (V{2, 1, 0, 1}));
    // A dx above the largest degree is allowed: the entry for 4 is simply 0.
    EXPECT_EQ(terms(f, 4, 0, 2), (V{0, 1, 1, 2, 0}));  // total degrees 3, 3, 1, 2
    EXPECT_EQ(homo(f, 3, 2), (V{0, 1, 1, 2}));
}

TEST(PackedCounts, OneWordFieldByField) {
    // Three fields of 21 bits: the total degree 5 = 2 + 3 on top, then x1, then x2 in the lowest
    // bits.
    host::Heap h;
    // x1^2 x2^3 packed as 5 2^42 + 2 2^21 + 3.
    const Poly f = {h.poly_packed({h.var("x1"), h.var("x2")}, {{5ULL * (1ULL << 42) + 2 * (1ULL << 21) + 3, 1}}), 2, {}};
    Ints B(2);
    getdegs64s(f.f, 1, B.data(), 2);
    EXPECT_EQ(B.values(), (V{2, 3}));
    // Takes a new array for each call, so no count can come from an earlier one.
    auto count1 = [&](int dx, int k, int n) {
        Ints C(dx + 1);
        getterms64s(f.f, 1, C.data(), dx, k, n);
        return C.values();
    };
    EXPECT_EQ(count1(5, 1, 2), (V{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(count1(5, 2, 2), (V{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(count1(5, 0, 2), (V{0, 0, 0, 0, 0, 1}));
    // k outside 0..n has no field: the term counts at 0.
    EXPECT_EQ(count1(1, 3, 2), (V{1, 0}));
    EXPECT_EQ(count1(1, -1, 2), (V{1, 0}));
    Ints C(6);
    gettermshomo64s(f.f, 1, C.data(), 5, 2);
    EXPECT_EQ(C.values(), (V{0, 0, 0, 0, 0, 1}));
}

TEST(PackedCounts, NoTermsNoVariablesNegativeCounts) {
    Worked w;
    const Poly f = w.poly();
    Ints B(2), C(3);
    // A count of zero or less means no terms, and the arrays must then come out all zero.
    for (int t : {0, -5}) {
        getdegs64s(f.f, t, B.data(), 2);
        EXPECT_EQ(B.values(), (V{0, 0}));
        getterms64s(f.f, t, C.data(), 2, 1, 2);
        EXPECT_EQ(C.values(), (V{0, 0, 0}));
        gettermshomo64s(f.f, t, C.data(), 2, 2);
        EXPECT_EQ(C.values(), (V{0, 0, 0}));
    }
    EXPECT_TRUE(B.intact() && C.intact());
    // n <= 0: getdegs64s writes nothing; the counters see one 64-bit field,
    // the whole word as the total degree.
    Ints none(0);
    for (int n : {0, -3}) getdegs64s(f.f, f.t(), none.data(), n);
    EXPECT_TRUE(none.untouched());
    host::Heap h;
    // Without variables the words 7 and 2 are themselves the total degrees. The second numbers, 1
    // and 5, are coefficients and must not affect the counts.
    DAG g = h.poly_packed({}, {{7, 1}, {2, 5}});
    Ints K(8);
    for (int n : {0, -1}) {
        // K is used again by all three calls without being reset. The exact values expected after
        // each show that a call clears the array before it counts.
        getterms64s(g, 2, K.data(), 7, 0, n);
        EXPECT_EQ(K.values(), (V{0, 0, 1, 0, 0, 0, 0, 1}));
        getterms64s(g, 2, K.data(), 7, 1, n);  // no field 1: both count at 0
        EXPECT_EQ(K.values(), (V{2, 0, 0, 0, 0, 0, 0, 0}));
        gettermshomo64s(g, 2, K.data(), 7, n);
        EXPECT_EQ(K.values(), (V{0, 0, 1, 0, 0, 0, 0, 1}));
    }
    // dx < 0 with no terms: nothing written, nothing printed.
    Ints E(0);
    // Output is captured because a dx or D that is too small is reported by a printed message,
    // which must not appear when there is no term to count.
    EXPECT_EQ(testkit::capture_stdout([&] {
                  getterms64s(f.f, 0, E.data(), -1, 1, 2);
                  gettermshomo64s(f.f, 0, E.data(), -4, 2);
              }),
              "");
    EXPECT_TRUE(E.untouched());
}

TEST(PackedCounts, ThirtyTwoVariablesAndRandomAgainstTerms) {
    for (int n : {1, 3, 4, 8, 32}) {
        host::Heap h;
        // An exclusive bound on the exponents, smaller where more variables share the 64-bit word:
        // with 32 variables only 0 and 1 are drawn.
        const unsigned long long top = n == 32 ? 2 : n == 1 ? 1000000 : 30;
        const Poly f = random_poly(h, n, 60, top);
        std::vector<int> wantB(n, 0);
        for (const Term &t : f.terms)
            for (int v = 0; v < n; ++v) wantB[v] = std::max(wantB[v], (int)t.e[v]);
        ASSERT_EQ(degs(f, n), wantB) << n;
        // Beyond 8 variables only every seventh is tried: for 32 these are 1, 8, 15, 22 and 29.
        for (int k = 1; k <= n; k += (n > 8 ? 7 : 1)) {
            // Sized to the largest degree that occurs, so the call gets the smallest dx that may
            // succeed.
            std::vector<int> want(wantB[k - 1] + 1, 0);
            for (const Term &t : f.terms) want[t.e[k - 1]]++;
            ASSERT_EQ(terms(f, wantB[k - 1], k, n), want) << n << " " << k;
        }
        unsigned long long D = 0;
        for (const Term &t : f.terms) D = std::max(D, total_degree(t));
        std::vector<int> want(D + 1, 0);
        for (const Term &t : f.terms) want[total_degree(t)]++;
        ASSERT_EQ(homo(f, (int)D, n), want) << n;
        // With 8 variables a total can reach 8 * 29 = 232, but nine equal fields of a 64-bit word
        // have 7 bits each and hold at most 127.
        if (n <= 4) ASSERT_EQ(terms(f, (int)D, 0, n), want) << n;  // total degree fits the field
    }
}

// Each failing call ends its process, so it runs in a child. The arrays are shared with the child,
// which lets the parent read what was counted before the end.
TEST(PackedCounts, Failures) {
    Worked w;
    const Poly f = w.poly();
    DAG sum = w.h.parse_sum("3*x1 + 2");
    // The counts gathered before the offending term stay in C.
    Ints C(2);
    expect_fatal(run_in_child([&] { getterms64s(f.f, f.t(), C.data(), 1, 1, 2); }), "dx too small: d=2  dx=1\n");
    EXPECT_EQ(C.values(), (V{0, 0}));  // the first term already fails
    Ints C3(3);
    // The first term has degree 1 in x2 and is counted, the second has degree 3 and ends the run,
    // so {0, 1, 0} remains.
    expect_fatal(run_in_child([&] { getterms64s(f.f, f.t(), C3.data(), 2, 2, 2); }), "dx too small: d=3  dx=2\n");
    EXPECT_EQ(C3.values(), (V{0, 1, 0}));
    expect_fatal(run_in_child([&] { getterms64s(f.f, f.t(), C.data(), -1, 1, 2); }), "dx too small: d=2  dx=-1\n");
    // There is no field 5, so the degree is taken as 0, which is still above a dx of -1.
    expect_fatal(run_in_child([&] { getterms64s(f.f, f.t(), C.data(), -1, 5, 2); }), "dx too small: d=0  dx=-1\n");
    expect_fatal(run_in_child([&] { gettermshomo64s(f.f, f.t(), C3.data(), 2, 2); }), "D too small\n");
    expect_fatal(run_in_child([&] { gettermshomo64s(f.f, 1, C.data(), -1, 2); }), "D too small\n");
    // The type of the input is checked before n or the term count is looked at, so the null array
    // is never written, even for n <= 0.
    for (int n : {2, 0, -1})
        expect_fatal(run_in_child([&] { getdegs64s(sum, 0, nullptr, n); }), "getdeg64s: input is not a POLY DAG\n");
    // An immediate integer is no pointer to a DAG, so it has to be recognised before anything is
    // read through it.
    expect_fatal(run_in_child([&] { getdegs64s((DAG)(uintptr_t)host::imm(3), 0, nullptr, 2); }),
                 "getdeg64s: input is not a POLY DAG\n");
}
