// getsupport64s, getdilatedsupport64s, getsupporthomo64s: the worked
// example, the edge cases of few variables and no terms, every failure in
// its order, and random POLYs against a term-by-term evaluation.
#include <gtest/gtest.h>

#include "reference.h"

using namespace packedref;
using testkit::run_in_child;

namespace {

typedef std::vector<int> V;
typedef std::vector<UINT64> W;

enum Form { kPlain, kDilated, kHomo };

// The support function of a form (k is not passed to the homo form, the
// bound is dx or D).
void call(Form form, const Poly &f, const UINT64 *alpha, const UINT64 *beta, int n, int k, int bound, int *C, UINT64 *A,
          UINT64 *M, UINT64 p) {
    if (form == kPlain)
        getsupport64s(f.f, f.t(), alpha, n, k, bound, C, A, M, p);
    else if (form == kDilated)
        getdilatedsupport64s(f.f, f.t(), alpha, beta, n, k, bound, C, A, M, p);
    else
        getsupporthomo64s(f.f, f.t(), alpha, n, bound, C, A, M, p);
}

// One call on guarded outputs sized as the arguments say; `out` gets what it
// printed (fatal paths call `run` in a child instead).
struct Support {
    Ints C;
    Words A, M;
    std::string out;
    Support(Form form, const Poly &f, const std::vector<UINT64> &alpha, const std::vector<UINT64> &beta, int n, int k,
            int bound, UINT64 p, bool capture = true)
        : C(bound + 1 > 0 ? bound + 1 : 0), A(f.t() > 0 ? f.t() : 0), M(f.t() > 0 ? f.t() : 0) {
        auto run = [&] { call(form, f, alpha.data(), beta.data(), n, k, bound, C.data(), A.data(), M.data(), p); };
        if (capture)
            out = testkit::capture_stdout(run);
        else
            run();
        EXPECT_TRUE(C.intact() && A.intact() && M.intact());
    }
};

std::string line(long long c, UINT64 z) { return "c=" + std::to_string(c) + "  z=" + std::to_string(z) + "\n"; }

UINT64 word_of(const Term &t) { return host::pack_monomial(t.e); }

}  // namespace

TEST(PackedSupport, WorkedExample) {
    Worked w;
    const Poly f = w.poly();
    Support s(kPlain, f, w.alpha, w.beta, 2, 1, 2, w.p);
    EXPECT_EQ(s.C.values(), (V{1, 1, 2}));
    EXPECT_EQ(s.A.values(), (W{5, 7, 3, 2}));  // the two terms of degree 2 in their order
    EXPECT_EQ(s.M.values(), (W{27, 1, 3, 1}));
    EXPECT_EQ(s.out, "");
    Support d(kDilated, f, w.alpha, w.beta, 2, 1, 2, w.p);
    EXPECT_EQ(d.C.values(), (V{1, 1, 2}));
    EXPECT_EQ(d.A.values(), (W{19, 7, 15, 2}));
    EXPECT_EQ(d.M.values(), (W{27, 1, 3, 1}));
    Support h(kHomo, f, w.alpha, w.beta, 2, 0, 3, w.p);
    EXPECT_EQ(h.C.values(), (V{0, 1, 1, 2}));
    EXPECT_EQ(h.A.values(), (W{3, 5, 7, 2}));
    EXPECT_EQ(h.M.values(), (W{12, 27, 2, 4}));
    std::string lines;
    for (const Term &t : f.terms) lines += line(t.c, word_of(t));
    EXPECT_EQ(h.out, lines);
}

TEST(PackedSupport, NegativeCoefficient) {
    Worked w;
    const Poly f = w.poly(-4);
    Support s(kPlain, f, w.alpha, w.beta, 2, 1, 2, w.p);
    EXPECT_EQ(s.A.values(), (W{5, (UINT64)-4, 3, 2}));
    Support d(kDilated, f, w.alpha, w.beta, 2, 1, 2, w.p);
    EXPECT_EQ(d.A.values()[1], 97u);  // 97 times the beta monomial 1 (x2^0)
    Support h(kHomo, f, w.alpha, w.beta, 2, 0, 3, w.p);
    EXPECT_EQ(h.A.values()[2], (UINT64)-4);
    EXPECT_EQ(h.out.substr(h.out.find("c=-4")).substr(0, 6), "c=-4  ");
}

