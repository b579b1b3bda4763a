// Internal: the degree-one remainder step A <- A - (a*x + b)*B and the
// scalings shared by the GCDs, Berlekamp-Massey and root finding.
//
// Each new coefficient A[i] - a*B[i-1] - b*B[i] is computed exactly, as the
// two-products-then-subtract form gives it, in one of two ways:
//   - p < 2^62: with the precomputed quotients aq = floor(a*2^64/p) and
//     bq = floor(b*2^64/p), t = a*B[i-1] + b*B[i] - (hi(aq*B[i-1]) +
//     hi(bq*B[i]))*p modulo 2^64 lies in [0, 4p) (each quotient is short by
//     at most one), so two conditional subtractions give the residue; the
//     word is exact, 4p < 2^64;
//   - otherwise: the 128-bit sum (A[i] << s) + ((p-a) << s)*B[i-1] +
//     ((p-b) << s)*B[i] is below d*(2p+1) <= d*2^64 (d = p << s): it does
//     not wrap, its high word is below d, and one 2-by-1 reduction by the
//     RECIP record gives the residue shifted by s.
// Neither uses a hardware division. On processors with AVX-512 the long
// loops run eight coefficients at a time instead (linear_step_x8), on those
// with AVX2 only four at a time for p < 2^61 (linear_step_x4), with the same
// words.
//
// The remainder sequences that call this invert the leading word of every
// new remainder next. That inverse is computed here, one Euclidean step per
// coefficient, inside the loop: the division chain of the inversion then
// runs alongside the products instead of after them. It is the same word
// modinv64s returns (the inverse in [0, p), or 0 when there is none).
#ifndef SPARSEMOD_POLY_LINSTEP_H
#define SPARSEMOD_POLY_LINSTEP_H

#include "arith/modmul.h"
#include "arith/modmul_x4.h"

