// Internal: the product modulo p by a RECIP record, inlined into every loop
// that multiplies residues. One definition here; nothing else re-implements it.
#ifndef SPARSEMOD_ARITH_MODMUL_H
#define SPARSEMOD_ARITH_MODMUL_H

#include "sparsemod.h"
#include "arith/check.h"
#include "arith/fatal.h"

namespace sparsemod {

typedef unsigned __int128 u128;

inline UINT64 hi64(u128 x) { return (UINT64)(x >> 64); }
inline UINT64 lo64(u128 x) { return (UINT64)x; }

// The full product a b: returns the low word and stores the high word. On
// x86-64 one mulq on plain words, which keeps compilers from moving the
// 128-bit value through memory in the hot loops.
inline UINT64 mul_wide(UINT64 a, UINT64 b, UINT64 *high) {
#if defined(__x86_64__)
    UINT64 lo, hi;
    __asm__("mulq %[b]" : "=a"(lo), "=d"(hi) : "a"(a), [b] "rm"(b) : "cc");
    *high = hi;
    return lo;
#else
    u128 t = (u128)a * b;
    *high = hi64(t);
    return lo64(t);
#endif
}

// The first step of the 2-by-1 division: (q1, q0) = inv u1 + (u1 + 1, u0)
// modulo 2^128; returns q1 and stores q0. On x86-64 the two-word sum is an
// add/adc pair on plain words; compilers tend to pass a 128-bit sum through
// memory.
inline UINT64 quotient_estimate(UINT64 u1, UINT64 u0, UINT64 inv, UINT64 *q0_out) {
#if defined(__x86_64__)
    UINT64 q1, q0 = mul_wide(inv, u1, &q1);
    __asm__("add %[u0], %[q0]\n\t"
            "adc %[u1p], %[q1]"
            : [q0] "+&r"(q0), [q1] "+&r"(q1)
            : [u0] "r"(u0), [u1p] "r"(u1 + 1)
            : "cc");
    *q0_out = q0;
    return q1;
#else
    u128 q = (u128)inv * u1 + (((u128)(u1 + 1) << 64) | u0);
    *q0_out = lo64(q);
    return hi64(q);
#endif
}

// Remainder of the two-word number (u1, u0) by the normalised d, u1 < d,
// with the 2-by-1 step and the reciprocal inv = floor((2^128-1)/d) - 2^64.
// Both corrections are conditional selects; no quotient leaves the function.
// Whether the first one applies depends on the operands (for some moduli it
// is a coin toss), and compilers turn it into a branch unless told otherwise,
// so on x86-64 both selects are written as cmov.
inline UINT64 rem_2by1(UINT64 u1, UINT64 u0, UINT64 d, UINT64 inv) {
    UINT64 q0, q1 = quotient_estimate(u1, u0, inv, &q0);
    UINT64 r = u0 - q1 * d;
#if defined(__x86_64__)
    UINT64 rd = r + d, rm;
    __asm__("cmp %[q0], %[r]\n\t"     // r > q0: the estimate was one too large
            "cmova %[rd], %[r]\n\t"
            "mov %[r], %[rm]\n\t"
            "sub %[d], %[rm]\n\t"     // r >= d: one too small
            "cmovae %[rm], %[r]"
            : [r] "+&r"(r), [rm] "=&r"(rm)
            : [q0] "r"(q0), [rd] "r"(rd), [d] "r"(d)
            : "cc");
#else
    r = (r > q0) ? r + d : r;
    r = (r >= d) ? r - d : r;
#endif
    return r;
}

// Quotient and remainder of (u1, u0) by the normalised d, u1 < d; the same
// step with the quotient corrected alongside, branch-free on x86-64.
inline UINT64 divrem_2by1(UINT64 u1, UINT64 u0, UINT64 d, UINT64 inv, UINT64 *rem) {
    UINT64 q0, q1 = quotient_estimate(u1, u0, inv, &q0);
    UINT64 r = u0 - q1 * d;
#if defined(__x86_64__)
    UINT64 rd = r + d, rm;
    __asm__("cmp %[r], %[q0]\n\t"     // carry: q0 < r
            "cmovb %[rd], %[r]\n\t"
            "sbb $0, %[q1]\n\t"       // q1 -= carry
            "mov %[r], %[rm]\n\t"
            "sub %[d], %[rm]\n\t"     // no carry: r >= d
            "cmovae %[rm], %[r]\n\t"
            "sbb $-1, %[q1]"            // q1 += 1 - carry
            : [r] "+&r"(r), [q1] "+&r"(q1), [rm] "=&r"(rm)
            : [q0] "r"(q0), [rd] "r"(rd), [d] "r"(d)
            : "cc");
#else
    if (r > q0) { q1 -= 1; r += d; }
    if (r >= d) { q1 += 1; r -= d; }
#endif
    *rem = r;
    return q1;
}

// The modulus a one-word record was built for (for the checks of
// SPARSEMOD_ASSERT; the loops use the record's own words).
inline UINT64 record_modulus(const RECIP &R) { return R.dlo >> R.shift; }

// Whether p is a modulus of the one-word operations: 2 <= p < 2^63.
inline bool modulus_in_range(UINT64 p) { return p >= 2 && p < (1ULL << 63); }

// floor(w * 2^64 / p) for a residue w, by the record (no division): the
// quotient of (w << s) * 2^64 by d = p << s.
inline UINT64 shoup_quotient(UINT64 w, const RECIP &R) {
    UINT64 r;
    return divrem_2by1(w << R.shift, 0, R.dlo, R.inv, &r);
}

// a any word, bs = b << R.shift with b < p: (a*b mod p) << R.shift.
// Loops that keep one factor fixed shift it once and call this.
inline UINT64 mulrec_shifted(UINT64 a, UINT64 bs, const RECIP &R) {
    UINT64 u1, u0 = mul_wide(a, bs, &u1);
    return rem_2by1(u1, u0, R.dlo, R.inv);
}

// a any word, b < p, R = recip1(p): (a*b) mod p, no division.
inline UINT64 mulrec(UINT64 a, UINT64 b, const RECIP &R) {
    return mulrec_shifted(a, b << R.shift, R) >> R.shift;
}

// Branch-free sums of residues, p < 2^63.
inline UINT64 addmod(UINT64 a, UINT64 b, UINT64 p) {
    UINT64 t = a - p + b;
    return t + (p & (UINT64)((long long)t >> 63));
}
inline UINT64 submod(UINT64 a, UINT64 b, UINT64 p) {
    UINT64 t = a - b;
    return t + (p & (UINT64)((long long)t >> 63));
}
inline UINT64 negmod(UINT64 a, UINT64 p) { return a == 0 ? 0 : p - a; }

// (x0*y0 + x1*y1 + x2*y2) mod p for residues y and shifted residues xs = x << s,
// R = recip1(p), d = p << s < 2^64: no hardware division. Each product is
// below p*d, so the 128-bit-plus-carry value V = x0s*y0 + x1s*y1 + x2s*y2 is
// below 3pd < 2d*2^64 (3p < 2^65), but V itself can reach 2^128 when p >
// 2^64/sqrt(6) (shift 1, d = 2p); the first two are summed in 128 bits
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

// One 128-by-64-bit hardware division of (hi, lo) by d, hi < d: returns the
// quotient and stores the remainder. Faults when the quotient does not fit.
inline UINT64 divrem_hw(UINT64 hi, UINT64 lo, UINT64 d, UINT64 *rem) {
#if defined(__x86_64__)
    UINT64 q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    *rem = r;
    return q;
#else
    u128 u = ((u128)hi << 64) | lo;
    *rem = (UINT64)(u % d);
    return (UINT64)(u / d);
#endif
}

// (hi, lo) mod p by one hardware division; hi < p.
inline UINT64 rem_div(UINT64 hi, UINT64 lo, UINT64 p) {
    UINT64 r;
    divrem_hw(hi, lo, p, &r);
    return r;
}

// (a*b) mod p by one hardware division; the high word of a*b must be below p.
inline UINT64 mulmod_div(UINT64 a, UINT64 b, UINT64 p) {
    u128 u = (u128)a * b;
    return rem_div(hi64(u), lo64(u), p);
}

// m odd: m^-1 mod 2^64, for Montgomery steps (powers, binary inversion).
// x = (3m) XOR 2 is right in its low 5 bits, so y = 1 - m x = 0 mod 2^5;
// x (1 + y) leaves 1 - y^2 in place of y, doubling the bits, and the chain
// of squares y^2 runs beside the updates of x.
inline UINT64 inverse_mod_2_64(UINT64 m) {
    UINT64 x = (3 * m) ^ 2, y = 1 - m * x;  // 5 bits
    x *= 1 + y;                             // 10
    y *= y;
    x *= 1 + y;                             // 20
    y *= y;
    x *= 1 + y;                             // 40
    y *= y;
    x *= 1 + y;                             // 80 >= 64
    return x;
}

}  // namespace sparsemod

#endif
