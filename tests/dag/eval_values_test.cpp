// Values of list evaluation: edge cases and randomized agreement with a
// direct evaluation in plain unsigned __int128 arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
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
using testkit::P63;
// Wide enough for the product of two residues below 2^64, so the expected values need no modular
// multiply of their own.
typedef unsigned __int128 u128;

// Turns a word taken from a node, such as X[1], back into a node pointer. The cast checks nothing,
// so a caller must know that the word is a reference, or be testing one that is not.
DAG as_dag(UINT64 w) { return (DAG)(uintptr_t)w; }

// evalLIST64s of the elements at the point (X, a), one residue per element.
std::vector<UINT64> eval_list(host::Heap &h, const std::vector<host::Word> &elements, DAG X, const UINT64 *a, UINT64 p) {
    // Filled with the marker rather than 0, so an element the call leaves unwritten cannot pass
    // for a residue of 0.
    std::vector<UINT64> out(elements.size(), kGuardMarker);
    evalLIST64s(h.list(elements), X, a, out.data(), p);
    return out;
}

TEST(EvalValues, EmptyListWritesNothing) {
    host::Heap h;
    DAG X = h.vars({"x"});
    UINT64 a[1] = {5}, out[1] = {kGuardMarker};
    // With no elements even out[0] must keep its marker.
    evalLIST64s(h.list({}), X, a, out, P101);
    EXPECT_EQ(out[0], kGuardMarker);
}

TEST(EvalValues, IntegerElements) {
    host::Heap h;
    DAG X = h.vars({});
    // The small prime makes 102 wrap to 1, while under P63 it stays 102; the expectations below
    // are therefore written in terms of p.
    for (UINT64 p : {P101, P63}) {
        std::vector<UINT64> mult_p = {p};  // p itself, and p * 2^64
        std::vector<UINT64> mult_p2 = {0, p};
        // Elements 4 to 7 all have residue 0, so negating as p minus the residue would give p if
        // zero were not treated apart. The last element is 5 with two zero words above it, which
        // must not change the value.
        auto out = eval_list(h,
                             {-1, 0, 102, host::kImmediateMin, h.bigint(true, mult_p), h.bigint(false, {}),
                              h.bigint(true, {}), h.bigint(true, mult_p2), h.bigint("-1"), h.bigint(false, {5, 0, 0})},
                             X, nullptr, p);
        EXPECT_EQ(out[0], p - 1);
        EXPECT_EQ(out[1], 0u);
        EXPECT_EQ(out[2], 102 % p);
        EXPECT_EQ(out[3], ref_decimal_mod(std::to_string(host::kImmediateMin), p));
        EXPECT_EQ(out[4], 0u);
        EXPECT_EQ(out[5], 0u);
        EXPECT_EQ(out[6], 0u);
        EXPECT_EQ(out[7], 0u);
        EXPECT_EQ(out[8], p - 1);
        EXPECT_EQ(out[9], 5u);
    }
}

TEST(EvalValues, SumsAndProducts) {
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y");
    DAG X = h.list({x, y});
    const UINT64 a[2] = {3, 4};
    // An integer term of a SUM adds itself whole, so its coefficient word must be left alone.
    // Using this address shows that the evaluator tests the term for an integer before it touches
    // the coefficient.
    DAG garbage = as_dag(0x10);  // an address that must never be read
    auto out = eval_list(h,
                         {
                             h.prod({{x, 0}}),                     // exponent 0: 1
                             h.prod({}),                           // empty product: 1
                             h.sum({}),                            // empty sum: 0
                             h.prod({{x, 2}, {y, 3}, {x, 1}}),     // 3^3 * 4^3 = 1728
                             h.sum({{-1, garbage}, {h.bigint("-2"), garbage}, {x, 5}}),  // -1 - 2 + 15
                             h.node(SUM, {y, 2, 7}),  // a trailing integer term
                             h.sum({{h.prod({{x, 1}, {y, 1}}), h.bigint("-100000000000000000000")}}),
                             h.parse_sum("3*x^2*y - 5*y^3 + 123456789012345678901234567890*x + 7"),
                         },
                         X, a, P101);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 1u);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[3], 1728u % 101);
    // The two integer terms give -1 and -2, the last gives 5 * 3, and -3 + 15 = 12.
    EXPECT_EQ(out[4], 12u);
    // 2 * y is 8, and the unpaired 7 at the end adds itself: 15.
    EXPECT_EQ(out[5], 15u);
    EXPECT_EQ(out[6], (UINT64)((u128)12 * ref_decimal_mod("-100000000000000000000", P101) % P101));
    // At x = 3, y = 4 the terms are 3*9*4 = 108 and 5*64 = 320. Adding 101 * 10, a multiple of the
    // modulus, before taking off 320 % 101 = 17 keeps the unsigned difference from going below
    // zero.
    UINT64 expect = (UINT64)((108 + 101 * 10 - 320 % 101 + (u128)ref_decimal_mod("123456789012345678901234567890", P101) * 3 + 7) % 101);
    EXPECT_EQ(out[7], expect);
}

