// Long division of a four-word number by a non-zero two-word number, with no
// precomputed record: Knuth's Algorithm D.
//
// The digits are 64-bit words and each quotient digit is estimated by one
// 128-by-64-bit hardware division of the top two window words by the top
// divisor word (the normalisation keeps the quotient within a word), then
// corrected with the second divisor word. On 32-bit digits the same division
// takes up to seven digit steps; on words it takes two (three when the
// quotient exceeds two words), each with the same kind of estimate,
// correction and multiply-and-subtract. Quotient and remainder are exact
// either way, so the results are the same; this is several times faster.
// All storage is a handful of local words.
#include <signal.h>
#include <stdlib.h>

#include "wide.h"

namespace sparsemod {

namespace {

// Stops the process with the arithmetic fault of a hardware division by zero.
[[noreturn]] void zero_divisor_fault() {
#if defined(__x86_64__)
    UINT64 q = 0, r = 0;
    __asm__ volatile("divq %2" : "+a"(q), "+d"(r) : "r"((UINT64)0));
#else
    raise(SIGFPE);
#endif
    abort();  // not reached
}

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
    const UINT64 rhat2 = rhat + (d1 & (0 - c));
    rhat_wide |= (UINT64)(rhat2 < rhat);
    c &= (rhat_wide ^ 1) & (UINT64)(p > make128(rhat2, w0));
    qhat -= c;
    // qhat is now exact; the remainder is below d, so two words of the
    // multiply-and-subtract suffice (the top word cancels).
    r = make128(w1, w0) - (u128)qhat * d0 - make128(qhat * d1, 0);
    return qhat;
}

}  // namespace

void _div42(const UINT64 *U, const UINT64 *D, UINT64 *Q, UINT64 *R) {
    const UINT64 u0 = U[0], u1 = U[1], u2 = U[2], u3 = U[3];
    const UINT64 d0 = D[0], d1 = D[1];
    UINT64 q0, q1;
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
    Q[0] = q0;
    Q[1] = q1;
    store128(R, r);
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

// D != 0: X[0..1] = floor(X / D) (low two words), X[2..3] = X mod D.
void div256(UINT64 *X, const UINT64 *D) { _div42(X, D, X, X + 2); }

// d != 0: Q = floor(X / d) (low two words), R = X mod d; X is not changed.
void div256i(const UINT64 *X, UINT128 d, UINT64 *Q, UINT64 *R) {
    const UINT64 D[2] = {lo64(d), hi64(d)};
    _div42(X, D, Q, R);
}

}  // extern "C"
