// Long division of a four-word number by a non-zero two-word number:
// schoolbook division on 32-bit digits (Knuth's Algorithm D, base 2^32),
// which needs no precomputed record and only 64-by-64-bit divisions, one per
// quotient digit.
//
// The divisor has n = 1 … 4 digits; the code is instantiated for each n, so
// the loops over divisor digits disappear. The n + 1 digits of the running
// remainder window are kept packed in one or two registers, and the
// multiply-and-subtract of qhat times the divisor, the sign test and the
// add-back run on these packed words. That is the digit-by-digit
// computation with the borrows and carries taken by the machine words: the
// same quotient digits and remainder, far fewer instructions. All storage is
// fixed-size and local.
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>

#include "wide.h"

namespace sparsemod {

namespace {

constexpr UINT64 digit_base = (UINT64)1 << 32;
constexpr UINT64 digit_mask = digit_base - 1;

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

// Divisor of one digit v0 (not normalised): short division of the m digits
// u[0..m-1]. Returns the remainder; Q receives the quotient digits, the
// highest first, keeping the low 128 bits.
inline UINT64 short_division(const uint32_t *u, int m, UINT64 v0, u128 &Q) {
    UINT64 k = 0;
    u128 q = 0;
    for (int j = m - 1; j >= 0; --j) {
        UINT64 t = (k << 32) | u[j];
        UINT64 qj = t / v0;
        k = t - qj * v0;
        q = (q << 32) | qj;
    }
    Q = q;
    return k;
}

// Normalised divisor V of N = 2 … 4 digits (top bit of digit N-1 set) and the
// shifted dividend un[0..m] (m + 1 digits, m >= N, un[m] < the top digit of
// V). Returns the normalised remainder; Q receives the quotient digits
// q[m-N] … q[0], keeping the low 128 bits.
template <int N>
inline u128 knuth_division(const uint32_t *un, int m, u128 V, u128 &Q) {
    const UINT64 vtop = (UINT64)(V >> (32 * (N - 1)));
    const UINT64 vnext = (UINT64)(V >> (32 * (N - 2))) & digit_mask;
    // r: the top N digits of the current window; below it comes un[j].
    u128 r = 0;
    for (int i = N - 1; i >= 0; --i) r = (r << 32) | un[m - N + 1 + i];
    u128 q = 0;
    for (int j = m - N; j >= 0; --j) {
        const UINT64 low = un[j];
        // Window digits j+N, j+N-1 (t) and j+N-2 (next).
        const UINT64 t = (UINT64)(r >> (32 * (N - 2)));
        UINT64 next = low;
        if constexpr (N > 2) next = (UINT64)(r >> (32 * (N - 3))) & digit_mask;
        // Estimate from the top two digits and correct it with the third
        // (at most twice; the test never passes once qhat is exact).
        UINT64 qhat = t / vtop;
        UINT64 rhat = t - qhat * vtop;
        UINT64 c = (qhat >= digit_base) | ((u128)qhat * vnext > (((u128)rhat << 32) | next));
        qhat -= c;
        rhat += vtop & (0 - c);
        c &= (rhat < digit_base) & ((qhat >= digit_base) | ((u128)qhat * vnext > (((u128)rhat << 32) | next)));
        qhat -= c;
        // Window minus qhat*V; when negative, qhat was one too large: add V back.
        bool negative;
        if constexpr (N <= 3) {
            const u128 w = (r << 32) | low, p = (u128)qhat * V;
            negative = w < p;
            r = w - p;
        } else {
            const UINT64 w_hi = hi64(r) >> 32;
            const u128 w_lo = (r << 32) | low;
            const u128 p_lo = (u128)qhat * lo64(V);
            const u128 p_hi = (u128)qhat * hi64(V) + hi64(p_lo);
            const u128 p = make128(lo64(p_hi), lo64(p_lo));
            negative = w_hi < hi64(p_hi) + (UINT64)(w_lo < p);
            r = w_lo - p;
        }
        if (__builtin_expect(negative, 0)) {
            qhat -= 1;
            r += V;
        }
        q = (q << 32) | qhat;
    }
    Q = q;
    return r;
}

// Number of significant 32-bit digits of the two-word (hi, lo).
inline int digit_count(UINT64 hi, UINT64 lo) {
    if (hi) return (hi >> 32) ? 4 : 3;
    if (lo) return (lo >> 32) ? 2 : 1;
    return 0;
}

}  // namespace

void _div42(const UINT64 *U, const UINT64 *D, UINT64 *Q, UINT64 *R) {
    const UINT64 u0 = U[0], u1 = U[1], u2 = U[2], u3 = U[3];
    const UINT64 d0 = D[0], d1 = D[1];
    u128 q, r;
    if ((u3 | u2) == 0 && make128(u1, u0) < make128(d1, d0)) {
        // Already reduced: no division at all.
        q = 0;
        r = make128(u1, u0);
    } else {
        const int n = digit_count(d1, d0);
        if (n == 0) zero_divisor_fault();
        const int m = (u3 | u2) ? 4 + digit_count(u3, u2) : digit_count(u1, u0);
        uint32_t un[10];
        if (n == 1) {
            const UINT64 w[4] = {u0, u1, u2, u3};
            for (int i = 0; i < 4; ++i) un[2 * i] = (uint32_t)w[i], un[2 * i + 1] = (uint32_t)(w[i] >> 32);
            r = short_division(un, m, d0, q);
        } else {
            // Normalise: shift both so that the top divisor digit has its top bit set.
            const UINT64 s = (UINT64)__builtin_clzll(n > 2 ? d1 : d0) & 31;
            const u128 V = make128(d1, d0) << s;
            const UINT64 w[5] = {u0 << s, shl_across(u1, u0, s), shl_across(u2, u1, s), shl_across(u3, u2, s),
                                 (u3 >> 1) >> (63 - s)};
            for (int i = 0; i < 5; ++i) un[2 * i] = (uint32_t)w[i], un[2 * i + 1] = (uint32_t)(w[i] >> 32);
            switch (n) {
                case 2: r = knuth_division<2>(un, m, V, q); break;
                case 3: r = knuth_division<3>(un, m, V, q); break;
                default: r = knuth_division<4>(un, m, V, q); break;
            }
            r >>= s;
        }
    }
    store128(Q, q);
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
