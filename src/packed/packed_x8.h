// Internal: the terms of a POLY sixteen at a time in AVX-512 registers (two
// blocks of eight lanes), for the supports and the degree-collected
// evaluation on processors that have AVX-512 F and DQ (has_x8()). A lane
// computes exactly the residue the term-by-term loop computes; the callers
// use the values in term order, so they write the same words.
#ifndef SPARSEMOD_PACKED_PACKED_X8_H
#define SPARSEMOD_PACKED_PACKED_X8_H

#include "arith/modmul_x8.h"
#include "packed/powers.h"

#ifdef SPARSEMOD_HAVE_X8

// GCC 12 reports the "undefined" pass-through operand of its own AVX-512
// intrinsics as (maybe) used uninitialized once they are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace sparsemod {

// The target of every function that uses these registers.
#define SPARSEMOD_X8 __attribute__((target("avx512f,avx512dq")))

// The record of p, the field mask and the main variable's shift, spread
// over vector registers.
struct TermsX8 {
    __m128i s, kshift;
    __m512i inv, d, p, mask;
};

SPARSEMOD_X8 inline void terms_x8(const PackedTerms &P, UINT64 p, TermsX8 *X) {
    X->s = _mm_cvtsi64_si128((long long)P.R.shift);
    X->kshift = _mm_cvtsi64_si128((long long)P.kshift);
    X->inv = _mm512_set1_epi64((long long)P.R.inv);
    X->d = _mm512_set1_epi64((long long)P.R.dlo);
    X->p = _mm512_set1_epi64((long long)p);
    X->mask = _mm512_set1_epi64((long long)P.L.mask);
}

// The groups of fields of one point's tables (PointPowers); a table of at
// most 16 entries is also held in two registers (lo, hi), where one
// permutation looks its entries up.
struct PointX8 {
    int groups, first[kMaxPackedVars + 1];
    bool in_registers[kMaxPackedVars];
    __m512i lo[kMaxPackedVars], hi[kMaxPackedVars];
    __m128i shift[kMaxPackedVars], offset[kMaxPackedVars];
    const UINT64 *table[kMaxPackedVars];
};

SPARSEMOD_X8 inline void point_x8(const PointPowers &W, PointX8 *X) {
    X->groups = W.count();
    for (int g = 0; g <= X->groups; ++g) X->first[g] = X->groups ? W.first(g) : 0;
    for (int g = 0; g < X->groups; ++g) {
        X->table[g] = W.table(g);
        X->in_registers[g] = W.entries(g) <= 16;
        if (X->in_registers[g]) {
            alignas(64) UINT64 t[16] = {0};
            for (UINT64 i = 0; i < W.entries(g); ++i) t[i] = W.table(g)[i];
            X->lo[g] = _mm512_load_si512(t);
            X->hi[g] = _mm512_load_si512(t + 8);
        }
    }
    for (int f = 0; f < X->first[X->groups]; ++f) {
        X->shift[f] = _mm_cvtsi64_si128((long long)W.shift(f));
        X->offset[f] = _mm_cvtsi64_si128((long long)W.offset(f));
    }
}

// The sixteen terms whose words start at q: monomial words w[0..1] and
// coefficient words c[0..1]; false when a coefficient is not immediate.
SPARSEMOD_X8 inline bool load_terms_x8(const UINT64 *q, __m512i *w, __m512i *c) {
    const __m512i even = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), odd = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
    for (int b = 0; b < 2; ++b) {
        const __m512i lo = _mm512_loadu_si512(q + 16 * b), hi = _mm512_loadu_si512(q + 16 * b + 8);
        w[b] = _mm512_permutex2var_epi64(lo, even, hi);
        c[b] = _mm512_permutex2var_epi64(lo, odd, hi);
    }
    const __m512i one = _mm512_set1_epi64(1);
    return (_mm512_test_epi64_mask(c[0], one) & _mm512_test_epi64_mask(c[1], one)) == 0xff;
}

// The degree in x_k of the monomials w.
SPARSEMOD_X8 inline __m512i main_degree_x8(__m512i w, const TermsX8 &T) {
    return _mm512_and_si512(_mm512_srl_epi64(w, T.kshift), T.mask);
}

// The table entry of group g for the monomials w, at the index of
// PointPowers::index (below the table's entries; below 16 for a table held
// in registers, whose permutation reads the index's low four bits).
SPARSEMOD_X8 inline __m512i group_x8(__m512i w, int g, const TermsX8 &T, const PointX8 &X) {
    __m512i idx = _mm512_setzero_si512();
    for (int f = X.first[g]; f < X.first[g + 1]; ++f)
        idx = _mm512_or_si512(idx, _mm512_sll_epi64(_mm512_and_si512(_mm512_srl_epi64(w, X.shift[f]), T.mask), X.offset[f]));
    if (X.in_registers[g]) return _mm512_permutex2var_epi64(X.lo[g], idx, X.hi[g]);
    return _mm512_i64gather_epi64(idx, (const void *)X.table[g], 8);
}

// a[b] (any words) times the values of the monomials w[b] at the point,
// mod p, for both blocks b. Each block runs two chains of products (a times
// the even groups' entries, the odd groups' entries) joined at the end:
// four independent chains in flight. With no group the product by 1 still
// reduces a.
SPARSEMOD_X8 inline void times_monomials_x8(const __m512i *w, const TermsX8 &T, const PointX8 &X, __m512i *a) {
    __m512i b[2] = {_mm512_set1_epi64(1), _mm512_set1_epi64(1)};
    for (int g = 0; g < X.groups; ++g)
        for (int k = 0; k < 2; ++k) {
            const __m512i e = group_x8(w[k], g, T, X);
            if (g == 1)
                b[k] = e;
            else if (g & 1)
                b[k] = mulrec_x8(b[k], e, T.s, T.inv, T.d);
            else
                a[k] = mulrec_x8(a[k], e, T.s, T.inv, T.d);
        }
    if (X.groups != 1)
        for (int k = 0; k < 2; ++k) a[k] = mulrec_x8(a[k], b[k], T.s, T.inv, T.d);
}

// The values of the immediate words c (arithmetic shift by one).
SPARSEMOD_X8 inline __m512i immediate_values_x8(__m512i c) { return _mm512_srai_epi64(c, 1); }

// The reduced coefficients of the immediate words c times the monomials
// w at the point, for both blocks: |value| enters as the first factor (any
// word is one) and the product is negated for a negative value, since
// -(|c| m) is c m mod p.
SPARSEMOD_X8 inline void coefficient_times_monomials_x8(const __m512i *w, const __m512i *c, const TermsX8 &T,
                                                        const PointX8 &X, __m512i *v) {
    __m512i value[2];
    for (int k = 0; k < 2; ++k) {
        value[k] = immediate_values_x8(c[k]);
        v[k] = _mm512_abs_epi64(value[k]);
    }
    times_monomials_x8(w, T, X, v);
    for (int k = 0; k < 2; ++k)
        v[k] = _mm512_mask_sub_epi64(v[k], _mm512_movepi64_mask(value[k]) & _mm512_test_epi64_mask(v[k], v[k]), T.p,
                                     v[k]);
}

}  // namespace sparsemod

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif  // SPARSEMOD_HAVE_X8

#endif