// All lookups must agree on x = 3, the first entry, and not 5, the third. With 3 the results are
// 3, 27, 9*4 = 36 and 12 + 3 = 15; with 5 the bare x would already differ.
TEST(EvalValues, VariableListedTwiceTakesFirstOccurrence) {
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y");
    DAG X = h.list({x, y, x});
    const UINT64 a[3] = {3, 4, 5};
    auto out = eval_list(h, {x, h.prod({{x, 3}}), h.parse_poly("x^2*y", {"x", "y"}), h.parse_sum("x*y + x")}, X, a, P101);
    EXPECT_EQ(out, (std::vector<UINT64>{3, 27, 36, 15}));
    // Direct entry points take the SEQ inside X and values indexed from 1, so entry 0 is only a
    // placeholder here, and x is found at entry 1.
    const UINT64 a1[4] = {0, 3, 4, 5};
    EXPECT_EQ(evalNAME64s(x, as_dag(X[1]), a1, P101), 3u);
}

// The last argument of host::header fills header bits that neither the type nor the length may
// pick up. The length counts the header word too: 3 for a SEQ of two operands, 5 for a SUM of four
// words.
TEST(EvalValues, AltnamesAndHeaderHighBitsAreIgnored) {
    host::Heap h;
    DAG u = h.altname("u");
    DAG x = h.node(host::header(NAME, 1, 0x3ffffff), {});
    DAG XS = h.node(host::header(SEQ, 3, 0x1555555), {host::ref(x), host::ref(u)});
    DAG X = h.node(host::header(LIST, 2, 0x2aaaaaa), {host::ref(XS)});
    // With x = 5 and u = 7 this is 2*7 + 7^2*5 = 14 + 245 = 259, which is 57 mod 101.
    DAG s = h.node(host::header(SUM, 5, 0x3ffffff), {host::ref(u), host::imm(2), host::ref(h.prod({{u, 2}, {x, 1}})), host::imm(1)});
    const UINT64 a[2] = {5, 7};
    // Exponents follow the POLY's own variable list, so {1, 2} means x * u^2 = 245.
    DAG f = h.poly({x, u}, {{{1, 2}, 1}});
    DAG L = h.node(host::header(LIST, 2, 0x3ffffff), {host::ref(h.seq({u, s, f}))});
    UINT64 out[3];
    evalLIST64s(L, X, a, out, P101);
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], (14 + 245) % 101u);
    EXPECT_EQ(out[2], 245 % 101u);
}

