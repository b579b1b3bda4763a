// Internal: the lane forms of the degree-one step A[i] <- A[i] - a*B[i-1] -
// b*B[i] (linstep.h): eight coefficients at a time with AVX-512 for every p,
// four at a time with AVX2 (processors without AVX-512) for p < 2^61. They
// write the same words as the scalar forms.
#ifndef SPARSEMOD_POLY_LINSTEP_LANES_H
#define SPARSEMOD_POLY_LINSTEP_LANES_H

#include "arith/modmul.h"
#include "arith/modmul_x4.h"
#include "poly/stepped_inverse.h"

namespace sparsemod {

#ifdef SPARSEMOD_HAVE_X8
// (GCC 12 reports its own intrinsics' undefined start values as possibly
// uninitialised; they are overwritten by every lane. Clang has no such
// warning.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The high word of x*y in every lane, short by 0, 1 or 2: with x = x1*2^32 +
// x0 and y likewise, x1*y1 + (x1*y0 >> 32) + (x0*y1 >> 32), which leaves out
// only the carry into bit 64 of the three low halves and x0*y0 >> 32 (below
// 3*2^32 together, so at most 2 once shifted down by 32).
__attribute__((target("avx512f,avx512dq"))) inline __m512i mulhi_short(__m512i x, __m512i y1, __m512i y0) {
    const __m512i x1 = _mm512_srli_epi64(x, 32);
    const __m512i hh = _mm512_mul_epu32(x1, y1), hl = _mm512_mul_epu32(x1, y0), lh = _mm512_mul_epu32(x, y1);
    return _mm512_add_epi64(hh, _mm512_add_epi64(_mm512_srli_epi64(hl, 32), _mm512_srli_epi64(lh, 32)));
}

// The high word of x*y in every lane, exact (mul_full_x8; the low word it
// also forms is not used and not kept).
__attribute__((target("avx512f,avx512dq"))) inline __m512i mulhi_exact(__m512i x, __m512i y) {
    __m512i h, l;
    mul_full_x8(x, y, &h, &l);
    return h;
}

// t - c where that does not wrap, else t (an unsigned minimum).
__attribute__((target("avx512f,avx512dq"))) inline __m512i drop(__m512i t, __m512i c) {
    return _mm512_min_epu64(t, _mm512_sub_epi64(t, c));
}

// The quotient form of the step, eight coefficients at a time: A[i] = A[i] -
// a*B[i-1] - b*B[i] for i in [lo, hi], 1 <= lo, aq and bq the quotients
// floor(a*2^64/p) and floor(b*2^64/p), every word a residue.
//   - Short (p < 2^61): with the high words short by at most 2, each of
//     a*u - hi(aq*u)*p and b*v - hi(bq*v)*p lies in [0, 4p) instead of
//     [0, 2p), so t = a*u + b*v - (hi(aq*u) + hi(bq*v))*p modulo 2^64 is
//     exact in [0, 8p), 8p < 2^64; dropping 4p, 2p and p gives the residue;
//   - otherwise (p < 2^63): with the exact high words each of the two lies
//     in [0, 2p), 2p < 2^64, and is brought below p on its own; their sum
//     is below 2p and brought below p once more.
// Then A[i] - t, plus p where it wraps (as the minimum of r and r + p).
// The same words as the scalar forms.
template <bool Short>
__attribute__((target("avx512f,avx512dq"))) inline void linear_step_x8(UINT64 *A, const UINT64 *B, int lo, int hi,
                                                                      UINT64 a, UINT64 b, UINT64 aq, UINT64 bq,
                                                                      UINT64 p) {
    const __m512i va = _mm512_set1_epi64((long long)a), vb = _mm512_set1_epi64((long long)b);
    const __m512i aq1 = _mm512_set1_epi64((long long)(aq >> 32)), aq0 = _mm512_set1_epi64((long long)(aq & 0xffffffffu));
    const __m512i bq1 = _mm512_set1_epi64((long long)(bq >> 32)), bq0 = _mm512_set1_epi64((long long)(bq & 0xffffffffu));
    const __m512i vaq = _mm512_set1_epi64((long long)aq), vbq = _mm512_set1_epi64((long long)bq);
    const __m512i vp = _mm512_set1_epi64((long long)p), vp2 = _mm512_set1_epi64((long long)(2 * p)),
                  vp4 = _mm512_set1_epi64((long long)(4 * p));
    for (int i = lo; i <= hi; i += 8) {
        const int n = hi - i + 1;
        const __mmask8 m = n >= 8 ? (__mmask8)0xff : (__mmask8)((1u << n) - 1);
        const __m512i u = _mm512_maskz_loadu_epi64(m, B + i - 1), v = _mm512_maskz_loadu_epi64(m, B + i);
        const __m512i x = _mm512_maskz_loadu_epi64(m, A + i);
        __m512i t;
        if (Short) {
            const __m512i q = _mm512_add_epi64(mulhi_short(u, aq1, aq0), mulhi_short(v, bq1, bq0));
            t = _mm512_add_epi64(_mm512_mullo_epi64(va, u), _mm512_mullo_epi64(vb, v));
            t = _mm512_sub_epi64(t, _mm512_mullo_epi64(q, vp));
            t = drop(drop(drop(t, vp4), vp2), vp);
        } else {
            const __m512i ta = _mm512_sub_epi64(_mm512_mullo_epi64(va, u), _mm512_mullo_epi64(mulhi_exact(u, vaq), vp));
            const __m512i tb = _mm512_sub_epi64(_mm512_mullo_epi64(vb, v), _mm512_mullo_epi64(mulhi_exact(v, vbq), vp));
            t = drop(_mm512_add_epi64(drop(ta, vp), drop(tb, vp)), vp);
        }
        const __m512i r = _mm512_sub_epi64(x, t);
        _mm512_mask_storeu_epi64(A + i, m, _mm512_min_epu64(r, _mm512_add_epi64(r, vp)));
    }
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The broadcast words of one step (a, b, aq, bq and p in 32-bit halves; p,
// 2p and 4p) and four coefficients x - a*u - b*v of the step, from u =
// B[i-1..i+2], v = B[i..i+3] and x = A[i..i+3].
struct X4Step {
    __m256i a0, a1, b0, b1, aq0, aq1, bq0, bq1, p0, p1, vp, vp2, vp4;
    template <class Step>
    __attribute__((target("avx2"))) explicit X4Step(const Step &L) {
        const UINT64 m32 = 0xffffffffu;
        a0 = _mm256_set1_epi64x((long long)(L.a & m32)), a1 = _mm256_set1_epi64x((long long)(L.a >> 32));
        b0 = _mm256_set1_epi64x((long long)(L.b & m32)), b1 = _mm256_set1_epi64x((long long)(L.b >> 32));
        aq0 = _mm256_set1_epi64x((long long)(L.aq & m32)), aq1 = _mm256_set1_epi64x((long long)(L.aq >> 32));
        bq0 = _mm256_set1_epi64x((long long)(L.bq & m32)), bq1 = _mm256_set1_epi64x((long long)(L.bq >> 32));
        p0 = _mm256_set1_epi64x((long long)(L.p & m32)), p1 = _mm256_set1_epi64x((long long)(L.p >> 32));
        vp = _mm256_set1_epi64x((long long)L.p), vp2 = _mm256_set1_epi64x((long long)(2 * L.p));
        vp4 = _mm256_set1_epi64x((long long)(4 * L.p));
    }
    __attribute__((target("avx2"))) inline __m256i coef(__m256i u, __m256i v, __m256i x) const {
        const __m256i u1 = _mm256_srli_epi64(u, 32), v1 = _mm256_srli_epi64(v, 32);
        __m256i q = _mm256_add_epi64(_mm256_mul_epu32(u1, aq1), _mm256_mul_epu32(v1, bq1));
        q = _mm256_add_epi64(q, _mm256_add_epi64(_mm256_srli_epi64(_mm256_mul_epu32(u1, aq0), 32),
                                                 _mm256_srli_epi64(_mm256_mul_epu32(u, aq1), 32)));
        q = _mm256_add_epi64(q, _mm256_add_epi64(_mm256_srli_epi64(_mm256_mul_epu32(v1, bq0), 32),
                                                 _mm256_srli_epi64(_mm256_mul_epu32(v, bq1), 32)));
        const __m256i q1 = _mm256_srli_epi64(q, 32);
        __m256i t = _mm256_sub_epi64(_mm256_add_epi64(_mm256_mul_epu32(u, a0), _mm256_mul_epu32(v, b0)),
                                     _mm256_mul_epu32(q, p0));
        __m256i c = _mm256_add_epi64(_mm256_add_epi64(_mm256_mul_epu32(u1, a0), _mm256_mul_epu32(u, a1)),
                                     _mm256_add_epi64(_mm256_mul_epu32(v1, b0), _mm256_mul_epu32(v, b1)));
        c = _mm256_sub_epi64(c, _mm256_add_epi64(_mm256_mul_epu32(q1, p0), _mm256_mul_epu32(q, p1)));
        t = _mm256_add_epi64(t, _mm256_slli_epi64(c, 32));
        t = drop_signed(drop_signed(drop_signed(t, vp4), vp2), vp);
        const __m256i r = _mm256_sub_epi64(x, t), rp = _mm256_add_epi64(r, vp);
        return _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(r), _mm256_castsi256_pd(rp), _mm256_castsi256_pd(r)));
    }
    // A[i..i+3] stepped.
    __attribute__((target("avx2"))) inline void at(UINT64 *A, const UINT64 *B, int i) const {
        const __m256i u = _mm256_loadu_si256((const __m256i *)(B + i - 1));
        const __m256i v = _mm256_loadu_si256((const __m256i *)(B + i));
        const __m256i x = _mm256_loadu_si256((const __m256i *)(A + i));
        _mm256_storeu_si256((__m256i *)(A + i), coef(u, v, x));
    }
};

// The quotient form of the step, four coefficients at a time with AVX2
// (processors without AVX-512), p < 2^61: A[i] = A[i] - a*B[i-1] - b*B[i] for
// i in [lo, hi], 1 <= lo, aq and bq the quotients floor(a*2^64/p) and
// floor(b*2^64/p), every word a residue. AVX2 has only the 32-by-32-bit
// product, so:
//   - each high word hi(aq*u) is taken as in mulhi_short: u1*aq1 +
//     (u1*aq0 >> 32) + (u0*aq1 >> 32), short by at most 2 (three products);
//   - the low word of t = a*u + b*v - q*p (q the sum of the two high words)
//     is wanted modulo 2^64 only: the three products of the low halves plus
//     2^32 times the sum of the six cross products, all modulo 2^64 (nine
//     products; the cross products of the two high halves are multiples of
//     2^64 and left out).
// As in the eight-lane short form t is then exact in [0, 8p), 8p < 2^64, and
// dropping 4p, 2p and p gives the residue; with 4p < 2^63 each drop is
// decided by the sign bit of the difference (drop_signed). Last A[i] - t, in
// (-p, p) as a signed word, plus p where negative. The same words as the
// scalar forms. Coefficients past the last group of four go through the
// scalar coefficient of L.
template <class Step>
__attribute__((target("avx2"))) inline void linear_step_x4(UINT64 *A, const UINT64 *B, int lo, int hi,
                                                           const Step &L) {
    const X4Step X(L);
    int i = lo;
    for (; i + 3 <= hi; i += 4) X.at(A, B, i);
    for (; i <= hi; ++i) A[i] = L.shoup_coef(A[i], B[i - 1], B[i]);
}

// The four-lane step over groups of four from i on, one division of the
// stepped inversion (x, c, f, e) per group, until the inversion is done or
// fewer than four coefficients are left; returns the index reached.
template <class Step>
__attribute__((target("avx2"))) inline int linear_step_x4_inverting(UINT64 *A, const UINT64 *B, int i, int hi,
                                                                    const Step &L, long long &x, long long &c,
                                                                    long long &f, long long &e, bool &done) {
    const X4Step X(L);
    for (; !done && i + 3 <= hi; i += 4) {
        X.at(A, B, i);
        done = euclid_step(x, c, f, e);
    }
    return i;
}
#endif

// Whether the steps run eight coefficients at a time (AVX-512, for every
// p; the processor checked once per process).
inline bool linear_step_x8_taken() {
#ifdef SPARSEMOD_HAVE_X8
    static const bool x8 = has_x8();
    return x8;
#else
    return false;
#endif
}

// Whether the steps modulo p run four coefficients at a time instead (AVX2
// without AVX-512, p < 2^61).
inline bool linear_step_x4_taken(UINT64 p) {
#ifdef SPARSEMOD_HAVE_X8
    static const bool x4 = has_x4() && !has_x8();
    return x4 && p < (1ULL << 61);
#else
    (void)p;
    return false;
#endif
}

}  // namespace sparsemod

#endif
