// Internal: products modulo p in the four 64-bit lanes of an AVX2 register,
// for kernels chosen at run time on processors that have AVX2 but not
// AVX-512. Every lane gives exactly the residue mulrec gives. AVX2
// multiplies only 32 by 32 bits, so each form trades range for products
// (per lane):
//   - MulFma4, p < 2^50: the product in double precision, its rounding
//     error recovered exactly by a fused multiply-add, the quotient from
//     the product by 1/p (four floating-point multiplications, no integer
//     product at all);
//   - Barrett4<true>, p < 2^61, and Barrett4<false>, p < 2^62: the quotient
//     from the top bits of the product times floor(2^(k+63)/p), short by at
//     most 4 or 2, and a few subtractions of multiples of p (ten or eleven
//     32-by-32-bit products);
//   - Recip4, any p < 2^63: the 2-by-1 step of mulrec_shifted word for word
//     (eleven products, and more work on the carries);
//   - Mont4, odd p < 2^63: Montgomery's product, v z 2^-64 mod p (eleven
//     products, few carries), for loops that undo the factor once.
// Each has mul(v, z) on four pairs of residues.
#ifndef SPARSEMOD_ARITH_MODMUL_X4_H
#define SPARSEMOD_ARITH_MODMUL_X4_H

#include "arith/modmul_x8.h"

#ifdef SPARSEMOD_HAVE_X8

namespace sparsemod {

// Whether this processor (and its operating system) runs the four-lane
// integer kernels.
inline bool has_x4() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Whether it runs the kernels built on the lane products below (AVX2 with
// FMA; every processor with AVX2 known to the author has both).
inline bool has_x4_fma() { return has_x4() && __builtin_cpu_supports("fma"); }

// x where the sign bit of x - c is set, else x - c: for x in [0, 2c) with
// c <= 2^63, x - c lies in [-c, c) as a signed word, negative exactly when
// x < c.
__attribute__((target("avx2"))) inline __m256i drop_signed(__m256i x, __m256i c) {
    const __m256i r = _mm256_sub_epi64(x, c);
    return _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(r), _mm256_castsi256_pd(x),
                                                 _mm256_castsi256_pd(r)));
}

// The full products a b of four pairs of words, b given also as its high
// halves bh = b >> 32 (a loop-invariant factor splits once). As in
// mul_full_x8, no sum wraps.
__attribute__((target("avx2"))) inline void mul_full_x4(__m256i a, __m256i b, __m256i bh, __m256i *hi,
                                                        __m256i *lo) {
    const __m256i low32 = _mm256_set1_epi64x(0xffffffffLL);
    const __m256i ah = _mm256_srli_epi64(a, 32);
    const __m256i ll = _mm256_mul_epu32(a, b), lh = _mm256_mul_epu32(a, bh);
    const __m256i hl = _mm256_mul_epu32(ah, b), hh = _mm256_mul_epu32(ah, bh);
    const __m256i t = _mm256_add_epi64(lh, _mm256_srli_epi64(ll, 32));
    const __m256i u = _mm256_add_epi64(hl, _mm256_and_si256(t, low32));
    *lo = _mm256_or_si256(_mm256_slli_epi64(u, 32), _mm256_and_si256(ll, low32));
    *hi = _mm256_add_epi64(_mm256_add_epi64(hh, _mm256_srli_epi64(t, 32)), _mm256_srli_epi64(u, 32));
}

// a > b as unsigned words, given a and b with their top bits flipped.
__attribute__((target("avx2"))) inline __m256i above_flipped(__m256i af, __m256i bf) {
    return _mm256_cmpgt_epi64(af, bf);
}

// The low word of q p, p given in 32-bit halves p0 and p1.
__attribute__((target("avx2"))) inline __m256i mullo_x4(__m256i q, __m256i p0, __m256i p1) {
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(q, 32), p0), _mm256_mul_epu32(q, p1));
    return _mm256_add_epi64(_mm256_mul_epu32(q, p0), _mm256_slli_epi64(cross, 32));
}

// Four words of one value, and its 32-bit halves.
__attribute__((target("avx2"))) inline __m256i lanes_of(UINT64 w) { return _mm256_set1_epi64x((long long)w); }
__attribute__((target("avx2"))) inline __m256i low_halves_of(UINT64 w) { return lanes_of(w & 0xffffffffu); }
__attribute__((target("avx2"))) inline __m256i high_halves_of(UINT64 w) { return lanes_of(w >> 32); }