TEST(EvalValues, NoVariables) {
    host::Heap h;
    // An empty X goes with a null values array, so nothing may be read from it, not even for the
    // variable that is missing.
    DAG X = h.vars({});
    UINT64 out[3];
    DAG L = h.list({h.parse_poly("3*x^2 + 5", {"x"}), h.parse_sum("2 + 3"), h.parse_poly("9", {})});
    std::string printed = testkit::capture_stdout([&] { evalLIST64s(L, X, nullptr, out, P101); });
    EXPECT_EQ(printed, "variable not in X\n");
    EXPECT_EQ(out[0], 5u);  // the missing variable is 0
    EXPECT_EQ(out[1], 5u);
    EXPECT_EQ(out[2], 9u);
    // A bare name missing from X is fatal, unlike a missing POLY variable, which prints a line and
    // counts as 0. The call runs in a child process so that its exit does not end the test
    // program.
    auto r = testkit::run_in_child([&] { evalLIST64s(h.list({h.var("x")}), X, nullptr, out, P101); });
    testkit::expect_fatal(r, "variable not evaluated\n");
}

TEST(EvalValues, MissingPolyVariable) {
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y");
    DAG X = h.list({x, y});
    DAG f = h.parse_poly("2*x*z + 3*y + 7*z + 1", {"x", "y", "z"});
    // Through the list the missing z is 0; the values array has exactly two
    // entries, so a read before it would be caught by the address sanitizer.
    std::vector<UINT64> a = {3, 4};
    UINT64 out[1];
    std::string printed = testkit::capture_stdout([&] { evalLIST64s(h.list({f}), X, a.data(), out, P101); });
    EXPECT_EQ(printed, "variable not in X\n");
    // With z = 0 only 3*4 + 1 = 13 is left.
    EXPECT_EQ(out[0], 13u);
    // A direct caller's entry 0 stands for the missing variable.
    const UINT64 a1[3] = {10, 3, 4};
    UINT64 v = 0;
    printed = testkit::capture_stdout([&] { v = evalPOLY64s(f, as_dag(X[1]), a1, P101, recip1(P101)); });
    EXPECT_EQ(printed, "variable not in X\n");
    // Here z takes entry 0, which is 10: 2*3*10 + 3*4 + 7*10 + 1 = 143, or 42 mod 101.
    EXPECT_EQ(v, (60 + 12 + 70 + 1) % 101u);
    // Two missing variables: one line each, in the POLY's order.
    DAG g = h.parse_poly("u*w + y", {"u", "y", "w"});
    printed = testkit::capture_stdout([&] { v = evalPOLY64s(g, as_dag(X[1]), a1, P101, recip1(P101)); });
    EXPECT_EQ(printed, "variable not in X\nvariable not in X\n");
    // Both u and w take entry 0, so the value is 10*10 + 4 = 104, or 3 mod 101.
    EXPECT_EQ(v, 104 % 101u);
}

TEST(EvalValues, PolyEdgeCases) {
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y");
    // So y = 4 and x = 3: an evaluator that matched values to the POLY's variables by position
    // would swap them.
    DAG X = h.list({y, x});  // another order than the POLY's
    const UINT64 a[2] = {4, 3};
    for (UINT64 p : {P101, P63}) {
        // Two variables leave 64 / 3 = 21 bits for each exponent, so 2097151 = 2^21 - 1 is the
        // largest that fits. Exponents 15, 16 and 17 lie on both sides of a base-16 digit
        // boundary. The packed word holds x^2 at bit 21 and y^1 at bit 0, below a total-degree
        // field starting at bit 42.
        auto out = eval_list(h,
                             {
                                 h.poly({x, y}, {}),                                            // no terms
                                 h.poly({x, y}, {{{0, 2}, 5}, {{2, 0}, h.bigint("-3")}}),       // 5*16 - 27
                                 h.poly({}, {{{}, 4}, {{}, h.bigint("123456789012345678901234567890")}}),
                                 h.poly({x, y}, {{{2097151, 0}, 1}, {{16, 15}, 1}, {{17, 1000}, 2}}),
                                 // Garbage in the total-degree field is never read.
                                 h.poly_packed({x, y}, {{(0x3fffffULL << 42) | (2ULL << 21) | 1, 1}}),
                             },
                             X, a, p);
        EXPECT_EQ(out[0], 0u);
        // Adding p before subtracting 27 keeps the unsigned value from wrapping.
        EXPECT_EQ(out[1], (UINT64)((80 + (u128)p - 27) % p));
        EXPECT_EQ(out[2], (UINT64)((4 + (u128)ref_decimal_mod("123456789012345678901234567890", p)) % p));
        // Each product is reduced before the next factor, since three residues near 2^63 would
        // overflow 128 bits.
        u128 t = (u128)ref_powmod(3, 2097151, p) + (u128)ref_powmod(3, 16, p) * ref_powmod(4, 15, p) % p +
                 (u128)2 * ref_powmod(3, 17, p) % p * ref_powmod(4, 1000, p) % p;
        EXPECT_EQ(out[3], (UINT64)(t % p));
        EXPECT_EQ(out[4], 36 % p);

        // One variable, 32-bit fields: exponents up to 2^32 - 1, with enough
        // terms for rows of powers by base-16 digits.
        const unsigned long long es[] = {0xffffffffULL, 0xfffffff0ULL, 0x10000000ULL, 17, 16, 15, 0};
        std::vector<host::Term> terms;
        u128 want = 0;
        for (unsigned long long e : es) {
            // The coefficient is 3 in each term, so the exponent alone decides which power is
            // looked up.
            terms.push_back({{e}, 3});
            want = (want + (u128)3 * ref_powmod(4, e, p)) % p;
        }
        EXPECT_EQ(eval_list(h, {h.poly({y}, terms)}, X, a, p)[0], (UINT64)want);
    }
}

