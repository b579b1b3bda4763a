// Internal: long division of a four-word number by a non-zero two-word
// number with no precomputed record: Knuth's Algorithm D.
//
// The digits are 64-bit words and each quotient digit is estimated by one
// 128-by-64-bit hardware division of the top two window words by the top
// divisor word (the normalisation keeps the quotient within a word), then
// corrected with the second divisor word. On 32-bit digits the same division
// takes up to seven digit steps; on words it takes two (three when the
// quotient exceeds two words), each with the same kind of estimate,
// correction and multiply-and-subtract. Quotient and remainder are exact
// either way, so the results are the same, several times faster. All
// storage is a handful of local words, kept in registers: the division is
// inline so that a product feeding it never passes through memory.
#ifndef SPARSEMOD_ARITH_LONGDIV_H
#define SPARSEMOD_ARITH_LONGDIV_H

#include "wide.h"

namespace sparsemod {

// Stops the process with the arithmetic fault of a hardware division by zero.
[[noreturn]] void zero_divisor_fault();

// One step of Algorithm D with 64-bit digits and a two-word divisor. The
// window (w2, w1, w0) has (w2, w1) < d = (d1, d0) and bit 63 of d1 set:
// returns floor(window / d) and sets r = window mod d.
inline UINT64 divrem_step(UINT64 w2, UINT64 w1, UINT64 w0, UINT64 d1, UINT64 d0, u128 &r) {
    // Estimate from the top two window words; w2 <= d1 here.
    UINT64 qhat, rhat, rhat_wide;  // rhat_wide: rhat has passed 2^64
    if (__builtin_expect(w2 < d1, 1)) {
        qhat = divrem_hw(w2, w1, d1, &rhat);
        rhat_wide = 0;
    } else {
        qhat = ~(UINT64)0;  // w2 = d1: the largest digit, rhat = w1 + d1
        rhat = w1 + d1;
        rhat_wide = rhat < d1;
    }
    // Correct with the second divisor word while qhat*d0 > rhat*2^64 + w0,
    // stopping once rhat passes 2^64: at most twice, done as selects.
    u128 p = (u128)qhat * d0;
    UINT64 c = (rhat_wide ^ 1) & (UINT64)(p > make128(rhat, w0));
    qhat -= c;
    p -= d0 & (0 - c);
    rhat += d1 & (0 - c);
    rhat_wide |= (UINT64)(rhat < (d1 & (0 - c)));
    c &= (rhat_wide ^ 1) & (UINT64)(p > make128(rhat, w0));
    qhat -= c;
    p -= d0 & (0 - c);
    rhat += d1 & (0 - c);
    // qhat is now exact and rhat = (w2, w1) - qhat*d1: the remainder
    // (rhat, w0) - qhat*d0 is below d, so two words of it suffice.
    r = make128(rhat, w0) - p;
    return qhat;
}

// U = (u3, u2, u1, u0), D = (d1, d0) != 0 (a zero divisor stops the process
// with an arithmetic fault): returns U mod D and sets q1, q0 to the low two
// words of floor(U / D). For U < D*2^128 that is the whole quotient; for
// larger U the remainder is still exact.
inline u128 divrem_4by2_long(UINT64 u0, UINT64 u1, UINT64 u2, UINT64 u3, UINT64 d0, UINT64 d1, UINT64 &q1,
                             UINT64 &q0) {
    u128 r;
    if ((u3 | u2) == 0 && make128(u1, u0) < make128(d1, d0)) {
        // Already reduced: no division at all.
        q0 = q1 = 0;
        r = make128(u1, u0);
    } else if (d1 == 0) {
        // One-word divisor: short division, one hardware division per word
        // from the highest word that reaches the divisor (k < d0 throughout).
        if (d0 == 0) zero_divisor_fault();
        const UINT64 w[4] = {u0, u1, u2, u3};
        UINT64 q[4] = {0, 0, 0, 0}, k = 0;
        int i = 3;
        while (i > 0 && w[i] == 0) --i;
        if (w[i] < d0) k = w[i--];
        for (; i >= 0; --i) q[i] = divrem_hw(k, w[i], d0, &k);
        q0 = q[0];
        q1 = q[1];
        r = k;
    } else {
        // Normalise: shift divisor and dividend left until bit 63 of the top
        // divisor word is set; the dividend gains a fifth word.
        const UINT64 s = (UINT64)__builtin_clzll(d1);
        const UINT64 dn1 = shl_across(d1, d0, s), dn0 = d0 << s;
        const UINT64 un4 = (u3 >> 1) >> (63 - s), un3 = shl_across(u3, u2, s), un2 = shl_across(u2, u1, s),
                     un1 = shl_across(u1, u0, s), un0 = u0 << s;
        // Quotient word 2: zero unless U >= D*2^128 (then it is dropped).
        u128 t = make128(un3, un2);
        if (__builtin_expect(un4 != 0 || t >= make128(dn1, dn0), 0)) (void)divrem_step(un4, un3, un2, dn1, dn0, t);
        q1 = divrem_step(hi64(t), lo64(t), un1, dn1, dn0, t);
        q0 = divrem_step(hi64(t), lo64(t), un0, dn1, dn0, t);
        r = make128(hi64(t) >> s, shr_across(hi64(t), lo64(t), s));
    }
    return r;
}

// Long division of the four-word U by the two-word D, D != 0:
// Q[0..1] = the low two words of floor(U / D), R[0..1] = U mod D. U, D are
// read completely before Q and R are written, so the outputs may overlap
// the inputs.
void _div42(const UINT64 *U, const UINT64 *D, UINT64 *Q, UINT64 *R);

}  // namespace sparsemod

#endif
