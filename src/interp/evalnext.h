// Internal: the kernels of evalnext64s, V[j] = V[j] Z[j] mod p, and the
// run-time choice between them. The scalar and eight-lane kernels compute,
// for each j, the 2-by-1 step of mulrec_shifted on (V[j], Z[j] << s) word
// for word; the four-lane ones (processors with AVX2 and no AVX-512) reach
// the same residue by the cheapest product that covers p.
#ifndef SPARSEMOD_INTERP_EVALNEXT_H
#define SPARSEMOD_INTERP_EVALNEXT_H

#include "arith/modmul_x4.h"

namespace sparsemod {

// V[j] = V[j] Z[j] mod p for j < t, Z[j] < p, R = recip1(p): four
// independent record products per round.
inline void evalnext_scalar(UINT64 *V, const UINT64 *Z, long long t, const RECIP &R) {
    const UINT64 s = R.shift;
    long long j = 0;
    for (; j + 4 <= t; j += 4) {
        const UINT64 r0 = mulrec_shifted(V[j], Z[j] << s, R);
        const UINT64 r1 = mulrec_shifted(V[j + 1], Z[j + 1] << s, R);
        const UINT64 r2 = mulrec_shifted(V[j + 2], Z[j + 2] << s, R);
        const UINT64 r3 = mulrec_shifted(V[j + 3], Z[j + 3] << s, R);
        V[j] = r0 >> s;
        V[j + 1] = r1 >> s;
        V[j + 2] = r2 >> s;
        V[j + 3] = r3 >> s;
    }
    for (; j < t; ++j) V[j] = mulrec_shifted(V[j], Z[j] << s, R) >> s;
}

#ifdef SPARSEMOD_HAVE_X8

// As evalnext_scalar, eight lanes at a time, two vectors per round; the
// last t mod 8 terms by masked loads and stores.
__attribute__((target("avx512f,avx512dq"))) inline void evalnext_avx512(UINT64 *V, const UINT64 *Z, long long t,
                                                                       const RECIP &R) {
    const __m128i s = _mm_cvtsi64_si128((long long)R.shift);
    const __m512i inv = _mm512_set1_epi64((long long)R.inv), d = _mm512_set1_epi64((long long)R.dlo);
    long long j = 0;
    for (; j + 16 <= t; j += 16) {
        const __m512i v0 = _mm512_loadu_si512(V + j), v1 = _mm512_loadu_si512(V + j + 8);
        const __m512i z0 = _mm512_loadu_si512(Z + j), z1 = _mm512_loadu_si512(Z + j + 8);
        _mm512_storeu_si512(V + j, mulrec_x8(v0, z0, s, inv, d));
        _mm512_storeu_si512(V + j + 8, mulrec_x8(v1, z1, s, inv, d));
    }
    for (; j < t; j += 8) {
        const long long left = t - j;
        const __mmask8 m = left >= 8 ? (__mmask8)0xff : (__mmask8)((1u << left) - 1);
        const __m512i v = _mm512_maskz_loadu_epi64(m, V + j), z = _mm512_maskz_loadu_epi64(m, Z + j);
        _mm512_mask_storeu_epi64(V + j, m, mulrec_x8(v, z, s, inv, d));
    }
}

// As evalnext_scalar, four lanes at a time with AVX2 by the lane product L
// (modmul_x4.h). The integer forms leave the vector units idle part of the
// time, so each round of eight terms gives four to L and four to the scalar
// product beside it (NS = 4); the double-precision form keeps the vector
// units busy and takes two vectors a round (NS = 0). A group of four left
// goes to L, the last t mod 4 terms to the scalar product.
template <int NS, class Lanes>
__attribute__((target("avx2,fma"))) inline void evalnext_x4(UINT64 *V, const UINT64 *Z, long long t, const RECIP &R,
                                                        const Lanes &L) {
    constexpr int NV = NS ? 1 : 2, round = 4 * NV + NS;
    const UINT64 s = R.shift;
    long long j = 0;
    for (; j + round <= t; j += round) {
        __m256i r[NV];
        for (int k = 0; k < NV; ++k)
            r[k] = L.mul(_mm256_loadu_si256((const __m256i *)(V + j + 4 * k)),
                         _mm256_loadu_si256((const __m256i *)(Z + j + 4 * k)));
        UINT64 q[NS ? NS : 1];
        for (int k = 0; k < NS; ++k) q[k] = mulrec_shifted(V[j + 4 * NV + k], Z[j + 4 * NV + k] << s, R);
        for (int k = 0; k < NV; ++k) _mm256_storeu_si256((__m256i *)(V + j + 4 * k), r[k]);
        for (int k = 0; k < NS; ++k) V[j + 4 * NV + k] = q[k] >> s;
    }
    for (; j + 4 <= t; j += 4)
        _mm256_storeu_si256((__m256i *)(V + j), L.mul(_mm256_loadu_si256((const __m256i *)(V + j)),
                                                      _mm256_loadu_si256((const __m256i *)(Z + j))));
    for (; j < t; ++j) V[j] = mulrec_shifted(V[j], Z[j] << s, R) >> s;
}

#endif  // SPARSEMOD_HAVE_X8

// The kernels of evalnext64s: the scalar loop, the eight-lane one (AVX-512)
// and the four-lane ones (AVX2), by the range of p they serve.
enum class NextRoute { scalar, x8, x4_fma, x4_short, x4_barrett, x4_recip };

// The four-lane kernel for p on a processor with AVX2 and FMA and no
// AVX-512.
inline NextRoute evalnext_route_x4(UINT64 p) {
#ifdef SPARSEMOD_HAVE_X8
    switch (lanes4_for(p)) {
    case Lanes4::fma: return NextRoute::x4_fma;
    case Lanes4::barrett_short: return NextRoute::x4_short;
    case Lanes4::barrett: return NextRoute::x4_barrett;
    default: return NextRoute::x4_recip;
    }
#else
    (void)p;
    return NextRoute::scalar;
#endif
}

// The kernel evalnext64s runs for t terms modulo p on this processor.
inline NextRoute evalnext_route(UINT64 p, long long t) {
#ifdef SPARSEMOD_HAVE_X8
    static const int lanes = has_x8() ? 8 : has_x4_fma() ? 4 : 1;
    if (t >= 8 && lanes == 8) return NextRoute::x8;
    if (t >= 8 && lanes == 4) return evalnext_route_x4(p);
#else
    (void)p, (void)t;
#endif
    return NextRoute::scalar;
}

// V[j] = V[j] Z[j] mod p for j < t by the kernel K, R = recip1(p); K must
// run on this processor and serve p (V[j] residues for the four-lane ones
// other than x4_recip).
inline void evalnext_run(NextRoute K, UINT64 *V, const UINT64 *Z, long long t, const RECIP &R) {
    switch (K) {
#ifdef SPARSEMOD_HAVE_X8
    case NextRoute::x8: evalnext_avx512(V, Z, t, R); return;
    case NextRoute::x4_fma: evalnext_x4<0>(V, Z, t, R, MulFma4(R)); return;
    case NextRoute::x4_short: evalnext_x4<4>(V, Z, t, R, Barrett4<true>(R)); return;
    case NextRoute::x4_barrett: evalnext_x4<4>(V, Z, t, R, Barrett4<false>(R)); return;
    case NextRoute::x4_recip: evalnext_x4<4>(V, Z, t, R, Recip4(R)); return;
#endif
    default: evalnext_scalar(V, Z, t, R); return;
    }
}

}  // namespace sparsemod

#endif