// With 63 variables 64 / 64 leaves one bit per exponent, so a random word is a valid monomial as
// it stands and each variable is either present or absent.
TEST(EvalValues, PolyWith63VariablesUsesOneBitFields) {
    host::Heap h;
    std::vector<host::Word> vars;
    std::vector<std::string> names;
    for (int i = 0; i < 63; ++i) names.push_back("v" + std::to_string(i));
    for (auto &n : names) vars.push_back(h.var(n));
    DAG X = h.vars(names);
    std::vector<UINT64> a(63);
    for (UINT64 &v : a) v = testkit::random_below(P63);
    std::vector<std::pair<UINT64, host::Word>> terms;
    u128 expect = 0;
    for (int t = 0; t < 40; ++t) {
        UINT64 w = testkit::random_word();  // bit 63 is the total degree: not read
        long long c = (long long)testkit::random_below(1000) - 500;
        terms.emplace_back(w, c);
        // A negative c becomes its residue by unsigned wraparound: -3 gives P63 - 3.
        u128 m = (u128)(c < 0 ? P63 + c : c);
        // The first variable sits at bit 62 and the last at bit 0.
        for (int i = 1; i <= 63; ++i)
            if ((w >> (63 - i)) & 1) m = m * a[i - 1] % P63;
        expect = (expect + m) % P63;
    }
    auto out = eval_list(h, {h.poly_packed(vars, terms)}, X, a.data(), P63);
    EXPECT_EQ(out[0], (UINT64)expect);
}

// Randomized agreement: random polynomials given as text, read both as a SUM
// of PRODs and as a POLY, evaluated at random points, against a direct
// evaluation of the same terms in u128 arithmetic.
struct RandomTerm {
    std::string coeff;  // signed decimal
    // One exponent per variable, in the order of the names passed to to_text.
    std::vector<unsigned long long> exps;
};

// Draws 1 to 3, 1 to 19 or 19 to 58 digits with equal chance, so coefficients fall on both sides
// of the range that fits in one word. Leading zeros and "-0" can occur and must be read correctly
// too.
std::string random_decimal() {
    std::string d = testkit::random_below(2) ? "-" : "";
    int kind = (int)testkit::random_below(3);
    int nd = kind == 0 ? 1 + (int)testkit::random_below(3) : kind == 1 ? 1 + (int)testkit::random_below(19) : 19 + (int)testkit::random_below(40);
    for (int i = 0; i < nd; ++i) d += (char)('0' + testkit::random_below(10));
    return d;
}

