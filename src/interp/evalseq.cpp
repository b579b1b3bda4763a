// Monomial evaluation sequences: exponents to powers of a point, sums of
// running values by degree groups, and powers from a table of the first 64.
#include "arith/modmul.h"
#include "poly/dense.h"

using namespace sparsemod;

namespace {

// (hi 2^64 + lo) mod p for any two words, R = recip1(p): hi reduced by one
// record product (hi times 1), then one 2-by-1 step on the shifted pair.
// p < 2^63, so the shift s is at least 1 and (h << s) | (lo >> (64 - s)),
// h < p, stays below the normalised modulus.
inline UINT64 reduce_two_words(UINT64 hi, UINT64 lo, const RECIP &R) {
    const unsigned s = (unsigned)R.shift;
    const UINT64 h = mulrec(hi, 1, R);
    return rem_2by1((h << s) | (lo >> (64 - s)), lo << s, R.dlo, R.inv) >> s;
}

// The sum of v[0 .. n-1], residues modulo p < 2^63: two of them add without
// a carry, so each add/adc into a total takes a pair, and two totals take
// turns (four values per step of the one-cycle add/adc dependency instead of
// one).
inline u128 group_sum(const UINT64 *v, long long n) {
    u128 s0 = 0, s1 = 0;
    long long i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += v[i] + v[i + 1];
        s1 += v[i + 2] + v[i + 3];
    }
    for (; i < n; ++i) s0 += v[i];
    return s0 + s1;
}

}  // namespace

extern "C" {

// An exponent word at or above 2^63 (no signed 64-bit exponent) is powered
// as (a^(e/2))^2 a^(e mod 2).
void evalinit64s(UINT64 *E, int t, UINT64 alpha, UINT64 p) {
    if (t <= 0) return;
    const RECIP R = recip1(p);
    for (int j = 0; j < t; ++j) {
        const UINT64 e = E[j];
        if ((long long)e >= 0) {
            E[j] = powmodP64s(alpha, (long long)e, p, R);
        } else {
            const UINT64 h = powmodP64s(alpha, (long long)(e >> 1), p, R);
            const UINT64 sq = mulrec(h, h, R);
            E[j] = (e & 1) ? mulrec(alpha, sq, R) : sq;
        }
    }
}

// Each group is summed exactly in 128 bits (at most 2^31 words, so below
// 2^95) and reduced once: the residue add64s would reach one value at a time.
int evaladd64s(const UINT64 *V, UINT64 u, const int *C, int d, UINT64 *S, UINT64 p) {
    (void)u;  // not read
    if (d < 0) return d;
    const RECIP R = recip1(p);
    long long pos = 0;
    for (int g = 0; g <= d; ++g) {
        const int c = C[g];
        if (c <= 0) {
            S[g] = 0;
            continue;
        }
        const u128 sum = group_sum(V + pos, c);
        S[g] = reduce_two_words(hi64(sum), lo64(sum), R);
        pos += c;
    }
    return strip_degree(S, d);
}

// The table holds a^0 .. a^63. For n >= 64 the top six bits of n index the
// table (an exponent in 32 .. 63) and every lower bit costs a square and,
// when set, a product by a: the powers the halving recursion computes.
UINT64 powmodPnew(UINT64 a, long long n, const UINT64 *T, RECIP R) {
    if (n < 0) fatal("powmod -ve");
    if (n <= 63) return T[n];
    const UINT64 e = (UINT64)n;
    int bit = 63 - __builtin_clzll(e) - 5;  // bits below the top six
    UINT64 h = T[e >> bit];
    while (bit-- > 0) {
        h = mulrec(h, h, R);
        if ((e >> bit) & 1) h = mulrec(a, h, R);
    }
    return h;
}

}  // extern "C"