TEST(PackedSupport, NoTermsOneVariableNoVariables) {
    Worked w;
    Poly none = w.poly();
    none.terms.clear();
    for (Form form : {kPlain, kDilated, kHomo}) {
        Support s(form, none, w.alpha, w.beta, 2, 1, 2, w.p);
        EXPECT_EQ(s.C.values(), (V{0, 0, 0}));
        EXPECT_TRUE(s.A.untouched() && s.M.untouched());
        EXPECT_EQ(s.out, "");
    }
    // One variable, k = 1: every monomial value is 1.
    const Poly g = make_poly(w.h, 1, {{{2}, 3}, {{0}, 5}, {{1}, -7}});
    for (Form form : {kPlain, kDilated}) {
        Support s(form, g, {9}, {4}, 1, 1, 2, w.p);
        EXPECT_EQ(s.C.values(), (V{1, 1, 1}));
        EXPECT_EQ(s.M.values(), (W{1, 1, 1}));
        EXPECT_EQ(s.A.values(), form == kPlain ? (W{5, (UINT64)-7, 3}) : (W{5, 94, 3}));
    }
    // No variables: the sorted forms end with the range failure, the homo
    // form takes the whole word as the total degree and every value as 1.
    Poly c = {w.h.poly_packed({}, {{3, 1}, {0, 2}}), 0, {{{}, 1}, {{}, 2}}};
    // (k = 0 counts by the whole word, so dx must reach 3.)
    for (int k : {0, 1})
        expect_fatal(run_in_child([&] { Support s(kPlain, c, {}, {}, 0, k, 3, w.p, false); }),
                     "x=" + std::to_string(k) + " out of range\n");
    expect_fatal(run_in_child([&] { Support s(kDilated, c, {}, {}, 0, 1, 0, w.p, false); }), "x=1 out of range\n");
    Support h(kHomo, c, {}, {}, 0, 0, 3, w.p);
    EXPECT_EQ(h.C.values(), (V{1, 0, 0, 1}));
    EXPECT_EQ(h.A.values(), (W{1, 2}));
    EXPECT_EQ(h.M.values(), (W{1, 1}));
    EXPECT_EQ(h.out, "c=1  z=3\nc=2  z=0\n");
}

// Negative t or n: no array is read or written beyond its size.
TEST(PackedSupport, NegativeTermCountOrVariables) {
    Worked w;
    const Poly f = w.poly();
    Ints C(3);
    Words A(0), M(0);
    getsupport64s(f.f, -3, w.alpha.data(), 2, 1, 2, C.data(), A.data(), M.data(), w.p);
    getdilatedsupport64s(f.f, -3, w.alpha.data(), w.beta.data(), 2, 1, 2, C.data(), A.data(), M.data(), w.p);
    EXPECT_EQ(C.values(), (V{0, 0, 0}));
    EXPECT_EQ(testkit::capture_stdout([&] {
                  getsupporthomo64s(f.f, -3, w.alpha.data(), 2, 2, C.data(), A.data(), M.data(), w.p);
              }),
              "");
    EXPECT_TRUE(A.untouched() && M.untouched() && C.intact());
    expect_fatal(run_in_child([&] { Support s(kPlain, f, {}, {}, -2, 1, 40, w.p, false); }), "x=1 out of range\n");
    // The homo form with n < 0 reads no variable and takes the whole word
    // as the total degree, as for n = 0.
    expect_fatal(run_in_child([&] { Support s(kHomo, f, {}, {}, -2, 0, 1000, w.p, false); }),
                 line(3, host::pack_monomial(f.terms[0].e)) + "deg too small\n");
}