// Writes the same terms in varying spellings, so the parsed SUM has factors in varying order.
// coeff must not be empty, because its first character is read for the sign.
std::string to_text(const std::vector<RandomTerm> &terms, const std::vector<std::string> &names) {
    std::string s;
    for (size_t t = 0; t < terms.size(); ++t) {
        const RandomTerm &term = terms[t];
        std::string c = term.coeff;
        bool neg = c[0] == '-';
        if (neg) c = c.substr(1);
        s += neg ? " - " : (t ? " + " : "");
        std::vector<std::string> factors;
        for (size_t i = 0; i < names.size(); ++i) {
            // Three zero exponents in four are left out; the rest are written as x^0, which must
            // evaluate to 1 even where x is 0.
            if (term.exps[i] == 0 && testkit::random_below(4)) continue;
            factors.push_back(term.exps[i] == 1 && testkit::random_below(2) ? names[i]
                                                                            : names[i] + "^" + std::to_string(term.exps[i]));
        }
        // The coefficient may land before, between or after the powers; with no powers it is the
        // whole term.
        factors.insert(factors.begin() + (long)testkit::random_below(factors.size() + 1), c);
        for (size_t k = 0; k < factors.size(); ++k) s += (k ? "*" : "") + factors[k];
    }
    return s;
}

