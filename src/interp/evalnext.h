// Internal: the two kernels of evalnext64s, V[j] = V[j] Z[j] mod p, and the
// run-time choice between them. Both compute, for each j, the 2-by-1 step
// of mulrec_shifted on (V[j], Z[j] << s) word for word, so they write the
// same residues; the vector kernel does it eight lanes at a time.
#ifndef SPARSEMOD_INTERP_EVALNEXT_H
#define SPARSEMOD_INTERP_EVALNEXT_H

#include "arith/modmul_x8.h"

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

#endif  // SPARSEMOD_HAVE_X8

}  // namespace sparsemod

#endif