// (v z) mod p for any p < 2^63 (R = recip1(p), z < p, v any word):
// rem_2by1 on (u1, u0) = v (z << s); (q1, q0) = inv u1 + (u1 + 1, u0) mod
// 2^128, with the carry out of q0 found by an unsigned comparison; r = u0 -
// q1 d mod 2^64, plus d when r > q0. Then, with d = p << s, r >> s < 2p is at
// or above p exactly when r >= d: the last correction drops p from r >> s by
// its sign (p < 2^63).
struct Recip4 {
    __m128i s;
    __m256i inv, invh, d, d0, d1, p, top;
    __attribute__((target("avx2"))) explicit Recip4(const RECIP &R) {
        s = _mm_cvtsi64_si128((long long)R.shift);
        inv = lanes_of(R.inv), invh = high_halves_of(R.inv);
        d = lanes_of(R.dlo), d0 = low_halves_of(R.dlo), d1 = high_halves_of(R.dlo);
        p = lanes_of(R.dlo >> R.shift);
        top = lanes_of(1ULL << 63);
    }
    __attribute__((target("avx2"))) inline __m256i mul(__m256i v, __m256i z) const {
        __m256i u1, u0, h, l;
        const __m256i zs = _mm256_sll_epi64(z, s);
        mul_full_x4(v, zs, _mm256_srli_epi64(zs, 32), &u1, &u0);
        mul_full_x4(u1, inv, invh, &h, &l);
        const __m256i q0 = _mm256_add_epi64(l, u0), q0f = _mm256_xor_si256(q0, top);
        const __m256i carry = above_flipped(_mm256_xor_si256(l, top), q0f);  // -1 where q0 wrapped
        const __m256i q1 = _mm256_sub_epi64(_mm256_add_epi64(_mm256_add_epi64(h, u1), lanes_of(1)), carry);
        __m256i r = _mm256_sub_epi64(u0, mullo_x4(q1, d0, d1));
        r = _mm256_add_epi64(r, _mm256_and_si256(above_flipped(_mm256_xor_si256(r, top), q0f), d));
        return drop_signed(_mm256_srl_epi64(r, s), p);
    }
};

// (v z) mod p for residues v, z, p of k bits, p < 2^61 (Short) or p < 2^62.
// With u = v z < 2^(2k): x = floor(u / 2^(k-1)) < 2^(k+1) and m =
// floor(2^(k+63)/p) in [2^63, 2^64), read off the record as 2^63 + inv/2
// (floor(2^128/d) = 2^64 + inv, d = p 2^(64-k)), q = floor(x m / 2^64) is
// at most floor(u/p) and more than u/p - 3/2 (x and m short by less than 1
// each, x < 2^63, m < 2^64), so short by at most 2; the high word of x m
// short by up to 2 more in the Short form (the three upper partial products
// only, as mulhi_short). So r = u - q p is exact modulo 2^64 in [0, 3p) or [0, 5p), and
// dropping 2p (and 4p first) and p by sign gives the residue (4p <= 2^63
// and 2p <= 2^63 there).
template <bool Short>
struct Barrett4 {
    __m128i up, down;
    __m256i m, m0, m1, p0, p1, p, p2, p4;
    __attribute__((target("avx2"))) explicit Barrett4(const RECIP &R) {
        const UINT64 mw = (1ULL << 63) | (R.inv >> 1), pw = R.dlo >> R.shift;
        up = _mm_cvtsi64_si128((long long)R.shift + 1), down = _mm_cvtsi64_si128(63 - (long long)R.shift);
        m = lanes_of(mw), m0 = low_halves_of(mw), m1 = high_halves_of(mw);
        p0 = low_halves_of(pw), p1 = high_halves_of(pw);
        p = lanes_of(pw), p2 = lanes_of(2 * pw), p4 = lanes_of(4 * pw);
    }
    __attribute__((target("avx2"))) inline __m256i mul(__m256i v, __m256i z) const {
        __m256i u1, u0, q;
        mul_full_x4(v, z, _mm256_srli_epi64(z, 32), &u1, &u0);
        const __m256i x = _mm256_or_si256(_mm256_sll_epi64(u1, up), _mm256_srl_epi64(u0, down));
        if (Short) {
            const __m256i x1 = _mm256_srli_epi64(x, 32);
            q = _mm256_add_epi64(_mm256_mul_epu32(x1, m1),
                                 _mm256_add_epi64(_mm256_srli_epi64(_mm256_mul_epu32(x1, m0), 32),
                                                  _mm256_srli_epi64(_mm256_mul_epu32(x, m1), 32)));
        } else {
            __m256i l;
            mul_full_x4(x, m, m1, &q, &l);
        }
        __m256i r = _mm256_sub_epi64(u0, mullo_x4(q, p0, p1));
        if (Short) r = drop_signed(r, p4);
        return drop_signed(drop_signed(r, p2), p);
    }
};