TEST(EvalValues, RandomizedAgreementWithDirectEvaluation) {
    // Modulo 3, zero values and zero coefficients come up often, while P63 puts the most strain on
    // the width of intermediate products.
    const UINT64 primes[] = {P63, P101, 3};
    // These counts change the exponent width: 3 variables give 16 bits, 20 give 3, and from 34 on
    // a single bit. 60 rounds visit each count six times per prime.
    const int var_counts[] = {0, 1, 2, 3, 6, 8, 20, 34, 35, 63};
    for (UINT64 p : primes) {
        RECIP R = recip1(p);
        for (int round = 0; round < 60; ++round) {
            host::Heap h;
            const int n = var_counts[round % 10];
            std::vector<std::string> names;
            for (int i = 0; i < n; ++i) names.push_back("x" + std::to_string(i));
            // X: the variables in a shuffled order, with two extra ones.
            std::vector<std::string> xnames = names;
            xnames.push_back("extra1");
            xnames.push_back("extra2");
            std::shuffle(xnames.begin(), xnames.end(), testkit::rng());
            DAG X = h.vars(xnames);
            std::vector<UINT64> a(xnames.size());
            // One value in four is forced to 0 or p - 1, the ends of the range, which random draws
            // below P63 would hardly hit.
            for (UINT64 &v : a) v = testkit::random_below(4) ? testkit::random_below(p) : testkit::random_below(2) * (p - 1);
            // The name must be in xnames; otherwise the index would run one past the end of a.
            auto value_of = [&](const std::string &name) {
                return a[std::find(xnames.begin(), xnames.end(), name) - xnames.begin()];
            };

            // The layout of a POLY's exponent word: b bits per variable, and the remaining high
            // bits for the total degree. For n = 8 that is 7 bits each and 8 for the total.
            const unsigned b = n ? 64 / (n + 1) : 64;
            const unsigned total_bits = 64 - n * b;
            const unsigned long long caps[] = {1, 3, 15, 16, 40, 1ULL << std::min(b, 20u)};
            // The limit keeps each exponent within its field; b = 64 is handled apart because
            // shifting a 64-bit word by 64 is undefined.
            const unsigned long long cap = std::min(caps[testkit::random_below(6)], b >= 64 ? ~0ULL : (1ULL << b) - 1);
            // Now and then enough terms that tables of pair products pay off.
            std::vector<RandomTerm> terms(testkit::random_below(4) ? 1 + testkit::random_below(30) : 200 + testkit::random_below(400));
            for (RandomTerm &t : terms) {
                t.coeff = random_decimal();
                t.exps.assign(n, 0);
                unsigned long long total = 0;
                for (int i = 0; i < n; ++i) {
                    if (testkit::random_below(3) == 0) continue;
                    t.exps[i] = testkit::random_below(cap + 1);
                    total += t.exps[i];
                }
                // Halve random exponents until the total degree fits its field.
                while (total_bits < 64 && total >= (1ULL << total_bits)) {
                    unsigned long long &e = t.exps[testkit::random_below(n)];
                    // Takes off exactly what the halving removes: e = 5 becomes 2 and the total
                    // drops by 3. An exponent of 0 changes nothing and another is drawn; while the
                    // total is too large some exponent is above 0, so the loop can make progress.
                    total -= e - e / 2;
                    e /= 2;
                }
            }
            u128 expect = 0;
            for (const RandomTerm &t : terms) {
                u128 m = ref_decimal_mod(t.coeff, p);
                for (int i = 0; i < n; ++i) m = m * ref_powmod(value_of(names[i]), t.exps[i], p) % p;
                expect = (expect + m) % p;
            }
            const std::string text = to_text(terms, names);
            SCOPED_TRACE(text);
            // Both forms come from one text, so a mismatch in just one of the results points at
            // that form's path and not at the expected value.
            DAG s = h.parse_sum(text);
            DAG f = h.parse_poly(text, names);
            auto out = eval_list(h, {s, f}, X, a.data(), p);
            EXPECT_EQ(out[0], (UINT64)expect) << "SUM, p = " << p;
            EXPECT_EQ(out[1], (UINT64)expect) << "POLY, p = " << p;
            // The direct entry points see the values indexed from 1.
            std::vector<UINT64> a1(a.size() + 1, 0);
            // Entry 0 stays 0 and is not needed, as every variable of the terms is in X.
            std::copy(a.begin(), a.end(), a1.begin() + 1);
            DAG XS = as_dag(X[1]);
            EXPECT_EQ(evalPOLY64s(f, XS, a1.data(), p, R), (UINT64)expect);
            EXPECT_EQ(evalSUM64s2(s, XS, a1.data(), p, R), (UINT64)expect);
            // A set low bit marks an immediate, which has no header, so it must be ruled out
            // before ID reads one. Rounds whose first term is not a PROD skip this check.
            if (!(s[1] & 1) && ID(as_dag(s[1])) == PROD) {
                UINT64 v = evalPROD64s(as_dag(s[1]), XS, a1.data(), p, R);
                u128 m = 1;
                DAG pr = as_dag(s[1]);
                // Operands come in pairs, base at 2k - 1 and exponent at 2k. LENGTH counts the
                // header, so two factors give 5 and k runs over 1 and 2. The shift by 1 drops the
                // immediate's tag bit, and indexofx counts from 1, as a1 does.
                for (unsigned k = 1; 2 * k < LENGTH(pr); ++k)
                    m = m * ref_powmod(a1[indexofx(XS, (int)LENGTH(XS), pr[2 * k - 1])], (UINT64)((long long)pr[2 * k] >> 1), p) % p;
                EXPECT_EQ(v, (UINT64)m);
            }
        }
    }
}

}  // namespace

namespace {

// Immediate words passed where the direct entry points expect a node are
// never dereferenced: an immediate X has no elements, an immediate SUM or
// PROD no operands.
TEST(EvalValues, ImmediatesAsNodesOfDirectCalls) {
    host::Heap h;
    DAG imm = as_dag(host::imm(12345));
    RECIP R = recip1(P101);
    // With no elements in X, x takes entry 0: 49 + 14 + 5 = 68. Reading entry 1 instead would give
    // 9 + 6 + 5 = 20.
    const UINT64 a1[2] = {7, 3};
    DAG f = h.parse_poly("x^2 + 2*x + 5", {"x"});
    UINT64 v = 0;
    std::string printed = testkit::capture_stdout([&] { v = evalPOLY64s(f, imm, a1, P101, R); });
    EXPECT_EQ(printed, "variable not in X\n");
    EXPECT_EQ(v, (49 + 14 + 5) % 101u);
    // The results are those of an empty sum and an empty product, 0 and 1.
    EXPECT_EQ(evalSUM64s2(imm, imm, a1, P101, R), 0u);
    EXPECT_EQ(evalPROD64s(imm, imm, a1, P101, R), 1u);
}

}  // namespace
