// Internal: building blocks of the two- and four-word arithmetic and of the
// two-word modulus code. One definition each: the exact 256-bit product, the
// 3-by-2 division step, the cross-word shifts, and the internal reduction
// _rec32 (one 3-by-2 step with normalisation). The long division is in
// longdiv.h.
#ifndef SPARSEMOD_ARITH_WIDE_H
#define SPARSEMOD_ARITH_WIDE_H

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "modmul.h"

namespace sparsemod {

inline u128 make128(UINT64 hi, UINT64 lo) { return ((u128)hi << 64) | lo; }
inline u128 load128(const UINT64 *X) { return make128(X[1], X[0]); }
inline void store128(UINT64 *X, u128 x) {
    X[0] = lo64(x);
    X[1] = hi64(x);
}

// Word sum with carry: returns a + b + cin mod 2^64 and sets cout; cin, cout
// in {0, 1}. On x86-64 these map onto add-with-carry and subtract-with-borrow.
inline UINT64 add_carry(UINT64 a, UINT64 b, UINT64 cin, UINT64 &cout) {
#if defined(__x86_64__)
    unsigned long long s;
    cout = _addcarry_u64((unsigned char)cin, a, b, &s);
    return s;
#else
    u128 t = (u128)a + b + cin;
    cout = hi64(t);
    return lo64(t);
#endif
}

// Word difference with borrow: returns a - b - bin mod 2^64 and sets bout; bin, bout in {0, 1}.
inline UINT64 sub_borrow(UINT64 a, UINT64 b, UINT64 bin, UINT64 &bout) {
#if defined(__x86_64__)
    unsigned long long d;
    bout = _subborrow_u64((unsigned char)bin, a, b, &d);
    return d;
#else
    u128 t = (u128)a - b - bin;
    bout = hi64(t) & 1;
    return lo64(t);
#endif
}

// s in 0..63: the high word of (hi, lo) shifted left by s, that is
// (hi << s) | (lo >> (64 - s)), with no shift by 64 when s = 0.
inline UINT64 shl_across(UINT64 hi, UINT64 lo, UINT64 s) { return (hi << s) | ((lo >> 1) >> (63 - s)); }

// s in 0..63: the low word of (hi, lo) shifted right by s, that is
// (lo >> s) | (hi << (64 - s)), with no shift by 64 when s = 0.
inline UINT64 shr_across(UINT64 hi, UINT64 lo, UINT64 s) { return (lo >> s) | ((hi << 1) << (63 - s)); }

// A = (a1, a0), B = (b1, b0): P[0..3] = A*B exactly, schoolbook with four
// word products (a0*b0 low, a1*b1 high, both cross products added at word 1).
// Reads all of A and B before writing P.
inline void mul_2x2(UINT64 a0, UINT64 a1, UINT64 b0, UINT64 b1, UINT64 P[4]) {
    const u128 ll = (u128)a0 * b0, hh = (u128)a1 * b1;
    const u128 lh = (u128)a0 * b1, hl = (u128)a1 * b0;
    UINT64 c, p1, p2, p3;
    p1 = add_carry(hi64(ll), lo64(lh), 0, c);
    p2 = add_carry(lo64(hh), hi64(lh), c, c);
    p3 = hi64(hh) + c;  // no carry out: the product is below 2^256
    p1 = add_carry(p1, lo64(hl), 0, c);
    p2 = add_carry(p2, hi64(hl), c, c);
    p3 += c;
    P[0] = lo64(ll);
    P[1] = p1;
    P[2] = p2;
    P[3] = p3;
}

// The 3-by-2 step with a precomputed reciprocal. (u2, u1, u0) normalised with
// (u2, u1) < d = (d1, d0), bit 63 of d1 set, v the 3-by-2 reciprocal of d
// (exact or one less): returns the quotient word and sets (r1, r0) = the
// remainder. Word arithmetic with explicit carries keeps the remainder in
// registers all the way.
inline UINT64 divrem_3by2(UINT64 u2, UINT64 u1, UINT64 u0, UINT64 d1, UINT64 d0, UINT64 v, UINT64 &r1,
                          UINT64 &r0) {
    const u128 q = (u128)v * u2 + make128(u2, u1);
    UINT64 q1 = hi64(q);
    const UINT64 q0 = lo64(q);
    const u128 p = (u128)d0 * q1;
    // (t1, t0) = (u1 - q1*d1, u0) - d - d0*q1
    UINT64 c, t0, t1;
    const UINT64 x1 = u1 - q1 * d1;
    t0 = sub_borrow(u0, d0, 0, c);
    t1 = sub_borrow(x1, d1, c, c);
    t0 = sub_borrow(t0, lo64(p), 0, c);
    t1 = sub_borrow(t1, hi64(p), c, c);
    // High remainder word at least q0: the estimate q1 + 1 was one too large
    // and d is added back; otherwise the quotient is q1 + 1. The sum with d
    // is formed either way and selected.
    UINT64 a0, a1;
    a0 = add_carry(t0, d0, 0, c);
    a1 = add_carry(t1, d1, c, c);
    const bool back = t1 >= q0;
    q1 += back ? 0 : 1;
    t0 = back ? a0 : t0;
    t1 = back ? a1 : t1;
    if (__builtin_expect(make128(t1, t0) >= make128(d1, d0), 0)) {
        q1 += 1;
        t0 = sub_borrow(t0, d0, 0, c);
        t1 = sub_borrow(t1, d1, c, c);
    }
    r1 = t1;
    r0 = t0;
    return q1;
}

// One 3-by-2 step with normalisation. The three-word number (x2, x1, x0) has
// (x2, x1) < D; s, v, d0, d1 are the shift, inv, dlo, dhi words of
// recip2(D): *q = the quotient word, r[0..1] = the remainder (low word first).
inline void _rec32(UINT64 x0, UINT64 x1, UINT64 x2, UINT64 s, UINT64 v, UINT64 d0, UINT64 d1, UINT64 *q,
                   UINT64 *r) {
    UINT64 r1, r0;
    *q = divrem_3by2(shl_across(x2, x1, s), shl_across(x1, x0, s), x0 << s, d1, d0, v, r1, r0);
    r[0] = shr_across(r1, r0, s);
    r[1] = r1 >> s;
}

// The four-word X = (x3, x2, x1, x0) with (x3, x2) < D, R = recip2(D):
// returns X mod D and sets qhi, qlo to the two quotient words. X is shifted
// left by R.shift once, reduced by two 3-by-2 steps, and the remainder is
// shifted back once; shift 0 takes a branch of its own without shifts.
inline u128 divrem_4by2_rec(UINT64 x0, UINT64 x1, UINT64 x2, UINT64 x3, const RECIP &R, UINT64 &qhi,
                            UINT64 &qlo) {
    const UINT64 s = R.shift;
    UINT64 r1, r0;
    if (s == 0) {  // a modulus with its top bit set: nothing to shift
        qhi = divrem_3by2(x3, x2, x1, R.dhi, R.dlo, R.inv, r1, r0);
        qlo = divrem_3by2(r1, r0, x0, R.dhi, R.dlo, R.inv, r1, r0);
        return make128(r1, r0);
    }
    qhi = divrem_3by2((x3 << s) | (x2 >> (64 - s)), (x2 << s) | (x1 >> (64 - s)), (x1 << s) | (x0 >> (64 - s)),
                      R.dhi, R.dlo, R.inv, r1, r0);
    qlo = divrem_3by2(r1, r0, x0 << s, R.dhi, R.dlo, R.inv, r1, r0);
    return make128(r1 >> s, (r0 >> s) | (r1 << (64 - s)));
}

}  // namespace sparsemod

#endif