// (v z) mod p for residues v, z and p < 2^50, in double precision. A word
// w < 2^52 becomes a double as the bits of 2^52 + w less 2^52, and back the
// other way. h = fl(v z), l = v z - h exactly (fma); q = the nearest integer
// to fl(h fl(1/p)), which is within 3 2^-53 v z / p < 3/8 of v z / p, so
// |v z - q p| < p; h - q p (exact in one fma: below 2^51 in magnitude) plus
// l is that integer, and p is added where it is negative.
struct MulFma4 {
    __m256d p, pinv, magic;
    __attribute__((target("avx2,fma"))) explicit MulFma4(const RECIP &R) {
        const UINT64 pw = R.dlo >> R.shift;
        p = _mm256_set1_pd((double)pw);
        pinv = _mm256_set1_pd(1.0 / (double)pw);
        magic = _mm256_set1_pd(4503599627370496.0);  // 2^52
    }
    __attribute__((target("avx2,fma"))) inline __m256d to_double(__m256i w) const {
        return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(w, _mm256_castpd_si256(magic))), magic);
    }
    __attribute__((target("avx2,fma"))) inline __m256i to_word(__m256d x) const {
        return _mm256_xor_si256(_mm256_castpd_si256(_mm256_add_pd(x, magic)), _mm256_castpd_si256(magic));
    }
    // x y - q p in (-p, p), congruent to x y, for integers x, y given as
    // doubles with |x y| < p^2 (of either sign: the bound above holds for
    // |x y|).
    __attribute__((target("avx2,fma"))) inline __m256d mul_signed(__m256d x, __m256d y) const {
        const __m256d h = _mm256_mul_pd(x, y), l = _mm256_fmsub_pd(x, y, h);
        const __m256d q = _mm256_round_pd(_mm256_mul_pd(h, pinv), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        return _mm256_add_pd(_mm256_fnmadd_pd(q, p, h), l);
    }
    // r + p where r < 0: the residue of r in (-p, p).
    __attribute__((target("avx2,fma"))) inline __m256d lift(__m256d r) const {
        return _mm256_add_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), p));
    }
    __attribute__((target("avx2,fma"))) inline __m256i mul(__m256i v, __m256i z) const {
        return to_word(lift(mul_signed(to_double(v), to_double(z))));
    }
};

// The Montgomery product a b 2^-64 mod p for odd p < 2^63 and a b < p 2^64
// (so one factor below p and the other any word below 2^64, e.g. a residue
// times a word below 2^62): with (h, l) = a b and m = l p^-1 mod 2^64, the
// low word of m p is l, so (a b - m p) / 2^64 = h - hi(m p) exactly, in (-p,
// p) as h < p and hi(m p) < p; p is added where it is negative. Eleven
// 32-by-32-bit products as Recip4, and fewer carries. A caller that takes g
// such products in a chain multiplies its result, or a sum of such results,
// by 2^(64 g) mod p once (montgomery_factor).
struct Mont4 {
    __m256i pinv0, pinv1, p, ph;
    __attribute__((target("avx2"))) explicit Mont4(const RECIP &R) {
        const UINT64 pw = R.dlo >> R.shift;
        UINT64 x = pw;                            // p^-1 mod 2^3 (p odd: p p = 1 mod 8)
        for (int k = 0; k < 5; ++k) x *= 2 - pw * x;  // Newton: 3, 6, 12, 24, 48, 96 bits
        pinv0 = low_halves_of(x), pinv1 = high_halves_of(x);
        p = lanes_of(pw), ph = high_halves_of(pw);
    }
    __attribute__((target("avx2"))) inline __m256i mul(__m256i a, __m256i b) const {
        __m256i h, l, mh, ml;
        mul_full_x4(a, b, _mm256_srli_epi64(b, 32), &h, &l);
        const __m256i m = mullo_x4(l, pinv0, pinv1);
        mul_full_x4(m, p, ph, &mh, &ml);
        const __m256i r = _mm256_sub_epi64(h, mh);
        return _mm256_add_epi64(r, _mm256_and_si256(_mm256_cmpgt_epi64(mh, h), p));
    }
};

// 2^(64 g) mod p (R = recip1(p)), g >= 0: the factor that undoes g chained
// Montgomery products.
inline UINT64 montgomery_factor(int g, const RECIP &R) {
    // (2^64 mod p) 2^s = 2^s 2^64 mod d, d = p 2^s, 2^s < d.
    const UINT64 two64 = rem_2by1(1ULL << R.shift, 0, R.dlo, R.inv) >> R.shift;
    UINT64 f = 1;
    for (int k = 0; k < g; ++k) f = mulrec(f, two64, R);
    return f;
}

// The lane product for p: the cheapest whose range covers it.
enum class Lanes4 { fma, barrett_short, barrett, recip };
inline Lanes4 lanes4_for(UINT64 p) {
    if (p < (1ULL << 50)) return Lanes4::fma;
    if (p < (1ULL << 61)) return Lanes4::barrett_short;
    if (p < (1ULL << 62)) return Lanes4::barrett;
    return Lanes4::recip;
}

// fn(L) with the lane product L of kind `which` for R's modulus.
template <class Fn>
decltype(auto) with_lanes4(Lanes4 which, const RECIP &R, Fn &&fn) {
    switch (which) {
    case Lanes4::fma: return fn(MulFma4(R));
    case Lanes4::barrett_short: return fn(Barrett4<true>(R));
    case Lanes4::barrett: return fn(Barrett4<false>(R));
    default: return fn(Recip4(R));
    }
}

}  // namespace sparsemod

#endif  // SPARSEMOD_HAVE_X8

#endif
