// A POLY at a point in all variables but one: a dense polynomial in x_k.
#include "arith/modmul_x8.h"
#include "packed/packed.h"

using namespace sparsemod;

namespace {

#ifdef SPARSEMOD_HAVE_X8

// GCC 12 reports the "undefined" pass-through operand of its own AVX-512
// intrinsics as (maybe) used uninitialized once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The record of p and the groups of fields, spread over vector registers.
struct TermsX8 {
    __m128i s, kshift, shift[kMaxPackedVars], offset[kMaxPackedVars];
    __m512i inv, d, p, mask, top;
    int groups, first[kMaxPackedVars + 1];
    const UINT64 *table[kMaxPackedVars];
};

// The monomial words and coefficient words of the eight terms at q.
__attribute__((target("avx512f,avx512dq"))) inline void load_terms_x8(const UINT64 *q, __m512i *w, __m512i *c) {
    const __m512i lo = _mm512_loadu_si512(q), hi = _mm512_loadu_si512(q + 8);
    *w = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), hi);
    *c = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), hi);
}

// The table entry of group g for the eight monomials w.
__attribute__((target("avx512f,avx512dq"))) inline __m512i group_x8(__m512i w, int g, const TermsX8 &X) {
    __m512i idx = _mm512_setzero_si512();
    for (int f = X.first[g]; f < X.first[g + 1]; ++f)
        idx = _mm512_or_si512(idx, _mm512_sll_epi64(_mm512_and_si512(_mm512_srl_epi64(w, X.shift[f]), X.mask), X.offset[f]));
    return _mm512_i64gather_epi64(idx, (const void *)X.table[g], 8);
}

// The values c m mod p and the degrees in x_k of the sixteen terms whose
// words start at q (two blocks of eight); false (nothing computed) when a
// coefficient is not immediate or a degree exceeds dE. A coefficient c < 0
// enters as |c| (any word is a valid first factor) and the product is
// negated: -(|c| m) is c m mod p. Each block runs two chains of products
// (|c| times the even groups' entries, the odd groups' entries), joined at
// the end: four independent chains in flight.
__attribute__((target("avx512f,avx512dq"))) inline bool blocks_x8(const UINT64 *q, const TermsX8 &X, __m512i *value,
                                                                 __m512i *degree) {
    const __m512i one = _mm512_set1_epi64(1);
    __m512i w0, c0, w1, c1;
    load_terms_x8(q, &w0, &c0);
    load_terms_x8(q + 16, &w1, &c1);
    degree[0] = _mm512_and_si512(_mm512_srl_epi64(w0, X.kshift), X.mask);
    degree[1] = _mm512_and_si512(_mm512_srl_epi64(w1, X.kshift), X.mask);
    if ((_mm512_test_epi64_mask(c0, one) & _mm512_test_epi64_mask(c1, one)) != 0xff ||
        (_mm512_cmpgt_epu64_mask(degree[0], X.top) | _mm512_cmpgt_epu64_mask(degree[1], X.top)) != 0)
        return false;
    const __m512i cv0 = _mm512_srai_epi64(c0, 1), cv1 = _mm512_srai_epi64(c1, 1);
    __m512i a0 = _mm512_abs_epi64(cv0), a1 = _mm512_abs_epi64(cv1), b0 = one, b1 = one;
    for (int g = 0; g < X.groups; ++g) {
        const __m512i e0 = group_x8(w0, g, X), e1 = group_x8(w1, g, X);
        if (g == 1) {
            b0 = e0;
            b1 = e1;
        } else if (g & 1) {
            b0 = mulrec_x8(b0, e0, X.s, X.inv, X.d);
            b1 = mulrec_x8(b1, e1, X.s, X.inv, X.d);
        } else {
            a0 = mulrec_x8(a0, e0, X.s, X.inv, X.d);
            a1 = mulrec_x8(a1, e1, X.s, X.inv, X.d);
        }
    }
    // With no group the product by b = 1 still reduces |c|.
    if (X.groups != 1) {
        a0 = mulrec_x8(a0, b0, X.s, X.inv, X.d);
        a1 = mulrec_x8(a1, b1, X.s, X.inv, X.d);
    }
    value[0] = _mm512_mask_sub_epi64(a0, _mm512_movepi64_mask(cv0) & _mm512_test_epi64_mask(a0, a0), X.p, a0);
    value[1] = _mm512_mask_sub_epi64(a1, _mm512_movepi64_mask(cv1) & _mm512_test_epi64_mask(a1, a1), X.p, a1);
    return true;
}