namespace sparsemod {

// Highest index j <= d with A[j] != 0, or -1.
inline int strip_degree(const UINT64 *A, int d) {
    while (d >= 0 && A[d] == 0) --d;
    return d;
}

// floor(w * 2^64 / p) for a residue w, by the record (no division): the
// quotient of (w << s) * 2^64 by d = p << s.
inline UINT64 shoup_quotient(UINT64 w, const RECIP &R) {
    UINT64 r;
    return divrem_2by1(w << R.shift, 0, R.dlo, R.inv, &r);
}

// The inverse of a word a modulo m > 1 (0 when there is none), by the signed
// Euclidean algorithm tracking the coefficient of a: linear_step_range
// advances it one division per coefficient, finish() completes it.
// One division of that algorithm on (x, c) with coefficients (f, e):
// true when the remainder is 0 (x then holds the gcd, f its coefficient).
inline bool euclid_step(long long &x, long long &c, long long &f, long long &e) {
    const long long q = x / c, g = x - q * c, h = f - q * e;
    f = e;
    x = c;
    if (g == 0) return true;
    c = g;
    e = h;
    return false;
}

struct SteppedInverse {
    long long x, c, f, e, m;
    bool done;
    void start(UINT64 a, UINT64 mod) {
        x = (long long)a, c = (long long)mod, f = 1, e = 0, m = (long long)mod;
        done = false;
    }
    UINT64 finish() {
        if (!done) {
            long long x_ = x, c_ = c, f_ = f, e_ = e;
            while (!euclid_step(x_, c_, f_, e_)) {
            }
            x = x_, c = c_, f = f_, e = e_;
            done = true;
        }
        if (c != 1) return 0;
        return (UINT64)(e < 0 ? e + m : e);
    }
};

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

// Whether the steps modulo p run eight coefficients at a time (the
// processor checked once per process).
inline bool linear_step_vectorised(UINT64 p) {
#ifdef SPARSEMOD_HAVE_X8
    (void)p;
    static const bool x8 = has_x8();
    return x8;
#else
    (void)p;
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

// One coefficient of A - (a*x + b)*B, for the two forms above (at the two
// ends the caller passes 0 for the missing B[-1] or B[dB+1]).
struct LinearStep {
    UINT64 a, b, aq, bq, p, p2, nas, nbs;
    RECIP R;
    bool shoup, vector = false, x4 = false;
    LinearStep(UINT64 a_, UINT64 b_, UINT64 p_, const RECIP &R_) : a(a_), b(b_), p(p_), R(R_) {
        shoup = p < (1ULL << 62);
        vector = linear_step_vectorised(p);
        x4 = linear_step_x4_taken(p);
        p2 = 2 * p;
        nas = negmod(a, p) << R.shift;
        nbs = negmod(b, p) << R.shift;
        if (shoup || vector) {
            aq = shoup_quotient(a, R);
            bq = shoup_quotient(b, R);
        }
    }
    inline UINT64 reduce4(UINT64 t) const {  // t < 4p: t mod p
        t = t >= p2 ? t - p2 : t;
        return t >= p ? t - p : t;
    }
    // A_i - a*u - b*v, u = B[i-1], v = B[i].
    inline UINT64 shoup_coef(UINT64 Ai, UINT64 u, UINT64 v) const {
        UINT64 q = hi64((u128)aq * u) + hi64((u128)bq * v);
        UINT64 t = a * u + b * v - q * p;
        return submod(Ai, reduce4(t), p);
    }
    inline UINT64 record_coef(UINT64 Ai, UINT64 u, UINT64 v) const {
        const unsigned s = (unsigned)R.shift;
        u128 w = (u128)(Ai << s) + (u128)nas * u + (u128)nbs * v;
        return rem_2by1(hi64(w), lo64(w), R.dlo, R.inv) >> s;
    }
    inline UINT64 coef(UINT64 Ai, UINT64 u, UINT64 v) const {
        return shoup ? shoup_coef(Ai, u, v) : record_coef(Ai, u, v);
    }
};

// Coefficients from which the four-lane step also carries the inversion.
constexpr int kX4InvertingMin = 160;

// Loop over i in [lo, hi] writing A[i] = A[i] - a*B[i-1] - b*B[i] (1 <= lo),
// one inversion step per coefficient when inv is given. The inversion state
// is held in locals for the loop, so that its division chain does not pass
// through memory.
template <bool Shoup>
inline void linear_step_range(UINT64 *A, const UINT64 *B, int lo, int hi, const LinearStep &L,
                              SteppedInverse *inv) {
    int i = lo;
    if (inv && !inv->done) {
        long long x = inv->x, c = inv->c, f = inv->f, e = inv->e;
        bool done = false;
#ifdef SPARSEMOD_HAVE_X8
        // Four coefficients to a division where the four-lane step is taken
        // and the range is long enough for the whole chain (about 35
        // divisions for a 60-bit prime) to run inside it; on shorter ranges
        // one coefficient to a division hides more of the chain (measured
        // at degrees 32 to 2048, AMD EPYC, AVX2).
        if (Shoup && L.x4 && hi - i >= kX4InvertingMin)
            i = linear_step_x4_inverting(A, B, i, hi, L, x, c, f, e, done);
#endif
        for (; !done && i <= hi; ++i) {
            A[i] = Shoup ? L.shoup_coef(A[i], B[i - 1], B[i]) : L.record_coef(A[i], B[i - 1], B[i]);
            done = euclid_step(x, c, f, e);
        }
        inv->x = x, inv->c = c, inv->f = f, inv->e = e, inv->done = done;
    }
#ifdef SPARSEMOD_HAVE_X8
    if (L.vector && hi - i >= 15) {
        if (L.p < (1ULL << 61))
            linear_step_x8<true>(A, B, i, hi, L.a, L.b, L.aq, L.bq, L.p);
        else
            linear_step_x8<false>(A, B, i, hi, L.a, L.b, L.aq, L.bq, L.p);
        return;
    }
    if (Shoup && L.x4 && hi - i >= 7) {
        linear_step_x4(A, B, i, hi, L);
        return;
    }
#endif
    for (; i <= hi; ++i) A[i] = Shoup ? L.shoup_coef(A[i], B[i - 1], B[i]) : L.record_coef(A[i], B[i - 1], B[i]);
}

// a, b residues, B normalised of degree dB, B != A; A of degree dA with room
// for max(dA, dB+1)+1 words; R = recip1(p). A <- A - (a*x + b)*B in place
// (A zero-extended to dB+1 first); returns the new degree of A.
//
// With winv given and dB >= 1, *winv receives the inverse modulo p of the new
// A[dB-1] (0 when it has none, also when that word is 0), the leading word of
// the remainder when the step lowers the degree below dB as it should.
inline int sub_linear_times(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB,
                            UINT64 p, const RECIP &R, UINT64 *winv = nullptr) {
    if (dB < 0) return dA;
    for (int i = dA + 1; i <= dB + 1; ++i) A[i] = 0;
    const LinearStep L(a, b, p, R);
    SteppedInverse inv;
    SteppedInverse *pinv = nullptr;
    int lo = 1, hi = dB;
    if (winv && dB >= 1) {
        // The word that leads the remainder first, then its inversion
        // alongside the other coefficients.
        const int k = dB - 1;
        // (The record form here: it needs no precomputed quotient, which
        // keeps this word early on the chain from one inversion to the next.)
        A[k] = k == 0 ? L.record_coef(A[0], 0, B[0]) : L.record_coef(A[k], B[k - 1], B[k]);
        inv.start(A[k], p);
        pinv = &inv;
        if (k == 0) {
            lo = 1;
        } else {
            if (L.shoup)
                linear_step_range<true>(A, B, k + 1, dB, L, pinv);
            else
                linear_step_range<false>(A, B, k + 1, dB, L, pinv);
            hi = k - 1;
        }
    }
    if (!(winv && dB == 1)) A[0] = L.coef(A[0], 0, B[0]);
    if (L.shoup)
        linear_step_range<true>(A, B, lo, hi, L, pinv);
    else
        linear_step_range<false>(A, B, lo, hi, L, pinv);
    A[dB + 1] = L.coef(A[dB + 1], B[dB], 0);
    if (winv && dB >= 1) *winv = A[dB - 1] == 0 ? 0 : inv.finish();
    return strip_degree(A, dA > dB + 1 ? dA : dB + 1);
}

// The remainder step without an inversion, for the short ends of remainder
// sequences, where inverting each new leading word (a chain of about 35
// dependent divisions) costs more than the step itself: with u = lc(U) and
// v = lc(V), the remainder of U by V times the unit v^2 (degrees differing by
// one) or v (equal degrees) is c*U - (a*x + b)*V for the residues
//     c = v^2, a = v*u, b = v*U[du-1] - u*V[dv-1]   (du = dv + 1),
//     c = v,   a = 0,   b = u                       (du = dv).
// Each coefficient is the 128-bit sum (c << s)*U[i] + ((p-a) << s)*V[i-1] +
// ((p-b) << s)*V[i], a multiple of 2^s reduced by the RECIP record (d = p << s,
// every shifted factor at most d - 2^s < d, every other factor at most p - 1):
//   - p <= 2^62 (!Big): the whole sum is below 3*d*(p-1) < d*2^64, so its high
//     word is below d and one 2-by-1 step gives the residue;
//   - p > 2^62 (Big): the sum may pass d*2^64 (and 2^128); sum3_mod keeps
//     its carry and takes d off the high word once, then one 2-by-1 step.
// The residues are those of the three-products-then-subtract form.
// The inversion-free end of the remainder sequence in polgcd64s starts at
// this degree of the dividend, for every p. Tuned on the benchmark machine
// (AMD EPYC, Zen 3): see docs/performance.md. The stack copy of the pair it
// keeps (to start again with inversions when the modulus turns out not to be
// prime) takes kScaledTailStackWords words, 2064 bytes.
constexpr int kScaledMax = 128;
constexpr int kScaledTailStackWords = 2 * (kScaledMax + 1);

// (x0*y0 + x1*y1 + x2*y2) mod p for residues y and shifted residues xs = x << s,
// R = recip1(p), d = p << s < 2^64: no hardware division. Each product is
// below p*d, so the 128-bit-plus-carry value V = x0s*y0 + x1s*y1 + x2s*y2 is
// below 3pd < 2d*2^64 (3p < 2^65); the first two are summed in 128 bits
// (below 2pd < 2^128) and the third added with its carry kept. V >= d*2^64
// exactly when that carry is set or the high word is >= d; then V - d*2^64 <
// d*2^64, and one subtraction of d from the high word (modulo 2^64, which
// absorbs the carry) leaves a valid input of the 2-by-1 step.
inline UINT64 sum3_mod(UINT64 x0s, UINT64 y0, UINT64 x1s, UINT64 y1, UINT64 x2s, UINT64 y2, const RECIP &R) {
    u128 t = (u128)x0s * y0 + (u128)x1s * y1;
    const u128 z = (u128)x2s * y2;
    t += z;
    UINT64 h = hi64(t);
    h = (t < z || h >= R.dlo) ? h - R.dlo : h;
    return rem_2by1(h, lo64(t), R.dlo, R.inv) >> R.shift;
}

struct ScaledStep {
    UINT64 cs, nas, nbs;
    RECIP R;
    ScaledStep(UINT64 c, UINT64 a, UINT64 b, UINT64 p, const RECIP &R_) : R(R_) {
        cs = c << R.shift;
        nas = negmod(a, p) << R.shift;
        nbs = negmod(b, p) << R.shift;
    }
    // c*x - a*u - b*v mod p, u = V[i-1], v = V[i].
    template <bool Big>
    inline UINT64 coef(UINT64 x, UINT64 u, UINT64 v) const {
        if (Big) return sum3_mod(cs, x, nas, u, nbs, v, R);
        const u128 w = (u128)cs * x + (u128)nas * u + (u128)nbs * v;
        return rem_2by1(hi64(w), lo64(w), R.dlo, R.inv) >> R.shift;
    }
};

// U[i] = c*U[i] - a*V[i-1] - b*V[i] for i = 0..k (V[-1] read as 0), k >= 0.
template <bool Big>
inline void scaled_step_range(UINT64 *U, const UINT64 *V, int k, const ScaledStep &S) {
    U[0] = S.coef<Big>(U[0], 0, V[0]);
    for (int i = 1; i <= k; ++i) U[i] = S.coef<Big>(U[i], V[i - 1], V[i]);
}

// du = dv + 1 or du = dv, dv >= 1, V[dv] != 0, U != V: U <- the remainder of U
// by V times v^2 (or v), in U[0..dv-1]; returns its degree. No inversion.
inline int scaled_remainder(UINT64 *U, const UINT64 *V, int du, int dv, UINT64 p, const RECIP &R) {
    const UINT64 u = U[du], v = V[dv];
    UINT64 c, a, b;
    if (du == dv) {
        c = v, a = 0, b = u;
    } else {
        c = mulrec(v, v, R);
        a = mulrec(v, u, R);
        b = submod(mulrec(v, U[du - 1], R), mulrec(u, V[dv - 1], R), p);
    }
    const ScaledStep S(c, a, b, p, R);
    if (p > (1ULL << 62))
        scaled_step_range<true>(U, V, dv - 1, S);
    else
        scaled_step_range<false>(U, V, dv - 1, S);
    return strip_degree(U, dv - 1);
}

// c a residue, R = recip1(p): A[i] = c*A[i] mod p for i = 0..d; nothing for c = 1.
// The same residues as scaling with one hardware division per coefficient.
inline void scale_by(UINT64 c, UINT64 *A, int d, const RECIP &R) {
    if (c == 1) return;
    const unsigned s = (unsigned)R.shift;
    const UINT64 cs = c << s;
    for (int i = 0; i < d + 1; ++i) A[i] = mulrec_shifted(A[i], cs, R) >> s;
}

// A[d] invertible modulo the prime p, R = recip1(p): A = A / A[d], A[d] set to 1.
// Nothing for d < 0 or A[d] = 1.
inline void make_monic(UINT64 *A, int d, UINT64 p, const RECIP &R) {
    if (d < 0 || A[d] == 1) return;
    UINT64 u = modinv64s((long long)A[d], (long long)p);
    scale_by(u, A, d - 1, R);
    A[d] = 1;
}

}  // namespace sparsemod

#endif
