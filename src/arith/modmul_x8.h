// Internal: the product by the RECIP record in the eight 64-bit lanes of an
// AVX-512 register, for kernels chosen at run time on processors that have
// AVX-512 F and DQ. Each lane computes the 2-by-1 step of mulrec_shifted
// word for word, so a lane gives exactly the residue mulrec gives.
#ifndef SPARSEMOD_ARITH_MODMUL_X8_H
#define SPARSEMOD_ARITH_MODMUL_X8_H

#include "arith/modmul.h"

// SPARSEMOD_NO_X8 leaves the kernels out (a test builds the plain loops of
// the header-only users this way).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(SPARSEMOD_NO_X8)
#include <immintrin.h>
#define SPARSEMOD_HAVE_X8 1
#endif

#ifdef SPARSEMOD_HAVE_X8

namespace sparsemod {

// GCC 12 reports the "undefined" pass-through operand of its own AVX-512
// shift intrinsics as maybe used uninitialized once they are inlined here.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Whether this processor (and its operating system) runs the kernels built
// on this header. A build with SPARSEMOD_NO_AVX512 defined answers no on any
// processor, and so takes the routes of processors without AVX-512 (the
// four-lane AVX2 kernels included) on this one: for measuring those routes
// on a machine that has AVX-512. The default build never defines it.
inline bool has_x8() {
#ifdef SPARSEMOD_NO_AVX512
    return false;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#endif
}

// The full products a b of eight pairs of words from four 32-by-32-bit
// products per lane (ll = al bl, lh = al bh, hl = ah bl, hh = ah bh). No sum
// wraps: lh + (ll >> 32) <= (2^32 - 1)^2 + 2^32 - 1 < 2^64, likewise
// hl + (t mod 2^32).
__attribute__((target("avx512f,avx512dq"))) inline void mul_full_x8(__m512i a, __m512i b, __m512i *hi, __m512i *lo) {
    const __m512i low32 = _mm512_set1_epi64(0xffffffffLL);
    const __m512i ah = _mm512_srli_epi64(a, 32), bh = _mm512_srli_epi64(b, 32);
    const __m512i ll = _mm512_mul_epu32(a, b), lh = _mm512_mul_epu32(a, bh);
    const __m512i hl = _mm512_mul_epu32(ah, b), hh = _mm512_mul_epu32(ah, bh);
    const __m512i t = _mm512_add_epi64(lh, _mm512_srli_epi64(ll, 32));
    const __m512i u = _mm512_add_epi64(hl, _mm512_and_si512(t, low32));
    *lo = _mm512_or_si512(_mm512_slli_epi64(u, 32), _mm512_and_si512(ll, low32));
    *hi = _mm512_add_epi64(_mm512_add_epi64(hh, _mm512_srli_epi64(t, 32)), _mm512_srli_epi64(u, 32));
}

// rem_2by1 of mulrec_shifted in eight lanes: (u1, u0) = v (z << s); (q1, q0)
// = inv u1 + (u1 + 1, u0) mod 2^128; r = u0 - q1 d, plus d when r > q0,
// less d when then r >= d (as min(r, r - d): r - d wraps above r exactly
// when r < d); the residue is r >> s.
__attribute__((target("avx512f,avx512dq"))) inline __m512i mulrec_x8(__m512i v, __m512i z, __m128i s, __m512i inv,
                                                                      __m512i d) {
    __m512i u1, u0, h, l;
    mul_full_x8(v, _mm512_sll_epi64(z, s), &u1, &u0);
    mul_full_x8(inv, u1, &h, &l);
    const __m512i q0 = _mm512_add_epi64(l, u0);
    const __mmask8 carry = _mm512_cmplt_epu64_mask(q0, l);
    __m512i q1 = _mm512_sub_epi64(_mm512_add_epi64(h, u1), _mm512_set1_epi64(-1));
    q1 = _mm512_mask_sub_epi64(q1, carry, q1, _mm512_set1_epi64(-1));
    __m512i r = _mm512_sub_epi64(u0, _mm512_mullo_epi64(q1, d));
    r = _mm512_mask_add_epi64(r, _mm512_cmpgt_epu64_mask(r, q0), r, d);
    r = _mm512_min_epu64(r, _mm512_sub_epi64(r, d));
    return _mm512_srl_epi64(r, s);
}

// dst[i] = src[i] x mod p for i < n, x < p, R = recip1(p); dst and src
// disjoint or identical.
__attribute__((target("avx512f,avx512dq"))) inline void scale_x8(const UINT64 *src, UINT64 x, UINT64 *dst,
                                                                long long n, const RECIP &R) {
    const __m128i s = _mm_cvtsi64_si128((long long)R.shift);
    const __m512i inv = _mm512_set1_epi64((long long)R.inv), d = _mm512_set1_epi64((long long)R.dlo);
    const __m512i z = _mm512_set1_epi64((long long)x);
    for (long long i = 0; i < n; i += 8) {
        const long long left = n - i;
        const __mmask8 m = left >= 8 ? (__mmask8)0xff : (__mmask8)((1u << left) - 1);
        _mm512_mask_storeu_epi64(dst + i, m, mulrec_x8(_mm512_maskz_loadu_epi64(m, src + i), z, s, inv, d));
    }
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace sparsemod

#endif  // SPARSEMOD_HAVE_X8

#endif
