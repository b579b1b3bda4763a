// Plain references and fixtures for the packed-polynomial tests: POLYs built
// with the stand-in host from explicit exponents, evaluated term by term
// with 128-bit products, and guarded arrays shared with forked children.
#ifndef SPARSEMOD_TESTS_PACKED_REFERENCE_H
#define SPARSEMOD_TESTS_PACKED_REFERENCE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guard_words.h"
#include "poly_reference.h"
#include "host.h"

namespace packedref {

using testkit::ref_powmod;
using testkit::ref_mulmod;
using testkit::ref_reduce;

// A term as the test knows it: exponents of variables 1..n, a coefficient.
struct Term {
    std::vector<unsigned long long> e;
    long long c;
};

// A POLY node together with its terms.
struct Poly {
    DAG f;
    int n;
    std::vector<Term> terms;
    int t() const { return (int)terms.size(); }
};

// The POLY over variables x1..xn with these terms, in this order.
inline Poly make_poly(host::Heap &h, int n, const std::vector<Term> &terms) {
    std::vector<host::Word> vars;
    for (int i = 1; i <= n; ++i) vars.push_back(h.var("x" + std::to_string(i)));
    std::vector<host::Term> ht;
    for (const Term &t : terms) ht.push_back({t.e, host::Word((long long)t.c)});
    return {h.poly(vars, ht), n, terms};
}

// t random terms in n variables, exponents below max_exp (and fitting the
// fields), coefficients of either sign up to 2^62 in size.
// Primes for the randomized checks: one in the range of each product the
// vector loops may take (near 2^63, below 2^62, 2^61 and 2^50) and small.
const UINT64 kPackedPrimes[] = {testkit::P63, testkit::P62, 2305843009213693951ULL /* 2^61 - 1 */,
                                1125899906842597ULL /* 2^50 - 27 */, 101, 3};

inline Poly random_poly(host::Heap &h, int n, int t, unsigned long long max_exp) {
    std::vector<Term> terms(t);
    for (Term &term : terms) {
        term.e.resize(n);
        for (auto &x : term.e) x = testkit::random_below(max_exp);
        term.c = (long long)(testkit::random_word() >> 1) - (1LL << 62);  // any immediate
        if (testkit::random_below(4) == 0) term.c = (long long)testkit::random_below(7) - 3;
    }
    return make_poly(h, n, terms);
}

// As random_poly, with variable `absent` (counted from 1) in no term.
inline Poly random_poly_without(host::Heap &h, int n, int t, unsigned long long max_exp, int absent) {
    Poly r = random_poly(h, n, t, max_exp);
    for (Term &term : r.terms) term.e[absent - 1] = 0;
    return make_poly(h, n, r.terms);
}

// Product of point[v-1]^e_v over the variables v != skip (skip = 0: all).
inline UINT64 monomial(const Term &t, const std::vector<UINT64> &point, int skip, UINT64 p) {
    UINT64 m = 1 % p;
    for (size_t v = 1; v <= t.e.size(); ++v)
        if ((int)v != skip) m = ref_mulmod(m, ref_powmod(point[v - 1], t.e[v - 1], p), p);
    return m;
}

inline unsigned long long total_degree(const Term &t) {
    unsigned long long d = 0;
    for (auto x : t.e) d += x;
    return d;
}

// Random residues, one per variable.
inline std::vector<UINT64> random_point(int n, UINT64 p) {
    std::vector<UINT64> a(n);
    for (auto &x : a) x = testkit::random_below(p);
    return a;
}

// Outputs shared with forked children (fatal paths run in run_in_child).
typedef testkit::SharedGuarded<UINT64> Words;
typedef testkit::SharedGuarded<int> Ints;

// The worked example: p = 101, f = 3 x1^2 x2 + 5 x2^3 + 7 x1 + 2 x1^2 in
// this term order, alpha = (2, 3), beta = (4, 5); c7 replaces the
// coefficient 7.
struct Worked {
    static constexpr UINT64 p = 101;
    host::Heap h;
    std::vector<UINT64> alpha{2, 3}, beta{4, 5};
    Poly poly(long long c7 = 7) { return make_poly(h, 2, {{{2, 1}, 3}, {{0, 3}, 5}, {{1, 0}, c7}, {{2, 0}, 2}}); }
};

using testkit::expect_fatal;

}  // namespace packedref

#endif