TEST(PackedSupport, FailuresInOrder) {
    Worked w;
    const Poly f = w.poly();
    DAG sum = w.h.parse_sum("3*x1 + 2");
    const Poly notpoly = {sum, 2, {}};
    // A word with bit 33 set: at n = 40 (1-bit fields) variable 7 has exponent 1.
    const Poly bit33 = {w.h.poly_packed({}, {{1ULL << 33, 1}}), 40, {{{}, 1}}};
    const host::Word big(w.h.bigint("100000000000000000000"));
    const Poly bad2 = {w.h.poly({w.h.var("x1"), w.h.var("x2")}, {{{1, 0}, 3}, {{0, 1}, big}}), 2, {{{1, 0}, 3}, {{0, 1}, 0}}};
    const Poly bad1 = {w.h.poly({w.h.var("x1"), w.h.var("x2")}, {{{1, 0}, big}, {{0, 1}, 3}}), 2, {{{1, 0}, 0}, {{0, 1}, 3}}};
    struct Case {
        Form form;
        const Poly *f;
        int n, k, bound;
        std::string out;
    } cases[] = {
        {kPlain, &f, 2, 1, 1, "dx too small: d=2  dx=1\n"},
        {kDilated, &f, 2, 1, 1, "dx too small: d=2  dx=1\n"},
        {kPlain, &bit33, 40, 7, 0, "dx too small: d=1  dx=0\n"},  // before n > 32
        {kPlain, &f, 2, 3, -1, "dx too small: d=0  dx=-1\n"},     // before k
        {kDilated, &f, 33, 40, 2, "too many variables\n"},           // before k
        {kHomo, &notpoly, 33, 0, 2, "too many variables\n"},         // before the type
        {kPlain, &f, 2, 3, 2, "x=3 out of range\n"},
        {kDilated, &f, 2, 0, 3, "x=0 out of range\n"},
        {kPlain, &f, 2, -1, 2, "x=-1 out of range\n"},
        {kPlain, &notpoly, 2, 3, 2, "x=3 out of range\n"},  // before the type
        {kPlain, &notpoly, 2, 1, 2, "getdeg64s: input is not a POLY DAG\n"},
        {kDilated, &notpoly, 2, 1, 2, "getdeg64s: input is not a POLY DAG\n"},
        {kHomo, &notpoly, 2, 0, 2, "getdeg64s: input is not a POLY DAG\n"},
        {kPlain, &bad1, 2, 1, 1, "coefficient is not immediate\n"},
        {kDilated, &bad2, 2, 1, 1, "coefficient is not immediate\n"},
        {kHomo, &bad2, 2, 0, 1, line(3, 1ULL << 42 | 1ULL << 21) + "coefficient is not immediate\n"},
        {kHomo, &f, 2, 0, 2, line(3, word_of(f.terms[0])) + "deg too small\n"},
        {kHomo, &f, 2, 0, -1, line(3, word_of(f.terms[0])) + "deg too small\n"},
    };
    for (const Case &c : cases) {
        Poly g = *c.f;
        if (g.f == sum) g.terms.clear();  // no term of a SUM is read
        Ints C(c.bound + 1 > 0 ? c.bound + 1 : 0);
        Words A(2), M(2);
        auto r = run_in_child([&] {
            call(c.form, g, w.alpha.data(), w.beta.data(), c.n, c.k, c.bound, C.data(), A.data(), M.data(), w.p);
        });
        expect_fatal(r, c.out);
        EXPECT_TRUE(C.intact() && A.intact() && M.intact()) << c.out;
        // A bad first coefficient is found before anything is placed, a bad
        // second one after the first term has been placed.
        if (c.f == &bad1) EXPECT_TRUE(A.untouched() && M.untouched());
        if (c.f == &bad2 && c.form == kDilated) EXPECT_EQ(A.values()[1], 3u);  // degree 1 in x1: after the x1^0 group
    }
}

