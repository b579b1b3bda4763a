// sparse-interp run as a program: fixed expressions recovered exactly, the
// output read back, random polynomials, and every kind of bad input with its
// message and exit status.
#include <unistd.h>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "run_program.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::string recovered(const std::vector<std::string> &args, const std::string &input = "") {
    std::vector<std::string> a{"--quiet"};
    a.insert(a.end(), args.begin(), args.end());
    Outcome r = run(a, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

// A temporary file holding text, removed at the end of the scope.
struct TextFile {
    std::string path = "/tmp/sparse-interp-in-XXXXXX";
    explicit TextFile(const std::string &text) {
        int fd = mkstemp(&path[0]);
        std::ofstream(path, std::ios::binary) << text;
        close(fd);
    }
    ~TextFile() { unlink(path.c_str()); }
};

}  // namespace

TEST(Program, FixedExpressionsRecoveredExactly) {
    struct Case {
        std::vector<std::string> args;
        const char *want;
    };
    const std::vector<Case> cases = {
        {{"7"}, "7"},
        {{"0"}, "0"},
        {{"x - x"}, "0"},
        {{"-3*x^4*y"}, "-3*x^4*y"},
        {{"(x+1)^3"}, "x^3 + 3*x^2 + 3*x + 1"},
        {{"(x + y)^2 - (x - y)^2"}, "4*x*y"},
        {{"(2*a - b)^3"}, "8*a^3 - 12*a^2*b + 6*a*b^2 - b^3"},
        // Coefficients of 192 bits: four primes and one more to confirm.
        {{"(18446744073709551617*x - 1)^3"},
         "6277101735386680764856636523970481806547819498980467802113*x^3 - "
         "1020847100762815390500804286737561944067*x^2 + 55340232221128654851*x - 1"},
        {{"-123456789012345678901234567890123456789"}, "-123456789012345678901234567890123456789"},
        // Every variable absent from the result; every one present.
        {{"x*y*z - z*y*x + 5"}, "5"},
        {{"x*y*z + 1"}, "x*y*z + 1"},
        // Numbered names in natural order: x2 before x10.
        {{"x10 + x2*x11 + x1 + x2"}, "x2*x11 + x1 + x2 + x10"},
        // The degree at the bound given.
        {{"--degree", "3", "x^3*y^3 - x^3 + 1"}, "x^3*y^3 - x^3 + 1"},
        // A packed polynomial inside a product; a big exponent of a sum.
        {{"[3*x^2*y - 5*y^3] * (x + 1)"}, "3*x^3*y - 5*x*y^3 + 3*x^2*y - 5*y^3"},
        {{"(1 + t)^40 - (1 + t)^40 + t^40"}, "t^40"},
        // Coefficients divisible by the first prime (6269010681299730433 = 87*2^56 + 1) and
        // the next: invisible there, found by the next attempt.
        {{"6269010681299730433*x^2 + x - 6269010681299730433*4719772409484279809*y"},
         "6269010681299730433*x^2 + x - 29588303648360715252169816422844727297*y"},
        // Powers far beyond any table eval64s could hold; a degree near 2^61, where
        // a random point says less and the check takes more of them.
        {{"x^2305843009213693951 - 2*x^1152921504606846976 + 2"}, "x^2305843009213693951 - 2*x^1152921504606846976 + 2"},
        {{"x^100000000000 - 2*x^99999999999*y + 1"}, "x^100000000000 - 2*x^99999999999*y + 1"},
        // Bounds whose product of (bound + 1) passes 2^62: the random route.
        {{"x^100000000000 * y^100000000000 - 3*x"}, "x^100000000000*y^100000000000 - 3*x"},
        {{"--degree", "100000000", "x*y*z"}, "x*y*z"},
        {{"--mod", "2305843009213693951", "--degree", "100000000", "x*y*z - 2*x^99999999*y + 2305843009213693952"},
         "2305843009213693949*x^99999999*y + x*y*z + 1"},
        // Modulo a prime: worked in directly (2^61 - 1), through the integers
        // (p - 1 not smooth; a prime too small for the Kronecker map).
        {{"--mod", "2305843009213693951", "(x+1)^3 - 4*x - 2305843009213693951*y"}, "x^3 + 3*x^2 + 2305843009213693950*x + 1"},
        {{"--mod", "1000000007", "(x+1)^3 + 1000000007*x^2"}, "x^3 + 3*x^2 + 3*x + 1"},
        {{"--mod", "5", "(x+1)^5 + y"}, "x^5 + y + 1"},
        // A degree close to the prime: through the integers, whose check is at a fresh prime.
        {{"--mod", "101", "x^98 + 3 + 202*x"}, "x^98 + 3"},
        // Degree above the prime: x^5 - x vanishes at every point modulo 5 but is kept.
        {{"--mod", "5", "(x+1)^5 + y + x^5 - x"}, "2*x^5 + 4*x + y + 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(recovered(c.args), std::string(c.want) + "\n");
    }
}

// Ordinary dense input, compared with expansions made here: binomial
// coefficients, Horner forms read off, geometric sums.
TEST(Program, DenseInputRecoveredExactly) {
    // (x + 1)^n and (2x - 3)^n from binomials, highest degree first.
    for (unsigned n : {1u, 2u, 7u, 31u, 64u, 100u}) {
        std::string want1, want2;
        for (unsigned k = n + 1; k-- > 0;) {
            mpz_class b, c, two, three;
            mpz_bin_uiui(b.get_mpz_t(), n, k);
            mpz_ui_pow_ui(two.get_mpz_t(), 2, k);
            mpz_ui_pow_ui(three.get_mpz_t(), 3, n - k);
            c = b * two * three;
            const bool negative = (n - k) % 2;
            const std::string mono = k == 0 ? "" : k == 1 ? "x" : "x^" + std::to_string(k);
            auto term = [&](const mpz_class &m, bool neg, std::string &out) {
                out += out.empty() ? (neg ? "-" : "") : (neg ? " - " : " + ");
                out += mono.empty() ? m.get_str() : m == 1 ? mono : m.get_str() + "*" + mono;
            };
            term(b, false, want1);
            term(c, negative, want2);
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(recovered({"(x+1)^" + std::to_string(n)}), want1 + "\n");
        EXPECT_EQ(recovered({"(2*x-3)^" + std::to_string(n)}), want2 + "\n");
    }
    struct Case {
        std::vector<std::string> args;
        const char *want;
    };
    const std::vector<Case> cases = {
        {{"x+1"}, "x + 1"},
        {{"3*x+3"}, "3*x + 3"},
        {{"1+x+x^2+x^3"}, "x^3 + x^2 + x + 1"},
        {{"1-x+x^2-x^3+x^4"}, "x^4 - x^3 + x^2 - x + 1"},
        {{"(1+x)*(1+y)"}, "x*y + x + y + 1"},
        // x^a (-y)^b z^c, a <= 2, b, c <= 1: by total degree, then exponents.
        {{"(1+x+x^2)*(1-y)*(1+z)"}, "-x^2*y*z - x^2*y + x^2*z - x*y*z + x^2 - x*y + x*z - y*z + x - y + z + 1"},
        // Horner forms.
        {{"((2*x - 3)*x + 5)*x - 7"}, "2*x^3 - 3*x^2 + 5*x - 7"},
        {{"(((x + 1)*x + 1)*x + 1)*x + 1"}, "x^4 + x^3 + x^2 + x + 1"},
        {{"((y*x + 2)*x - y)*x + 1"}, "x^3*y + 2*x^2 - x*y + 1"},
        {{"--mod", "101", "x+1"}, "x + 1"},
        {{"--mod", "7340033", "1+x+x^2+x^3"}, "x^3 + x^2 + x + 1"},
        {{"--mod", "2305843009213693951", "(1+x)*(1+y)"}, "x*y + x + y + 1"},
        {{"--degree", "1000", "x+1"}, "x + 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(recovered(c.args), std::string(c.want) + "\n");
    }
    for (int seed = 0; seed < 10; ++seed)
        EXPECT_EQ(recovered({"--seed", std::to_string(seed), "x+1"}), "x + 1\n") << seed;
}

TEST(Program, OutputReadsBackAndThreadsAgree) {
    std::string once = recovered({"(3*x - 2*y + 12345678901234567890*z - 1)^4 * (x - y)"});
    std::string text = once.substr(0, once.size() - 1);
    EXPECT_EQ(recovered({text}), once);
    EXPECT_EQ(recovered({"--threads", "4", text}), once);
    for (const char *seed : {"1", "2", "3"}) {
        std::string r = recovered({"--random", std::string("60,4,5,") + seed, "--bits", "100"});
        EXPECT_NE(r, "0\n");
        EXPECT_EQ(recovered({r.substr(0, r.size() - 1)}), r) << seed;
        EXPECT_EQ(recovered({"--threads", "3", "--random", std::string("60,4,5,") + seed, "--bits", "100"}), r);
    }
}

// EXPR from standard input ("-") and from a file ("--file F"), of any size:
// 10 MB of repeated terms (cheap to evaluate, a short result), on one line
// through a pipe and on many lines in a file.
TEST(Program, ExpressionFromStandardInputOrAFile) {
    EXPECT_EQ(recovered({"-"}, "x**2 + -3*y*-x\n"), "x^2 + 3*x*y\n");
    const int reps = 300000;
    std::string line, lines;
    line.reserve(11 << 20);
    lines.reserve(11 << 20);
    for (int k = 0; k < reps; ++k) {
        const char *sep = k == 0 ? "" : " + ";
        line += sep;
        lines += k == 0 ? "" : k % 1000 ? " + " : "\n+ ";
        line += "1234567*x*y - 7654321*y + 1111111";
        lines += "1234567*x*y - 7654321*y + 1111111";
    }
    ASSERT_GT(line.size(), 10u << 20);
    const std::string want = "370370100000*x*y - 2296296300000*y + 333333300000\n";
    EXPECT_EQ(recovered({"-"}, line), want);
    TextFile file(lines + "\n");
    EXPECT_EQ(recovered({"--file", file.path}), want);
}

// An output of 10 000 terms with coefficients of up to 62 bits (about 300
// KB, far beyond what one argument may hold) reads back through standard
// input and through a file. The product of two sums of 100 terms is quick to
// evaluate; each reading back costs a recovery of 10 000 terms.
TEST(Program, LongOutputReadsBackThroughStandardInputAndAFile) {
    std::mt19937_64 rng(1);
    std::string a, b;
    for (int i = 0; i < 100; ++i) {
        a += (i ? " + " : "") + std::to_string(rng() >> 33 | 1) + "*x^" + std::to_string(i);
        b += (i ? " - " : "") + std::to_string(rng() >> 33 | 1) + "*y^" + std::to_string(i);
    }
    const std::string once = recovered({"--threads", "2", "(" + a + ") * (" + b + ") + 1"});
    ASSERT_GT(once.size(), 256u << 10);
    size_t terms = 1;
    for (size_t k = 0; k + 2 < once.size(); ++k) terms += once[k] == ' ' && (once[k + 1] == '+' || once[k + 1] == '-');
    EXPECT_EQ(terms, 10000u);
    EXPECT_EQ(recovered({"--threads", "2", "-"}, once), once);
    TextFile file(once);
    EXPECT_EQ(recovered({"--threads", "2", "--file", file.path}), once);
}

// The spellings people write beside the plain ones, each recovered.
TEST(Program, OtherSpellingsOfTheSyntax) {
    const char *cases[][2] = {
        {"x**2", "x^2"},
        {"x + -3*y", "x - 3*y"},
        {"x*-y", "-x*y"},
        {"-x*-y", "x*y"},
        {"x - -y", "x + y"},
        {"(-x)^3", "-x^3"},
        {"-x^2", "-x^2"},
        {"x^(3)", "x^3"},
        {"(x+1)^(2)", "x^2 + 2*x + 1"},
        {"(x - y)**(2) - x*-2*y", "x^2 + y^2"},
        {"2**3*x + 2^(0)", "8*x + 1"},
        {"x\n  + y\t* 2\n", "x + 2*y"},
    };
    for (const auto &c : cases) EXPECT_EQ(recovered({c[0]}), std::string(c[1]) + "\n") << c[0];
    // --help names them, and the input forms.
    Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *part : {"^ or **", "x^(3)", "-x^2 is -(x^2)", "x + -3*y", "--file F", "standard input"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// A parse error shows a short window of the text around its position, not
// the whole text; and the line and column when the text has several lines.
TEST(Program, ParseErrorsShowAWindowOfTheText) {
    std::string text;
    for (int k = 0; k < 20000; ++k) text += "x + ";
    const size_t at = text.size() + 2;
    text += "y ) * 3";
    for (int k = 0; k < 20000; ++k) text += " + z";
    Outcome r = run({"-"}, text);
    EXPECT_EQ(r.status, 2);
    const std::string first = "sparse-interp: malformed expression at position " + std::to_string(at) +
                              ": unexpected ')' without its '('\n";
    ASSERT_EQ(r.err.compare(0, first.size(), first), 0) << r.err.substr(0, 200);
    // Thirty characters each side, cut with "...", the caret under the ')'.
    const std::string window = "  ...x + x + x + x + x + x + x + y ) * 3 + z + z + z + z + z + z +...\n"
                               "                                   ^\n";
    EXPECT_EQ(r.err.substr(first.size()), window);

    TextFile file("x + y\n  + (x + 1\n");
    r = run({"--file", file.path});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "sparse-interp: malformed expression at position 17 (line 2, column 11): unexpected end of the "
                     "text, expected ')'\n    + (x + 1\n            ^\n");

    // Characters beyond ASCII: named by code point, shown as they are in the
    // window; a byte of no UTF-8 character shown as '?'.
    r = run({"x*\xc3\xa9t\xc3\xa9 + \xff"});
    EXPECT_EQ(r.err, "sparse-interp: malformed expression at position 2: unexpected '\xc3\xa9' (U+00E9), expected a "
                     "name, an integer, '(' or '['\n  x*\xc3\xa9t\xc3\xa9 + ?\n    ^\n");
}

TEST(Program, BuiltInExampleIsRecoveredAndReadsBack) {
    Outcome r = run({"--example"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.compare(0, 9, "example: "), 0) << r.err;
    EXPECT_NE(r.err.find("335 terms, 4 variables"), std::string::npos) << r.err;
    ASSERT_GT(r.out.size(), 1u);
    EXPECT_EQ(recovered({r.out.substr(0, r.out.size() - 1)}), r.out);
}

TEST(Program, PhaseTableAndCheckLineOnStandardError) {
    Outcome r = run({"(x + y + 1)^3"});
    ASSERT_EQ(r.status, 0);
    for (const char *phase : {"evaluation", "Berlekamp-Massey", "roots", "logarithms", "solve", "reconstruction",
                              "check", "total"})
        EXPECT_NE(r.err.find(phase), std::string::npos) << phase;
    // How the result was checked: at 3 points (degree 3 against a prime
    // above 2^62) modulo a prime drawn for the check.
    const std::string line = "checked: the result agrees with the expression at 3 random points modulo the prime ";
    ASSERT_EQ(r.err.rfind(line, 0), 0u) << r.err;
    mpz_class q(r.err.substr(line.size(), r.err.find('\n') - line.size()));
    EXPECT_GT(q, mpz_class(1UL << 62));
    EXPECT_GT(mpz_probab_prime_p(q.get_mpz_t(), 30), 0);
    // Modulo a prime worked in directly, the check is made there.
    r = run({"--mod", "2305843009213693951", "x^5 + 1"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("checked: the result agrees with the expression at 3 random points modulo the prime "
                          "2305843009213693951\n", 0), 0u) << r.err;
}

// Jobs beyond the limits: refused at once from the structure (exit 2), with
// the option that lifts the limit; within them, run.
TEST(Program, LimitsRefuseJobsOutOfReach) {
    struct Case {
        std::vector<std::string> args;
        const char *message;
    };
    const std::vector<Case> cases = {
        // C(20 + 2, 2) = 231 terms possible.
        {{"--max-terms", "230", "(x+y+z)^20"},
         "sparse-interp: too many terms: the polynomial may have up to 231 terms, above --max-terms 230\n"},
        {{"(x+1)^2305843009213693951"},
         "sparse-interp: too many terms: the polynomial may have up to 2.3e+18 terms, above --max-terms 10000000\n"},
        {{"--random", "1000000000,8,20,1"},
         "sparse-interp: too many terms: --random asks for 1000000000, above --max-terms 10000000\n"},
        {{"--max-terms", "99", "--random", "100,2,20,1"},
         "sparse-interp: too many terms: --random asks for 100, above --max-terms 99\n"},
        // 10^6 + 1 terms of up to 10^6 bits: some 16000 primes, each a solve
        // and a step of the Chinese remaindering on 10^6 numbers.
        {{"(x+y)^1000000"}, "sparse-interp: out of reach: the polynomial may have up to 1000001 terms with coefficients "
                            "of up to 1000000 bits, about "},
        {{"--max-work", "1000", "(x+y)^30"}, "sparse-interp: out of reach: the polynomial may have up to 31 terms"},
        {{"--max-terms", "0", "x"}, "sparse-interp: --max-terms needs an integer in [1, "},
        {{"--max-work", "lots", "x"}, "sparse-interp: --max-work needs a number of word operations >= 1, not 'lots'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
    Outcome r = run({"(x+y)^1000000"});
    EXPECT_NE(r.err.find("; --max-work "), std::string::npos) << r.err;
    // At the limit, and a limit lifted.
    EXPECT_NE(recovered({"--max-terms", "231", "(x+y+z)^20"}), "");
    EXPECT_EQ(recovered({"--max-work", "1e6", "(x+y)^2"}), "x^2 + 2*x*y + y^2\n");
}

TEST(Program, BadInputMessagesAndExitStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *message;  // the first line on standard error
    };
    std::vector<Case> cases = {
        // The reason after the position is the host parser's own.
        {{"x +* y"}, 2, "sparse-interp: malformed expression at position 3: "},
        {{"(x + 1"}, 2, "sparse-interp: malformed expression at position 6: "},
        {{"x^100000000000000000000"}, 2, "sparse-interp: malformed expression at position 2: exponent too large"},
        {{"x^-2 + 1"}, 2, "sparse-interp: negative exponent: the expression is not a polynomial"},
        {{"(x + 1)^-1"}, 2, "sparse-interp: negative exponent: the expression is not a polynomial"},
        // A bound + 1 of 2^62: no element of a field below 2^63 has an order above it.
        {{"--degree", "4611686018427387903", "x*y"}, 2,
         "sparse-interp: degree bound too large for a 63-bit prime: each bound + 1 must stay below 2^62 (variable 0 "
         "has 4611686018427387903)"},
        {{"x^4611686018427387903 + 1"}, 2, "sparse-interp: degree bound too large for a 63-bit prime: each bound"},
        {{""}, 2, "sparse-interp: empty expression"},
        {{"   "}, 2, "sparse-interp: empty expression"},
        // Bounds below the true degree: a black box no polynomial within them fits.
        {{"--degree", "2", "x^3*y + y^2 + 5"}, 1,
         "sparse-interp: check failed: the recovered polynomial differs from the black box at a random point modulo "},
        {{"--degree", "2", "x^3 + 1"}, 1,
         "sparse-interp: the values are not those of a polynomial within the degree bounds (a monomial found lies "
         "outside them)"},
        {{}, 2, "sparse-interp: give exactly one of EXPR, -, --file F, --random T,N,D,SEED, --example"},
        {{"x", "y"}, 2, "sparse-interp: one expression only (quote it)"},
        {{"-", "--file", "/dev/null"}, 2, "sparse-interp: one expression only (quote it)"},
        {{"--file", "/dev/null", "x"}, 2, "sparse-interp: one expression only (quote it)"},
        {{"-"}, 2, "sparse-interp: empty expression"},
        {{"--file", "/nonexistent/expr"}, 2, "sparse-interp: cannot open '/nonexistent/expr': No such file or directory"},
        {{"--file", "/"}, 2, "sparse-interp: cannot read '/': Is a directory"},
        {{"--file"}, 2, "sparse-interp: --file needs a value"},
        // Spellings that stay errors: a negative power however written, a
        // second sign, a power of a power, an exponent that is no integer.
        {{"2^-1"}, 2, "sparse-interp: negative exponent: the expression is not a polynomial"},
        {{"x**(-1)*y"}, 2, "sparse-interp: negative exponent: the expression is not a polynomial"},
        {{"y*--x"}, 2, "sparse-interp: malformed expression at position 3: unexpected '-', expected a name"},
        {{"x + + -y"}, 2, "sparse-interp: malformed expression at position 6: unexpected '-'"},
        {{"x^2**3"}, 2, "sparse-interp: malformed expression at position 3: a power is raised again"},
        {{"x * * y"}, 2, "sparse-interp: malformed expression at position 4: unexpected '*'"},
        {{"x^(y)"}, 2, "sparse-interp: malformed expression at position 3: expected a decimal exponent in the"},
        {{"x^(1+2)"}, 2, "sparse-interp: malformed expression at position 4: unexpected '+', expected ')' after"},
        {{"x^1.5"}, 2, "sparse-interp: malformed expression at position 3: unexpected '.'"},
        {{"x \xe2\x88\x92 y"}, 2, "sparse-interp: malformed expression at position 2: unexpected '\xe2\x88\x92' (U+2212)"},
        {{"x + \xff"}, 2, "sparse-interp: malformed expression at position 4: unexpected byte 0xff"},
        {{"--mod", "100", "x"}, 2, "sparse-interp: --mod needs a prime below 2^63"},
        {{"--threads", "0", "x"}, 2, "sparse-interp: --threads needs an integer in [1, 1024], not '0'"},
        {{"--frobnicate", "x"}, 2, "sparse-interp: unknown option --frobnicate"},
        {{"x", "--degree"}, 2, "sparse-interp: --degree needs a value"},
        {{"--random", "5,2"}, 2, "sparse-interp: --random needs T,N,D,SEED"},
        {{"--random", "50,2,3,1"}, 2, "sparse-interp: --random: more terms than monomials of that degree"},
    };
    std::string many = "x0";
    for (int v = 1; v < 64; ++v) many += " + x" + std::to_string(v);
    cases.push_back({{many}, 2,
                     "sparse-interp: too many variables: an expression has at most 63 (the stand-in host's limit); a "
                     "compiled black box (--black-box FILE.so --vars N) or the engine's C interface takes any number"});
    cases.push_back({{"--random", "5,64,2,1"}, 2, "sparse-interp: too many variables: an expression has at most 63"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.compare(0, std::string(c.message).size(), c.message), 0) << r.err;
    }
    // The text follows the message, with a caret under the position.
    Outcome r = run({"x +* y"});
    EXPECT_NE(r.err.find("\n  x +* y\n     ^\n"), std::string::npos) << r.err;
}

// Many variables, beyond the Kronecker map: (x1 + ... + x40)^2 in its 820
// terms, written out here; x1 + ... + x62; the phase table counts the
// values at shifted points.
TEST(Program, ManyVariablesBeyondTheKroneckerMap) {
    std::string sum, square;
    for (int i = 1; i <= 40; ++i) {
        sum += (i > 1 ? " + x" : "x") + std::to_string(i);
        square += (i > 1 ? " + x" : "x") + std::to_string(i) + "^2";
        for (int j = i + 1; j <= 40; ++j) square += " + 2*x" + std::to_string(i) + "*x" + std::to_string(j);
    }
    Outcome r = run({"(" + sum + ")^2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, square + "\n");
    EXPECT_NE(r.err.find("at shifted points, for the exponents)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("820 terms, 40 variables"), std::string::npos) << r.err;
    std::string linear;
    for (int i = 1; i <= 62; ++i) linear += (i > 1 ? " + x" : "x") + std::to_string(i);
    EXPECT_EQ(recovered({linear}), linear + "\n");
    EXPECT_EQ(recovered({"--threads", "3", "--seed", "5", linear + " - 7*x3*x62"}),
              "-7*x3*x62 + " + linear + "\n");
}
