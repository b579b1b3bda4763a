// Modular powers: by hardware products, and by the RECIP record.
#include "modmul.h"

using namespace sparsemod;

namespace {

// c odd ? t : f, without a branch: the exponent bits are a coin toss.
inline UINT64 select_odd(UINT64 c, UINT64 t, UINT64 f) {
#if defined(__x86_64__)
    __asm__("test $1, %[c]\n\tcmovnz %[t], %[f]" : [f] "+r"(f) : [c] "r"(c), [t] "r"(t) : "cc");
    return f;
#else
    return (c & 1) ? t : f;
#endif
}

// a < p, n >= 2, R = recip1(p): a^n mod p by right-to-left binary powering
// with the product by the record, the square kept in shifted form. Only the
// squarings form the dependency chain; each product by r hangs off it.
UINT64 power_by_record(UINT64 a, UINT64 n, const RECIP &R) {
    const UINT64 s = R.shift;
    UINT64 xs = a << s;  // x = a^(2^i), shifted
    UINT64 r = (n & 1) ? a : 1;
    for (UINT64 e = n >> 1; e != 0; e >>= 1) {
        xs = mulrec_shifted(xs >> s, xs, R);
        r = select_odd(e, mulrec_shifted(r, xs, R) >> s, r);
    }
    return r;
}

// Signed Montgomery arithmetic modulo an odd m, 3 <= m < 2^63, with words in
// (-m, m) read as signed and minv = m^-1 mod 2^64. For |T| < m^2 the result
// of montgomery_reduce is T / 2^64 mod m, again in (-m, m): with
// k = T minv mod 2^64 read as signed, T - k m is a multiple of 2^64 (the low
// words agree, so the difference of the high words is exact), and
// |T - k m| < m^2 + 2^63 m < 2^64 m. Products of two such words need no
// correction, so one reduction costs three dependent multiplications.
inline long long montgomery_reduce(__int128 T, UINT64 m, UINT64 minv) {
    long long k = (long long)((UINT64)T * minv);
    long long km_high = (long long)(((__int128)k * (long long)m) >> 64);
    return (long long)(T >> 64) - km_high;
}

// a < m, n >= 2, R = recip1(m) with m odd, 3 <= m < 2^63: a^n mod m.
// The same right-to-left powering as power_by_record in Montgomery form
// (w stands for w 2^-64): the chain of squarings is the whole cost, and a
// Montgomery square has a shorter dependency chain than the 2-by-1 step.
// The residue a^n mod m is unique, so the result is the same word.
UINT64 power_montgomery(UINT64 a, UINT64 n, UINT64 m, const RECIP &R) {
    const UINT64 s = R.shift, minv = inverse_mod_2_64(m);
    // a 2^64 mod m and 2^64 mod m: the remainders of (a 2^s, 0) and (2^s, 0) by d.
    long long x = (long long)(rem_2by1(a << s, 0, R.dlo, R.inv) >> s);
    long long one = (long long)(rem_2by1(1ULL << s, 0, R.dlo, R.inv) >> s);
    long long r = (n & 1) ? x : one;
    for (UINT64 e = n >> 1; e != 0; e >>= 1) {
        x = montgomery_reduce((__int128)x * x, m, minv);
        long long rx = montgomery_reduce((__int128)r * x, m, minv);
        r = (long long)select_odd(e, (UINT64)rx, (UINT64)r);
    }
    long long y = montgomery_reduce((__int128)r, m, minv);
    return (UINT64)(y < 0 ? y + (long long)m : y);
}

}  // namespace

extern "C" {

UINT64 powmod64s(long long a, long long n, UINT64 p) {
    if (n == 0) return 1;
    UINT64 x = a < 0 ? (UINT64)a + p : (UINT64)a;
    if (n == 1) return x;
    if (n < 0) return 1;
    UINT64 r = 1;
    for (UINT64 e = (UINT64)n; e != 0; e >>= 1) {
        if (e & 1) r = mulmod_div(r, x, p);
        x = mulmod_div(x, x, p);
    }
    return r;
}

UINT64 powmodP64s(UINT64 a, long long n, UINT64 p, RECIP R) {
    (void)p;  // the modulus is read from R
    SPARSEMOD_ASSERT(p == record_modulus(R) && a < p);
    if (n == 0) return 1;
    if (n == 1) return a;
    if (n < 0) return (n & 1) ? a : 1;  // never powered: callers pass n >= 0
    const UINT64 s = R.shift, d = R.dlo, m = d >> s;
    if (s >= 1 && (m & 1) && m >= 3) return power_montgomery(a, (UINT64)n, m, R);
    return power_by_record(a, (UINT64)n, R);
}

}  // extern "C"