// The terms of f from 0 on added into E[0..dE], dE >= 0, sixteen at a time
// (two independent blocks of eight): the words of a block come in two
// loads, the powers by one gather per group of fields, the products by the
// record in eight lanes, and the values are added into E in term order, so
// E gets the same words as term by term. Returns the first term not added:
// a pair of blocks holding a coefficient that is not immediate or a degree
// beyond dE is left, with all that follows, to the term-by-term loop, which
// adds its terms up to the offending one and fails there as it would have.
__attribute__((target("avx512f,avx512dq"))) long long add_terms_x8(DAG f, long long t, UINT64 *E, int dE,
                                                                  const PackedTerms &P, const PointPowers &W,
                                                                  UINT64 p) {
    TermsX8 X;
    X.s = _mm_cvtsi64_si128((long long)P.R.shift);
    X.kshift = _mm_cvtsi64_si128((long long)P.kshift);
    X.inv = _mm512_set1_epi64((long long)P.R.inv);
    X.d = _mm512_set1_epi64((long long)P.R.dlo);
    X.p = _mm512_set1_epi64((long long)p);
    X.mask = _mm512_set1_epi64((long long)P.L.mask);
    X.top = _mm512_set1_epi64(dE);
    X.groups = W.count();
    for (int g = 0; g <= X.groups; ++g) X.first[g] = X.groups ? W.first(g) : 0;
    for (int g = 0; g < X.groups; ++g) X.table[g] = W.table(g);
    for (int i = 0; i < (X.groups ? X.first[X.groups] : 0); ++i) {
        X.shift[i] = _mm_cvtsi64_si128((long long)W.shift(i));
        X.offset[i] = _mm_cvtsi64_si128((long long)W.offset(i));
    }
    alignas(64) UINT64 val[16], deg[16];
    long long j = 0;
    for (; j + 16 <= t; j += 16) {
        __m512i v[2], dv[2];
        if (!blocks_x8(f + 2 + 2 * j, X, v, dv)) break;
        _mm512_store_si512(val, v[0]);
        _mm512_store_si512(val + 8, v[1]);
        _mm512_store_si512(deg, dv[0]);
        _mm512_store_si512(deg + 8, dv[1]);
        for (int i = 0; i < 16; ++i) E[deg[i]] = addmod(E[deg[i]], val[i], p);
    }
    return j;
}

#pragma GCC diagnostic pop

#endif

}  // namespace

extern "C" {

// A term whose degree in x_k exceeds dE (any term when dE < 0) has no place
// in E: it ends the process with "dE too small: d=%d  dE=%d\n", in the same
// per-term order as the coefficient test (a term's coefficient is tested
// first), so nothing is written outside E[0..dE].
int evaldeg64s(DAG f, int t, UINT64 *E, int dE, const UINT64 *alpha, int n, int k, UINT64 p) {
    require_poly(f, "evaldeg64s: input must be a POLY DAG");
    const long long entries = (long long)node_length(word_node(f[1])) - 1;
    if (entries != n) fatal_printf("evaldeg64s: input has %d variables not %d\n", (int)entries, n);
    if (n > kMaxPackedVars) fatal("too many variables");
    if (k < 1 || k > n) fatal("x out of range");

    const PackedTerms P(f, t, n, k, p);
    const UINT64 s = P.R.shift;
    const PointPowers W(P, alpha, t);

    for (long long d = 0; d <= dE; ++d) E[d] = 0;
    long long j = 0;
#ifdef SPARSEMOD_HAVE_X8
    if (dE >= 0 && t >= 16 && has_x8()) j = add_terms_x8(f, t, E, dE, P, W, p);
#endif
    for (; j < t; ++j) {
        const UINT64 w = term_monomial(f, j), cw = term_coefficient(f, j);
        immediate_coefficient(cw);
        const UINT64 d = P.main_degree(w);
        if (dE < 0 || d > (UINT64)dE) fatal_printf("dE too small: d=%d  dE=%d\n", (int)d, dE);
        // The product starts at the reduced coefficient, shifted.
        const UINT64 v = W.product(w, reduce_immediate(cw, p, P.R) << s, P) >> s;
        E[d] = addmod(E[d], v, p);
    }
    if (dE < 0) return dE;
    int deg = dE;
    while (deg >= 0 && E[deg] == 0) --deg;
    return deg;
}

}  // extern "C"
