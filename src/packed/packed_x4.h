// Internal: the terms of a POLY sixteen at a time in AVX2 registers (four
// blocks of four lanes), for the supports and the degree-collected
// evaluation on processors that have AVX2 but not AVX-512. The products are
// those of modmul_x4.h, by the range of p; a lane computes exactly the
// residue the term-by-term loop computes, and the callers use the values in
// term order, so they write the same words.
#ifndef SPARSEMOD_PACKED_PACKED_X4_H
#define SPARSEMOD_PACKED_PACKED_X4_H

#include "arith/modmul_x4.h"
#include "packed/powers.h"

#ifdef SPARSEMOD_HAVE_X8

namespace sparsemod {

// The target of every function that uses these registers.
#define SPARSEMOD_X4 __attribute__((target("avx2,fma")))

// Terms per round, in blocks of four lanes.
constexpr int kX4Blocks = 4, kX4Terms = 4 * kX4Blocks;

// The values of the immediate words c (arithmetic shift by one).
SPARSEMOD_X4 inline __m256i immediate_values_x4(__m256i c) {
    const __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), c);
    return _mm256_or_si256(_mm256_srli_epi64(c, 1), _mm256_slli_epi64(negative, 63));
}

// The field mask, the main variable's shift, p, and the groups of fields of
// one point's tables (PointPowers), spread over vector registers.
struct PointX4 {
    __m128i kshift;
    __m256i mask, p;
    int groups, first[kMaxPackedVars + 1];
    __m128i shift[kMaxPackedVars], offset[kMaxPackedVars];
    const UINT64 *table[kMaxPackedVars];

    SPARSEMOD_X4 PointX4(const PackedTerms &P, const PointPowers &W) {
        kshift = _mm_cvtsi64_si128((long long)P.kshift);
        mask = lanes_of(P.L.mask);
        p = lanes_of(P.R.dlo >> P.R.shift);
        groups = W.count();
        for (int g = 0; g <= groups; ++g) first[g] = groups ? W.first(g) : 0;
        for (int g = 0; g < groups; ++g) table[g] = W.table(g);
        const int fields = groups ? W.first(groups) : 0;
        for (int f = 0; f < fields; ++f) {
            shift[f] = _mm_cvtsi64_si128((long long)W.shift(f));
            offset[f] = _mm_cvtsi64_si128((long long)W.offset(f));
        }
    }

    // The degree in x_k of the monomials w.
    SPARSEMOD_X4 __m256i main_degree(__m256i w) const { return _mm256_and_si256(_mm256_srl_epi64(w, kshift), mask); }

    // The table entry of group g for the monomials w (a residue).
    SPARSEMOD_X4 __m256i entry(__m256i w, int g) const {
        __m256i idx = _mm256_setzero_si256();
        for (int f = first[g]; f < first[g + 1]; ++f)
            idx = _mm256_or_si256(idx, _mm256_sll_epi64(_mm256_and_si256(_mm256_srl_epi64(w, shift[f]), mask), offset[f]));
        return _mm256_i64gather_epi64((const long long *)table[g], idx, 8);
    }

    // The values of the monomials w[b] at the point, every block b: the
    // first group's entries times the others' (1 with no group).
    template <class Lanes>
    SPARSEMOD_X4 void monomials(const __m256i *w, const Lanes &L, __m256i *m) const {
        for (int b = 0; b < kX4Blocks; ++b) m[b] = groups ? entry(w[b], 0) : lanes_of(1);
        for (int g = 1; g < groups; ++g)
            for (int b = 0; b < kX4Blocks; ++b) m[b] = L.mul(m[b], entry(w[b], g));
    }

    // The reduced coefficients of the immediate words c[b] times the
    // monomials w[b] at the point: |value| (at most 2^62: any word for
    // Recip4, below p 2^64 with a residue for Mont4) times the first
    // group's entries by K, the other groups by L, and the product negated
    // for a negative value (-(|c| m) is c m mod p; with Mont4 throughout,
    // each value times the same power of 2^-64). With no group, |value|
    // times 1 by K.
    template <class First, class Lanes>
    SPARSEMOD_X4 void coefficient_times_monomials(const __m256i *w, const __m256i *c, const First &K,
                                                  const Lanes &L, __m256i *v) const {
        __m256i negative[kX4Blocks];
        for (int b = 0; b < kX4Blocks; ++b) {
            negative[b] = _mm256_cmpgt_epi64(_mm256_setzero_si256(), c[b]);
            const __m256i value = immediate_values_x4(c[b]);
            const __m256i magnitude = _mm256_sub_epi64(_mm256_xor_si256(value, negative[b]), negative[b]);
            v[b] = K.mul(magnitude, groups ? entry(w[b], 0) : lanes_of(1));
        }
        for (int g = 1; g < groups; ++g)
            for (int b = 0; b < kX4Blocks; ++b) v[b] = L.mul(v[b], entry(w[b], g));
        for (int b = 0; b < kX4Blocks; ++b) {
            const __m256i flip =
                _mm256_andnot_si256(_mm256_cmpeq_epi64(v[b], _mm256_setzero_si256()), negative[b]);
            v[b] = _mm256_blendv_epi8(v[b], _mm256_sub_epi64(p, v[b]), flip);
        }
    }
};

// The sixteen terms whose words start at q: monomial words w[b] and
// coefficient words c[b], in term order; false when a coefficient is not
// immediate.
SPARSEMOD_X4 inline bool load_terms_x4(const UINT64 *q, __m256i *w, __m256i *c) {
    int immediate = 0xf;
    for (int b = 0; b < kX4Blocks; ++b) {
        const __m256i lo = _mm256_loadu_si256((const __m256i *)(q + 8 * b));
        const __m256i hi = _mm256_loadu_si256((const __m256i *)(q + 8 * b + 4));
        w[b] = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(lo, hi), 0xd8);
        c[b] = _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(lo, hi), 0xd8);
        immediate &= _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_slli_epi64(c[b], 63)));
    }
    return immediate == 0xf;
}

}  // namespace sparsemod

#endif  // SPARSEMOD_HAVE_X8

#endif