TEST(PackedSupport, RandomAgainstTermByTerm) {
    for (UINT64 p : kPackedPrimes) {
        for (int n : {1, 3, 6, 32}) {
            host::Heap h;
            const Poly f = random_poly(h, n, 70, n == 32 ? 2 : 13);
            const std::vector<UINT64> alpha = random_point(n, p), beta = random_point(n, p);
            for (int k = 1; k <= n; k += (n > 6 ? 5 : 1)) {
                unsigned long long dx = 0;
                for (const Term &t : f.terms) dx = std::max(dx, t.e[k - 1]);
                Support s(kPlain, f, alpha, beta, n, k, (int)dx + 1, p);
                Support d(kDilated, f, alpha, beta, n, k, (int)dx + 1, p);
                // The stable order: by degree in x_k, then term order.
                V count(dx + 2, 0);
                W A, Ad, M;
                for (unsigned long long e = 0; e <= dx; ++e)
                    for (const Term &t : f.terms)
                        if (t.e[k - 1] == e) {
                            count[e]++;
                            A.push_back((UINT64)t.c);
                            Ad.push_back(ref_mulmod(ref_reduce(t.c, p), monomial(t, beta, k, p), p));
                            M.push_back(monomial(t, alpha, k, p));
                        }
                ASSERT_EQ(s.C.values(), count);
                ASSERT_EQ(s.A.values(), A);
                ASSERT_EQ(s.M.values(), M);
                ASSERT_EQ(d.C.values(), count);
                ASSERT_EQ(d.A.values(), Ad) << p << " " << n << " " << k;
                ASSERT_EQ(d.M.values(), M);
            }
            unsigned long long D = 0;
            for (const Term &t : f.terms) D = std::max(D, total_degree(t));
            Support hs(kHomo, f, alpha, beta, n, 0, (int)D, p);
            V count(D + 1, 0);
            std::string lines;
            for (int i = 0; i < f.t(); ++i) {
                const Term &t = f.terms[i];
                count[total_degree(t)]++;
                lines += line(t.c, word_of(t));
                ASSERT_EQ(hs.A.values()[i], (UINT64)t.c);
                ASSERT_EQ(hs.M.values()[i], monomial(t, alpha, 0, p));
            }
            ASSERT_EQ(hs.C.values(), count);
            ASSERT_EQ(hs.out, lines);
        }
    }
}

// Enough terms that fields share product tables, and a variable that never
// occurs (its field is left out of the products).
TEST(PackedSupport, GroupedTablesAgainstTermByTerm) {
    const UINT64 p = testkit::P63;
    host::Heap h;
    const Poly f = random_poly_without(h, 6, 5000, 13, 5);  // x5 never occurs
    const std::vector<UINT64> alpha = random_point(6, p), beta = random_point(6, p);
    for (int k : {2, 5}) {
        Support s(kDilated, f, alpha, beta, 6, k, 12, p);
        // Group starts from the counts, then each term's place in its group.
        std::vector<int> start(13, 0);
        for (int d = 1; d < 13; ++d) start[d] = start[d - 1] + s.C[d - 1];
        for (const Term &t : f.terms) {
            const size_t pos = start[t.e[k - 1]]++;
            ASSERT_EQ(s.M[pos], monomial(t, alpha, k, p));
            ASSERT_EQ(s.A[pos], ref_mulmod(ref_reduce(t.c, p), monomial(t, beta, k, p), p));
        }
    }
}

// A coefficient that is not immediate inside a block of sixteen: the terms
// before it are placed where the whole sort puts them, nothing else.
TEST(PackedSupport, FailureInsideABlock) {
    const UINT64 p = testkit::P63;
    host::Heap h;
    const Poly f = random_poly(h, 3, 40, 6);
    const std::vector<UINT64> alpha = random_point(3, p), beta = random_point(3, p);
    std::vector<host::Term> ht;
    for (const Term &t : f.terms) ht.push_back({t.e, host::Word((long long)t.c)});
    ht[21].coeff = host::Word(h.bigint("100000000000000000000"));
    const Poly bad = {h.poly({h.var("x1"), h.var("x2"), h.var("x3")}, ht), 3, f.terms};
    for (Form form : {kPlain, kDilated}) {
        Support good(form, f, alpha, beta, 3, 2, 5, p);
        Ints C(6);
        Words A(40), M(40);
        expect_fatal(run_in_child([&] {
                         call(form, bad, alpha.data(), beta.data(), 3, 2, 5, C.data(), A.data(), M.data(), p);
                     }),
                     "coefficient is not immediate\n");
        // The place of term i in the whole sort.
        std::vector<int> start(7, 0);
        for (int d = 1; d <= 6; ++d) start[d] = start[d - 1] + good.C[d - 1];
        std::vector<bool> placed(40, false);
        for (int i = 0; i < 21; ++i) placed[start[f.terms[i].e[1]]++] = true;
        for (int pos = 0; pos < 40; ++pos) {
            ASSERT_EQ(A[pos], placed[pos] ? good.A[pos] : Words::kMarker) << pos;
            ASSERT_EQ(M[pos], placed[pos] ? good.M[pos] : Words::kMarker) << pos;
        }
    }
}
