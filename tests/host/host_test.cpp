// The stand-in host builds nodes in the layout the library reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host.h"
#include "parse_error.h"
#include "testkit.h"

namespace {

// Needed by to_decimal, where a remainder shifted up by one 64-bit limb plus the next limb takes
// up to 68 bits.
typedef unsigned __int128 u128;

UINT64 word_at(DAG f, unsigned i) { return f[i]; }
// Valid only for a word with bit 0 clear. Immediates are odd (2n + 1), so tests that may meet
// either form check that bit before dereferencing.
DAG node_at(UINT64 w) { return (DAG)(uintptr_t)w; }
// The id is the six bits above the 32-bit length: header(SUM, 7) is (16 << 32) | 7, which reads
// back as id 16.
unsigned id_of(DAG f) { return (unsigned)((f[0] >> 32) & 63); }
// The length counts the header word itself, so a PROD of two pairs has length 5 and an empty SUM
// has length 1.
unsigned length_of(DAG f) { return (unsigned)(f[0] & 0xffffffffu); }
// The limb count is a 32-bit field at byte 8 of the node; memcpy reads those four bytes without
// viewing the UINT64 words through another type.
uint32_t limb_count(DAG f) {
    uint32_t n;
    std::memcpy(&n, (const unsigned char *)f + 8, 4);
    return n;
}

// Decimal text of limbs (least significant first), by repeated division.
std::string to_decimal(std::vector<UINT64> x) {
    // x is taken by value because it is overwritten with the quotient on each pass, until its high
    // zero limbs have all been dropped.
    std::string out;
    while (!x.empty()) {
        UINT64 rem = 0;
        for (size_t i = x.size(); i-- > 0;) {
            // rem is below 10, so cur is below 10 * 2^64 and the quotient always fits back into
            // one limb.
            u128 cur = ((u128)rem << 64) | x[i];
            x[i] = (UINT64)(cur / 10);
            rem = (UINT64)(cur % 10);
        }
        // Digits come out lowest first, hence the insertion at the front. For {0, 1}, which is
        // 2^64, the first pass leaves remainder 6, the last digit of 18446744073709551616.
        out.insert(out.begin(), (char)('0' + rem));
        while (!x.empty() && x.back() == 0) x.pop_back();
    }
    // Zero has no limbs, so the loop never runs and the digit must be supplied here.
    return out.empty() ? "0" : out;
}

// Limbs start at byte 24, least significant first. A node with count 0 gives an empty vector, so
// back() on the result needs a nonzero value.
std::vector<UINT64> limbs_of(DAG f) {
    uint32_t n = limb_count(f);
    return std::vector<UINT64>((const UINT64 *)((const unsigned char *)f + 24), (const UINT64 *)((const unsigned char *)f + 24) + n);
}

TEST(HostWords, ImmediatesAndHeaders) {
    // An immediate n is stored as 2n + 1: 0 gives 1, 5 gives 11, and -1 gives all ones. One bit
    // goes to the tag, so the range is -2^62 to 2^62 - 1.
    EXPECT_EQ(host::imm(0), 1u);
    EXPECT_EQ(host::imm(5), 11u);
    EXPECT_EQ(host::imm(-1), ~0ULL);
    EXPECT_EQ(host::imm(host::kImmediateMax), 0x7fffffffffffffffULL);
    EXPECT_EQ(host::imm(host::kImmediateMin), 0x8000000000000001ULL);
    EXPECT_THROW(host::imm(host::kImmediateMax + 1), std::out_of_range);
    EXPECT_THROW(host::imm(host::kImmediateMin - 1), std::out_of_range);
    EXPECT_EQ(host::header(SUM, 7), (16ULL << 32) | 7);
    // The largest value of every field together fills the word exactly: 32 bits of length, 6 of id
    // and 26 above them. An id of 64 would need a seventh bit and is refused.
    EXPECT_EQ(host::header(63, 0xffffffffu, (1ULL << 26) - 1), ~0ULL);
    EXPECT_THROW(host::header(64, 1), std::invalid_argument);
}

TEST(HostNodes, BigIntegerLayout) {
    host::Heap h;
    // The sign lives in the id alone; the limbs hold the magnitude, here a zero low limb and a 1
    // above it.
    DAG f = h.bigint("-18446744073709551616");  // -(2^64)
    EXPECT_EQ(id_of(f), (unsigned)NEGINT);
    EXPECT_EQ(limb_count(f), 2u);
    EXPECT_EQ(limbs_of(f), (std::vector<UINT64>{0, 1}));
    // The library's accessors agree with the byte layout.
    EXPECT_EQ(ID(f), NEGINT);
    EXPECT_EQ(GMPsize(f), 2u);
    EXPECT_EQ((const void *)GMPint(f), (const void *)((const unsigned char *)f + 24));

    // Zero has a single form, POSINT with no limbs, so the minus sign of "-0" must not turn it
    // into a NEGINT.
    DAG zero = h.bigint("0"), negzero = h.bigint("-0");
    EXPECT_EQ(id_of(zero), (unsigned)POSINT);
    EXPECT_EQ(limb_count(zero), 0u);
    EXPECT_EQ(id_of(negzero), (unsigned)POSINT);
    // bigint makes a node even for a value that would fit an immediate; choosing the shorter form
    // is left to integer().
    DAG small = h.bigint("+7");
    EXPECT_EQ(id_of(small), (unsigned)POSINT);
    EXPECT_EQ(limbs_of(small), (std::vector<UINT64>{7}));

    DAG exact = h.bigint(true, {5, 0, 0});  // high zero limbs kept as given
    EXPECT_EQ(id_of(exact), (unsigned)NEGINT);
    EXPECT_EQ(limb_count(exact), 3u);
    EXPECT_THROW(h.bigint("12a"), std::invalid_argument);
    EXPECT_THROW(h.bigint("-"), std::invalid_argument);
}

TEST(HostNodes, DecimalTextOfAnyLengthRoundTrips) {
    host::Heap h;
    for (int trial = 0; trial < 200; ++trial) {
        int ndigits = 1 + (int)testkit::random_below(80);
        // The first digit is never 0, so the printed text can be compared with d directly and the
        // value has at least one limb for the back() check below.
        std::string d(1, (char)('1' + testkit::random_below(9)));
        for (int i = 1; i < ndigits; ++i) d += (char)('0' + testkit::random_below(10));
        DAG f = h.bigint(d);
        EXPECT_EQ(to_decimal(limbs_of(f)), d);
        EXPECT_NE(limbs_of(f).back(), 0u);  // minimal limbs
    }
}

TEST(HostNodes, IntegerPicksImmediateWhenItFits) {
    host::Heap h;
    // The two ends of the immediate range, 2^62 - 1 and -2^62; the cases further down go one step
    // past each end and must become nodes.
    EXPECT_EQ(h.integer("4611686018427387903").bits, host::imm(host::kImmediateMax));
    EXPECT_EQ(h.integer("-4611686018427387904").bits, host::imm(host::kImmediateMin));
    EXPECT_EQ(h.integer("-0").bits, host::imm(0));
    UINT64 big = h.integer("4611686018427387904").bits;
    // This has to be fatal: an immediate here would be cast to a pointer and read on the next
    // line.
    ASSERT_EQ(big & 1, 0u);
    EXPECT_EQ(id_of(node_at(big)), (unsigned)POSINT);
    EXPECT_EQ(limbs_of(node_at(big)), (std::vector<UINT64>{1ULL << 62}));
    UINT64 nbig = h.integer("-4611686018427387905").bits;
    ASSERT_EQ(nbig & 1, 0u);
    EXPECT_EQ(id_of(node_at(nbig)), (unsigned)NEGINT);
}

TEST(HostNodes, VariablesListsProductsSums) {
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y");
    // A name maps to one node per heap, so the tests can compare variables by pointer. ALTNAME
    // nodes are kept apart: altname("x") is not var("x").
    EXPECT_EQ(h.var("x"), x);
    EXPECT_NE(x, y);
    EXPECT_EQ(id_of(x), (unsigned)NAME);
    EXPECT_EQ(length_of(x), 1u);
    DAG ax = h.altname("x");
    EXPECT_EQ(id_of(ax), (unsigned)ALTNAME);
    EXPECT_NE(ax, x);
    EXPECT_EQ(h.altname("x"), ax);
    // Eight-byte alignment leaves the low bit of a node's address clear, which is what tells a
    // reference from an odd immediate.
    EXPECT_EQ((uintptr_t)x % 8, 0u);

    // The variables sit one level down: the LIST holds a single word, a reference to a SEQ that
    // holds the names in the given order.
    DAG X = h.vars({"x", "y"});
    EXPECT_EQ(id_of(X), (unsigned)LIST);
    EXPECT_EQ(length_of(X), 2u);
    DAG S = node_at(X[1]);
    EXPECT_EQ(id_of(S), (unsigned)SEQ);
    EXPECT_EQ(length_of(S), 3u);
    EXPECT_EQ(S[1], host::ref(x));
    EXPECT_EQ(S[2], host::ref(y));

    DAG p = h.prod({{x, 2}, {y, -1}});
    EXPECT_EQ(id_of(p), (unsigned)PROD);
    EXPECT_EQ(length_of(p), 5u);
    EXPECT_EQ(p[1], host::ref(x));
    EXPECT_EQ(p[2], host::imm(2));
    EXPECT_EQ(p[4], host::imm(-1));
    // A SUM alternates term and coefficient. The raw word is stored as it is: encoded as an
    // immediate, 0x1234 would read back as 0x2469.
    DAG s = h.sum({{p, 3}, {7, host::Word::raw(0x1234)}});
    EXPECT_EQ(id_of(s), (unsigned)SUM);
    EXPECT_EQ(length_of(s), 5u);
    EXPECT_EQ(s[1], host::ref(p));
    EXPECT_EQ(s[4], 0x1234u);
    EXPECT_EQ(length_of(h.sum({})), 1u);

    // node() takes the header and words as given, so the 26 bits above the id can be set to a
    // pattern and checked unchanged.
    DAG raw = h.node(host::header(SUM, 4, 0x2aaaaaa), {1, 2, 3});
    EXPECT_EQ(raw[0] >> 38, 0x2aaaaaaULL);
    EXPECT_EQ(length_of(raw), 4u);
    EXPECT_EQ(raw[3], 3u);
}

TEST(HostNodes, PackedMonomialWords) {
    // (x, y): 21-bit fields, x^3*y^5 = 8*2^42 + 3*2^21 + 5.
    EXPECT_EQ(host::pack_monomial({3, 5}), (8ULL << 42) + (3ULL << 21) + 5);
    // For n variables each of the n + 1 fields is 64 / (n + 1) bits wide, rounded down, with the
    // total degree on top. No variables means no exponents, so the word is 0.
    EXPECT_EQ(host::pack_monomial({}), 0u);
    // One variable: 32-bit fields, the total degree in the upper half.
    EXPECT_EQ(host::pack_monomial({7}), (7ULL << 32) | 7);
    // Six variables: 9-bit fields, the last variable in the lowest bits.
    EXPECT_EQ(host::pack_monomial({1, 0, 0, 0, 0, 2}), (3ULL << 54) | (1ULL << 45) | 2);
    // 63 variables: 1-bit fields, one bit for the total degree.
    std::vector<unsigned long long> e(63, 0);
    e[0] = 1;
    EXPECT_EQ(host::pack_monomial(e), (1ULL << 63) | (1ULL << 62));
    e[62] = 1;  // total degree 2 does not fit one bit
    EXPECT_THROW(host::pack_monomial(e), std::invalid_argument);
    // 2^21 needs 22 bits, one more than a field has with two variables. In the next check 64
    // variables would need 65 fields, which cannot fit 64 bits even when all exponents are zero.
    EXPECT_THROW(host::pack_monomial({1ULL << 21, 0}), std::invalid_argument);
    EXPECT_THROW(host::pack_monomial(std::vector<unsigned long long>(64, 0)), std::invalid_argument);

    host::Heap h;
    DAG x = h.var("x"), y = h.var("y");
    // Length 6 is the header, the reference to the variable SEQ, and two pairs. Monomials are
    // stored as plain packed words, coefficients as tagged integers.
    DAG f = h.poly({x, y}, {{{3, 5}, 2}, {{0, 0}, -4}});
    EXPECT_EQ(id_of(f), (unsigned)POLY);
    EXPECT_EQ(length_of(f), 6u);
    DAG V = node_at(f[1]);
    EXPECT_EQ(id_of(V), (unsigned)SEQ);
    EXPECT_EQ(length_of(V), 3u);
    EXPECT_EQ(f[2], (8ULL << 42) + (3ULL << 21) + 5);
    EXPECT_EQ(f[3], host::imm(2));
    EXPECT_EQ(f[4], 0u);
    EXPECT_EQ(f[5], host::imm(-4));
    // An exponent row must have one entry per variable; a short row is refused, not padded with
    // zeros.
    EXPECT_THROW(h.poly({x, y}, {{{1}, 1}}), std::invalid_argument);
    // poly_packed stores the monomial word as given, even one that no exponents over an empty
    // variable list could produce.
    DAG g = h.poly_packed({}, {{0xdeadULL, 1}});
    EXPECT_EQ(g[2], 0xdeadu);
}

TEST(HostParse, SumOfProducts) {
    host::Heap h;
    DAG f = h.parse_sum("3*x^2*y - 5*y^3 + 123456789012345678901234567890*z + 7 - x + x*2*x*y^0");
    // var() returns the nodes the parser already created for these names, so the references below
    // can be compared for equality.
    DAG x = h.var("x"), y = h.var("y"), z = h.var("z");
    ASSERT_EQ(id_of(f), (unsigned)SUM);
    ASSERT_EQ(length_of(f), 13u);
    DAG t1 = node_at(f[1]);
    EXPECT_EQ(id_of(t1), (unsigned)PROD);
    ASSERT_EQ(length_of(t1), 5u);
    EXPECT_EQ(t1[1], host::ref(x));
    EXPECT_EQ(t1[2], host::imm(2));
    EXPECT_EQ(t1[3], host::ref(y));
    EXPECT_EQ(t1[4], host::imm(1));
    EXPECT_EQ(f[2], host::imm(3));
    DAG t2 = node_at(f[3]);
    ASSERT_EQ(length_of(t2), 3u);
    EXPECT_EQ(t2[1], host::ref(y));
    EXPECT_EQ(t2[2], host::imm(3));
    EXPECT_EQ(f[4], host::imm(-5));
    EXPECT_EQ(f[5], host::ref(z));  // a lone name to the power 1
    DAG c3 = node_at(f[6]);
    EXPECT_EQ(id_of(c3), (unsigned)POSINT);
    EXPECT_EQ(to_decimal(limbs_of(c3)), "123456789012345678901234567890");
    EXPECT_EQ(f[7], host::imm(7));  // a constant term, coefficient 1
    EXPECT_EQ(f[8], host::imm(1));
    EXPECT_EQ(f[9], host::ref(x));
    EXPECT_EQ(f[10], host::imm(-1));
    DAG t6 = node_at(f[11]);  // x*2*x*y^0: repeated names add up, integers multiply
    ASSERT_EQ(length_of(t6), 5u);
    EXPECT_EQ(t6[1], host::ref(x));
    EXPECT_EQ(t6[2], host::imm(2));
    EXPECT_EQ(t6[3], host::ref(y));
    // An exponent of 0 keeps its pair in the PROD; the parser does not drop the factor.
    EXPECT_EQ(t6[4], host::imm(0));
    EXPECT_EQ(f[12], host::imm(2));

    // The sign and both integer factors end up in one coefficient, too large for a limb and so a
    // NEGINT. A negative exponent is accepted here, while parse_poly rejects it.
    DAG g = h.parse_sum("  -x^-2 * 4 * 99999999999999999999 ");
    ASSERT_EQ(length_of(g), 3u);
    DAG gp = node_at(g[1]);
    EXPECT_EQ(gp[2], host::imm(-2));
    DAG gc = node_at(g[2]);
    EXPECT_EQ(id_of(gc), (unsigned)NEGINT);
    EXPECT_EQ(to_decimal(limbs_of(gc)), "399999999999999999996");
}

TEST(HostParse, PackedPolynomial) {
    host::Heap h;
    DAG f = h.parse_poly("3*x^2*y - 5*y^3 + 123456789012345678901234567890*z - 1", {"x", "y", "z"});
    ASSERT_EQ(id_of(f), (unsigned)POLY);
    ASSERT_EQ(length_of(f), 10u);
    DAG V = node_at(f[1]);
    ASSERT_EQ(length_of(V), 4u);
    EXPECT_EQ(V[1], host::ref(h.var("x")));
    EXPECT_EQ(V[3], host::ref(h.var("z")));
    // Three variables: 16-bit fields, z lowest, total degree at bit 48.
    EXPECT_EQ(f[2], (3ULL << 48) | (2ULL << 32) | (1ULL << 16));
    EXPECT_EQ(f[3], host::imm(3));
    EXPECT_EQ(f[4], (3ULL << 48) | (3ULL << 16));
    EXPECT_EQ(f[5], host::imm(-5));
    EXPECT_EQ(f[6], (1ULL << 48) | 1);
    EXPECT_EQ(id_of(node_at(f[7])), (unsigned)POSINT);
    EXPECT_EQ(f[8], 0u);
    EXPECT_EQ(f[9], host::imm(-1));
    // The text alone would parse; it is the repeated name in the variable list that is refused.
    EXPECT_THROW(h.parse_poly("x", {"x", "x"}), std::invalid_argument);
    DAG c = h.parse_poly("12", {});
    EXPECT_EQ(length_of(c), 4u);
    EXPECT_EQ(c[2], 0u);
}

TEST(HostParse, ErrorsGivePositionAndReason) {
    // Positions are zero-based offsets into the text. An exponent that is too large is reported
    // where its digits start, not at the '^'.
    const ParseCase cases[] = {
        {"", 0, "end of the text"},
        {"3*", 2, "expected a name or an integer"},
        {"x^", 2, "exponent"},
        {"x^y", 2, "exponent"},
        {"x y", 2, "unexpected 'y'"},
        {"x + + + y", 6, "unexpected '+'"},
        {"2^3", 1, "unexpected '^'"},
        {"x^99999999999999999999", 2, "exponent too large"},
        {"x*(y)", 2, "unexpected '('"},
    };
    host::Heap h;
    for (const ParseCase &c : cases) expect_parse_error([&] { h.parse_sum(c.text); }, c.pos, c.reason_part, c.text);
    struct PolyCase {
        const char *text;
        std::vector<std::string> vars;
        std::size_t pos;
        const char *reason_part;
    };
    // 2097152 is 2^21, one past the largest 21-bit exponent. With 63 variables the fields have one
    // bit, so x1 and x2 each fit but their total degree 2 does not; that error points at the start
    // of the term.
    const PolyCase pcases[] = {
        {"x + w", {"x"}, 4, "'w' is not a variable"},
        {"x^-1", {"x"}, 2, "exponent"},
        {"y + x^2097152", {"x", "y"}, 6, "does not fit the 21-bit field"},
        {"x1*x2", {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12", "x13", "x14", "x15",
                   "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28", "x29",
                   "x30", "x31", "x32", "x33", "x34", "x35", "x36", "x37", "x38", "x39", "x40", "x41", "x42", "x43",
                   "x44", "x45", "x46", "x47", "x48", "x49", "x50", "x51", "x52", "x53", "x54", "x55", "x56", "x57",
                   "x58", "x59", "x60", "x61", "x62", "x63"},
         0, "total degree"},
    };
    for (const PolyCase &c : pcases)
        expect_parse_error([&] { h.parse_poly(c.text, c.vars); }, c.pos, c.reason_part, c.text);
}

}  // namespace
