// Karatsuba products and squares of dense polynomials, in the output array
// and a bounded stack scratch (fastmul.h). Every word is the residue the
// classical kernels give: the subtractive form a0*b1 + a1*b0 = a0*b0 + a1*b1 -
// (a0 - a1)*(b0 - b1) holds exactly modulo p, and every intermediate is a
// residue, so the sums below are single addmod/submod steps.
#include <utility>

#include "poly/fastmul.h"

using namespace sparsemod;

namespace {

struct Mod {
    UINT64 p;
    RECIP R;
};

template <bool Sq>
constexpr int base() {
    return Sq ? kKaratsubaSqr : kKaratsubaMul;
}

inline int min_int(int a, int b) { return a < b ? a : b; }

// Scratch words of karatsuba<Sq> on length n: the middle product (2l - 1
// words, l = ceil(n/2)) and, beyond it, the scratch of the three halves.
template <bool Sq>
int scratch_words(int n) {
    int s = 0;
    while (n >= base<Sq>()) {
        const int l = n - n / 2;
        s += 2 * l - 1;
        n = l;
    }
    return s;
}

// The linear passes below are a sizeable part of the time at the upper
// levels (about 3.5 residue additions per coefficient and level); on CPUs
// with AVX2 they run four lanes wide, chosen at load time (target_clones),
// with the same branch-free addmod/submod, so the same words. The
// ThreadSanitizer build goes without them: its runtime is not up yet when the
// loader runs the clones' resolvers, and the program dies before main. So
// does a Clang build: Clang 14 gives the resolvers default visibility, and
// they would be exported.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(SPARSEMOD_NO_CLONES) && \
    !defined(__clang__)
#if __has_attribute(target_clones)
#define SPARSEMOD_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef SPARSEMOD_VECTOR_CLONES
#define SPARSEMOD_VECTOR_CLONES
#endif

// x[k] = u[k] - v[k] mod p, k < n.
SPARSEMOD_VECTOR_CLONES
void difference(const UINT64 *__restrict u, const UINT64 *__restrict v, UINT64 *__restrict x, int n, UINT64 p) {
    for (int k = 0; k < n; k++) x[k] = submod(u[k], v[k], p);
}

// s[k] = s[k] - c*x[k] mod p for c = 1, or 2 when twice; s[k] += x[k]; k < n.
SPARSEMOD_VECTOR_CLONES
void subtract_into(UINT64 *__restrict s, const UINT64 *__restrict x, int n, bool twice, UINT64 p) {
    if (twice)
        for (int k = 0; k < n; k++) s[k] = submod(s[k], addmod(x[k], x[k], p), p);
    else
        for (int k = 0; k < n; k++) s[k] = submod(s[k], x[k], p);
}
SPARSEMOD_VECTOR_CLONES
void add_into(UINT64 *__restrict s, const UINT64 *__restrict x, int n, UINT64 p) {
    for (int k = 0; k < n; k++) s[k] = addmod(s[k], x[k], p);
}

// x[k] = a[i0+k] - a[l+i0+k] for k < len, the second term 0 from index h on
// (h <= l): a block of the difference of the two halves a0 - a1.
inline void difference_block(const UINT64 *a, int l, int h, int i0, int len, UINT64 *x, UINT64 p) {
    const int both = h - i0 < len ? (h - i0 > 0 ? h - i0 : 0) : len;
    difference(a + i0, a + l + i0, x, both, p);
    for (int k = both; k < len; k++) x[k] = a[i0 + k];
}

// The part of combine where every word is present: with t = mid[i] +
// hi[i], mid[i] = t + lo[i] - D[i] and hi[i] = t + up[i] - Du[i] (D = null:
// no D terms), for i < n. The four ranges are disjoint.
SPARSEMOD_VECTOR_CLONES
void combine_full(const UINT64 *__restrict lo, UINT64 *__restrict mid, UINT64 *__restrict hi,
                  const UINT64 *__restrict up, const UINT64 *__restrict D, const UINT64 *__restrict Du, int n,
                  UINT64 p) {
    if (D) {
        for (int i = 0; i < n; i++) {
            const UINT64 t = addmod(mid[i], hi[i], p);
            mid[i] = submod(addmod(t, lo[i], p), D[i], p);
            hi[i] = submod(addmod(t, up[i], p), Du[i], p);
        }
    } else {
        for (int i = 0; i < n; i++) {
            const UINT64 t = addmod(mid[i], hi[i], p);
            mid[i] = addmod(t, lo[i], p);
            hi[i] = addmod(t, up[i], p);
        }
    }
}

// r holds L = a0*b0 in r[0..2l-2], r[2l-1] = 0 and H = a1*b1 in
// r[2l..2l+2h-2] (h = l or l-1, l >= 3); D = (a0-a1)*(b0-b1) in D[0..2l-2]
// (WithD) or still to come (D taken as 0). Adds L + H - D at x^l in place:
// with t = L[l+i] + H[i], the new r[l+i] is t + L[i] - D[i] and the new
// r[2l+i] is t + H[l+i] - D[l+i]; every word is read before it is written.
template <bool WithD>
void combine(UINT64 *r, const UINT64 *D, int l, int h, UINT64 p) {
    UINT64 *H = r + 2 * l;
    const int top = 2 * h - 2;  // last index of H
    // i <= top - l: every word present (H[l+i] too).
    const int full = top - l + 1;
    combine_full(r, r + l, H, H + l, WithD ? D : nullptr, WithD ? D + l : nullptr, full, p);
    for (int i = full; i < l; i++) {
        const UINT64 t = addmod(r[l + i], i <= top ? H[i] : 0, p);
        const UINT64 low = addmod(t, r[i], p);
        r[l + i] = WithD ? submod(low, D[i], p) : low;
        if (i <= l - 2) {  // then i <= top as well (h >= l-1, l >= 2)
            const UINT64 high = addmod(t, l + i <= top ? H[l + i] : 0, p);
            H[i] = WithD ? submod(high, D[l + i], p) : high;
        }
    }
}

template <bool Sq>
inline void classical(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, const Mod &m) {
    if (Sq)
        sqr_classical(a, r, n - 1, m.p, m.R);
    else
        mul_classical(a, b, r, n - 1, n - 1, m.p, m.R);
}

template <bool Sq>
void product_equal(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, UINT64 *t, int avail, const Mod &m,
                   int toom_from = Sq ? kToom4Sqr : kToom4);

// r[0..2n-2] = a*b (Sq: a^2, b = a), lengths n; r disjoint from a, b and t;
// t: avail >= scratch_words<Sq>(n) words. The differences a0 - a1 and b0 - b1
// go into r (free until the half products), their product into t. The three
// products take the equal-length route with the scratch left, so a Toom-4
// level where it fits.
template <bool Sq>
void karatsuba(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, UINT64 *t, int avail, const Mod &m) {
    if (n < base<Sq>()) {
        classical<Sq>(a, b, r, n, m);
        return;
    }
    const int l = n - n / 2, h = n / 2;
    UINT64 *t2 = t + 2 * l - 1;
    difference_block(a, l, h, 0, l, r, m.p);
    if (!Sq) difference_block(b, l, h, 0, l, r + l, m.p);
    const int avail2 = avail - (2 * l - 1);
    product_equal<Sq>(r, Sq ? r : r + l, t, l, t2, avail2, m);
    product_equal<Sq>(a, b, r, l, t2, avail2, m);
    r[2 * l - 1] = 0;
    product_equal<Sq>(a + l, b + l, r + 2 * l, h, t2, avail2, m);
    combine<true>(r, t, l, h, m.p);
}

// The block length for subtracting a middle product of length l block by
// block in avail words: two operand blocks, their product and its scratch.
// Balanced over the blocks; 0 when blocks of 2*base would not fit.
template <bool Sq>
int block_length(int l, int avail) {
    auto fits = [&](int bs) { return 4 * bs + scratch_words<false>(bs) <= avail; };
    if (!fits(2 * base<Sq>())) return 0;
    int lo = 2 * base<Sq>(), hi = l;  // fits(lo); find the largest
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    const int k = (l + lo - 1) / lo;
    return (l + k - 1) / k;
}

// r[0..2l-2] -= (a0-a1)*(b0-b1) (Sq: (a0-a1)^2), the halves of a and b of
// lengths l and h, block by block with blocks of bs words in t (avail >=
// 4bs + scratch_words<false>(bs) words, as block_length chose bs); a block
// product takes a Toom-4 level where the rest of t allows. With X_i, Y_i
// the k blocks of the two differences and P_ij = (X_i + X_j)(Y_i + Y_j),
// the middle product is the sum of P_ii at x^(2i bs) and of the cross terms
// X_i Y_j + X_j Y_i = P_ij - P_ii - P_jj at x^((i+j) bs): k(k+1)/2 block
// products where the blocks pairwise took k^2 (squares: all of them
// squares). A cross term has li + lj - 1 words (li, lj the blocks'
// lengths); beyond them the three products cancel, so each is added or
// subtracted over those words only.
template <bool Sq>
void subtract_middle(UINT64 *r, const UINT64 *a, const UINT64 *b, int l, int h, int bs, UINT64 *t, int avail,
                     const Mod &m) {
    UINT64 *X = t, *Y = t + bs, *P = t + 2 * bs, *t2 = t + 4 * bs;
    const int k = (l + bs - 1) / bs, avail2 = avail - 4 * bs;
    auto len = [&](int i) { return min_int(bs, l - i * bs); };
    // dst = block i of the difference of f's halves, plus block j if j != i
    // (only the last block is shorter, and i < j: dst has len(i) words).
    auto load = [&](const UINT64 *f, UINT64 *dst, int i, int j) {
        difference_block(f, l, h, i * bs, len(i), dst, m.p);
        if (j == i) return;
        difference_block(f, l, h, j * bs, len(j), P, m.p);
        add_into(dst, P, len(j), m.p);
    };
    auto product = [&](int n) {
        if (Sq) product_equal<true>(X, X, P, n, t2, avail2, m);
        else product_equal<false>(X, Y, P, n, t2, avail2, m);
    };
    for (int i = 0; i < k; i++) {
        const int li = len(i);
        load(a, X, i, i);
        if (!Sq) load(b, Y, i, i);
        product(li);
        subtract_into(r + 2 * i * bs, P, 2 * li - 1, false, m.p);
        for (int j = 0; j < k; j++)
            if (j != i) add_into(r + (i + j) * bs, P, min_int(li + len(j) - 1, 2 * li - 1), m.p);
    }
    for (int i = 0; i < k; i++)
        for (int j = i + 1; j < k; j++) {
            load(a, X, i, j);
            if (!Sq) load(b, Y, i, j);
            product(bs);
            subtract_into(r + (i + j) * bs, P, bs + len(j) - 1, false, m.p);
        }
}

// Toom-4 level: a = a0 + a1 y + a2 y^2 + a3 y^3 with y = x^m, m = ceil(n/4),
// the top piece of length h = n - 3m, and so for b. The product
// c = c0 + c1 y + ... + c6 y^6 (pieces of length 2m - 1, c6 of 2h - 1) is
// found from its values at 0, 1, -1, 2, -2, 64 c(1/2) and infinity; the
// inverses of 2, 3 and 5 are needed, so p >= 7. Layout of r during the
// level: c0 in r[0..2m-2], c(1) in r[2m..4m-2], c(-1) in r[4m..6m-2], c6 in
// r[6m..], the other three values in the scratch. Passes over the values
// turn them into c1..c5 in place; then one pass over the columns i < m
// reads the words r[jm + i] (j = 0..7) and the scratch at i and m + i, and
// writes the final r[jm + i].

// 1/k mod p for a prime p that does not divide k: (jp + 1)/k for the j < k
// that makes it whole.
inline UINT64 small_inverse(UINT64 k, UINT64 p) {
    UINT64 j = 1;
    while ((u128)j * p % k != k - 1) j++;
    return (UINT64)(((u128)j * p + 1) / k);
}

inline UINT64 halfmod(UINT64 a, UINT64 p) { return (a + (p & (0 - (a & 1)))) >> 1; }
inline UINT64 twice(UINT64 a, UINT64 p) { return addmod(a, a, p); }

// The pieces' value: kind 0..4 for the points 1, -1, 2, -2 and 8 a(1/2).
SPARSEMOD_VECTOR_CLONES
void evaluate_block(const UINT64 *__restrict x0, const UINT64 *__restrict x1, const UINT64 *__restrict x2,
                    const UINT64 *__restrict x3, UINT64 *__restrict out, int n, int kind, UINT64 p) {
    switch (kind) {
        case 0:
            for (int i = 0; i < n; i++) out[i] = addmod(addmod(x0[i], x2[i], p), addmod(x1[i], x3[i], p), p);
            break;
        case 1:
            for (int i = 0; i < n; i++) out[i] = submod(addmod(x0[i], x2[i], p), addmod(x1[i], x3[i], p), p);
            break;
        case 2:
        case 3:
            for (int i = 0; i < n; i++) {
                const UINT64 e = addmod(x0[i], twice(twice(x2[i], p), p), p);
                const UINT64 o = twice(addmod(x1[i], twice(twice(x3[i], p), p), p), p);
                out[i] = kind == 2 ? addmod(e, o, p) : submod(e, o, p);
            }
            break;
        default:
            for (int i = 0; i < n; i++)
                out[i] = addmod(twice(addmod(twice(addmod(twice(x0[i], p), x1[i], p), p), x2[i], p), p), x3[i], p);
    }
}

inline void evaluate(const UINT64 *a, int m, int h, int kind, UINT64 *out, UINT64 p) {
    const UINT64 zero[4] = {0, 0, 0, 0};  // the top piece beyond h (m - h <= 3)
    evaluate_block(a, a + m, a + 2 * m, a + 3 * m, out, h, kind, p);
    evaluate_block(a + h, a + m + h, a + 2 * m + h, zero, out + h, m - h, kind, p);
}

// The interpolation runs as passes over the 2m - 1 words of the values, in
// place: the additive ones four lanes wide where the processor has AVX2,
// the three divisions by 3, 15 and 9 (products by their inverses) scalar.
// Names: v0 = c0, v6 = c6, w1 = c(1), wm1 = c(-1), w2 = c(2), wm2 = c(-2),
// wh = 64 c(1/2).
inline UINT64 times4(UINT64 a, UINT64 p) { return twice(twice(a, p), p); }
inline UINT64 times16(UINT64 a, UINT64 p) { return times4(times4(a, p), p); }
inline UINT64 times64(UINT64 a, UINT64 p) { return times4(times16(a, p), p); }

// w1 -> d1 = c1 + c3 + c5, wm1 -> e1 = c2 + c4, w2 -> x = 3 c4 (from
// g = c2 + 4 c4), wm2 -> d2 = c1 + 4 c3 + 16 c5.
SPARSEMOD_VECTOR_CLONES
void interpolate_even(UINT64 *__restrict w1, UINT64 *__restrict wm1, UINT64 *__restrict w2, UINT64 *__restrict wm2,
                      const UINT64 *__restrict v0, const UINT64 *__restrict v6, int n, UINT64 p) {
    for (int i = 0; i < n; i++) {
        const UINT64 a = w1[i], b = wm1[i], c = w2[i], d = wm2[i];
        const UINT64 e1 = submod(submod(halfmod(addmod(a, b, p), p), v0[i], p), v6[i], p);
        // (c + d)/2 = c0 + 4 c2 + 16 c4 + 64 c6
        const UINT64 s = submod(submod(halfmod(addmod(c, d, p), p), v0[i], p), times64(v6[i], p), p);
        const UINT64 g = halfmod(halfmod(s, p), p);
        w1[i] = halfmod(submod(a, b, p), p);
        wm1[i] = e1;
        w2[i] = submod(g, e1, p);
        wm2[i] = halfmod(halfmod(submod(c, d, p), p), p);
    }
}

// x[i] = x[i]/K mod p, K prime to p: with x = Kq + r, r < K, x/K = q + r/K,
// r/K from the table of the K multiples of 1/K (a division by the constant
// K and one addition in place of a product mod p).
template <unsigned K>
void divide_by(UINT64 *x, int n, UINT64 p) {
    UINT64 part[K];
    part[0] = 0;
    const UINT64 inv = small_inverse(K, p);
    for (unsigned r = 1; r < K; r++) part[r] = addmod(part[r - 1], inv, p);
    for (int i = 0; i < n; i++) {
        const UINT64 q = x[i] / K;
        x[i] = addmod(q, part[x[i] - K * q], p);
    }
}

// With c4 in w2: wm1 -> c2, wh -> 15 (c1 - c5) (from 16 c1 + 4 c3 + c5).
SPARSEMOD_VECTOR_CLONES
void interpolate_odd(UINT64 *__restrict wm1, const UINT64 *__restrict c4, UINT64 *__restrict wh,
                     const UINT64 *__restrict d2, const UINT64 *__restrict v0, const UINT64 *__restrict v6, int n,
                     UINT64 p) {
    for (int i = 0; i < n; i++) {
        const UINT64 c2 = submod(wm1[i], c4[i], p);
        UINT64 o = submod(submod(wh[i], times64(v0[i], p), p), times16(c2, p), p);
        o = submod(submod(o, times4(c4[i], p), p), v6[i], p);
        wm1[i] = c2;
        wh[i] = submod(halfmod(o, p), d2[i], p);
    }
}

// With u = c1 - c5 in wh: wm2 (d2) -> 9 c5.
SPARSEMOD_VECTOR_CLONES
void interpolate_c5(UINT64 *__restrict d2, const UINT64 *__restrict d1, const UINT64 *__restrict u, int n, UINT64 p) {
    for (int i = 0; i < n; i++) d2[i] = addmod(submod(d2[i], times4(d1[i], p), p), addmod(twice(u[i], p), u[i], p), p);
}

// With c5 in wm2: wh (u) -> c1, w1 (d1) -> c3.
SPARSEMOD_VECTOR_CLONES
void interpolate_c1c3(UINT64 *__restrict d1, UINT64 *__restrict u, const UINT64 *__restrict c5, int n, UINT64 p) {
    for (int i = 0; i < n; i++) {
        const UINT64 c1 = addmod(c5[i], u[i], p);
        u[i] = c1;
        d1[i] = submod(submod(d1[i], c1, p), c5[i], p);
    }
}

// The columns i < n (n <= m - 1) of the final sums: with rj = r + jm and the
// pieces ck (low half at ck[i], high half at ck[m + i]), rj[i] = cj[i] +
// c(j-1)[m + i] for j = 1..6, where c0 is r0, c6 is r6, c3 is r2 (high half
// r3), c2 is r4 (high half r5), and c1, c4, c5 are in the scratch.
SPARSEMOD_VECTOR_CLONES
void assemble(UINT64 *__restrict r1, UINT64 *__restrict r2, UINT64 *__restrict r3, UINT64 *__restrict r4,
              UINT64 *__restrict r5, UINT64 *__restrict r6, const UINT64 *__restrict c1, const UINT64 *__restrict c1h,
              const UINT64 *__restrict c4, const UINT64 *__restrict c4h, const UINT64 *__restrict c5,
              const UINT64 *__restrict c5h, int n, UINT64 p) {
    for (int i = 0; i < n; i++) {
        const UINT64 c0h = r1[i], c3 = r2[i], c3h = r3[i], c2 = r4[i], c2h = r5[i];
        r1[i] = addmod(c1[i], c0h, p);
        r2[i] = addmod(c2, c1h[i], p);
        r3[i] = addmod(c3, c2h, p);
        r4[i] = addmod(c4[i], c3h, p);
        r5[i] = addmod(c5[i], c4h[i], p);
        r6[i] = addmod(r6[i], c5h[i], p);
    }
}

template <bool Sq>
int toom_scratch_words(int n) {
    const int m = (n + 3) / 4;
    return 3 * (2 * m - 1) + (Sq ? m : 2 * m) + scratch_words<Sq>(m);
}

template <bool Sq>
void toom4(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, UINT64 *t, int avail, const Mod &md) {
    const UINT64 p = md.p;
    const int m = (n + 3) / 4, h = n - 3 * m, len = 2 * m - 1;
    // The scratch: the operands at the points, then the three values in
    // the order they are formed; each product has the scratch beyond the
    // values already held.
    UINT64 *Ea = t, *Eb = Sq ? Ea : Ea + m, *T0 = Ea + (Sq ? m : 2 * m);
    UINT64 *T[3] = {T0, T0 + len, T0 + 2 * len};
    product_equal<Sq>(a, b, r, m, t, avail, md, kToom4Inner);
    product_equal<Sq>(a + 3 * m, b + 3 * m, r + 6 * m, h, t, avail, md, kToom4Inner);
    UINT64 *slot[5] = {r + 2 * m, r + 4 * m, T[0], T[1], T[2]};
    for (int kind = 0; kind < 5; kind++) {
        evaluate(a, m, h, kind, Ea, p);
        if (!Sq) evaluate(b, m, h, kind, Eb, p);
        UINT64 *t2 = kind < 2 ? T0 : slot[kind] + len;
        product_equal<Sq>(Ea, Eb, slot[kind], m, t2, avail - (int)(t2 - t), md, kToom4Inner);
    }
    const int top6 = 2 * h - 1;  // words of c6; beyond them c6 is 0
    const UINT64 zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // len - top6 = 2(m - h) <= 6
    UINT64 *S0 = slot[0], *S1 = slot[1], *v6 = r + 6 * m;
    interpolate_even(S0, S1, T[0], T[1], r, v6, top6, p);
    interpolate_even(S0 + top6, S1 + top6, T[0] + top6, T[1] + top6, r + top6, zero, len - top6, p);
    divide_by<3>(T[0], len, p);
    interpolate_odd(S1, T[0], T[2], T[1], r, v6, top6, p);
    interpolate_odd(S1 + top6, T[0] + top6, T[2] + top6, T[1] + top6, r + top6, zero, len - top6, p);
    divide_by<15>(T[2], len, p);
    interpolate_c5(T[1], S0, T[2], len, p);
    divide_by<9>(T[1], len, p);
    interpolate_c1c3(S0, T[2], T[1], len, p);
    // Now c1 = T[2], c2 = S1, c3 = S0, c4 = T[0], c5 = T[1].
    assemble(r + m, r + 2 * m, r + 3 * m, r + 4 * m, r + 5 * m, r + 6 * m, T[2], T[2] + m, T[0], T[0] + m, T[1],
             T[1] + m, m - 1, p);
    // The last column: the pieces' high halves end at m - 2.
    const int i = m - 1;
    const UINT64 c3 = r[2 * m + i], c2 = r[4 * m + i];
    r[m + i] = T[2][i];
    r[2 * m + i] = c2;
    r[3 * m + i] = c3;
    r[4 * m + i] = T[0][i];
    r[5 * m + i] = T[1][i];
}

// r[0..2n-2] = a*b (Sq: a^2), lengths n, r disjoint from a, b, t; t: avail
// words. One Karatsuba when its scratch fits; otherwise the half products go
// into r (recursively) and the middle product is subtracted block by block;
// classical when not even that fits.
template <bool Sq>
void product_equal(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, UINT64 *t, int avail, const Mod &m,
                   int toom_from) {
    if (n < base<Sq>()) {
        classical<Sq>(a, b, r, n, m);
        return;
    }
    if (n >= toom_from && m.p >= 7 && toom_scratch_words<Sq>(n) <= avail) {
        toom4<Sq>(a, b, r, n, t, avail, m);
        return;
    }
    if (scratch_words<Sq>(n) <= avail) {
        karatsuba<Sq>(a, b, r, n, t, avail, m);
        return;
    }
    const int l = n - n / 2, h = n / 2;
    const int bs = block_length<Sq>(l, avail);
    if (bs == 0) {
        classical<Sq>(a, b, r, n, m);
        return;
    }
    product_equal<Sq>(a, b, r, l, t, avail, m);
    r[2 * l - 1] = 0;
    product_equal<Sq>(a + l, b + l, r + 2 * l, h, t, avail, m);
    combine<false>(r, nullptr, l, h, m.p);
    subtract_middle<Sq>(r + l, a, b, l, h, bs, t, avail, m);
}

// r[0..na+nb-2] = a*b, r disjoint from a, b, t; t: avail words (may be <= 0).
// The longer factor is cut into pieces as long as the shorter one; each
// piece's product overlaps the one below by na-1 words, which are set aside
// and added back.
void product_any(const UINT64 *a, int na, const UINT64 *b, int nb, UINT64 *r, UINT64 *t, int avail, const Mod &m) {
    if (na > nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    if (na < kKaratsubaMul || (na < nb && avail < na - 1 + scratch_words<false>(na))) {
        mul_classical(a, b, r, na - 1, nb - 1, m.p, m.R);
        return;
    }
    product_equal<false>(a, b, r, na, t, avail, m);
    for (int o = na; o < nb; o += na) {
        const int len = min_int(na, nb - o);
        UINT64 *s = r + o;
        for (int k = 0; k < na - 1; k++) t[k] = s[k];
        product_any(a, na, b + o, len, s, t + (na - 1), avail - (na - 1), m);
        add_into(s, t, na - 1, m.p);
    }
}

// The stack scratch lives here, in the frame of the fast path only. An
// output that is an input is copied into it first, when the copy leaves
// room for the fast route: halves and blocks for equal lengths, one
// Karatsuba of the shorter length for pieces.
template <bool Sq>
__attribute__((noinline)) bool run(const UINT64 *A, const UINT64 *B, UINT64 *C, int na, int nb, const Mod &m) {
    UINT64 scratch[kScratchWords];
    UINT64 *t = scratch;
    int avail = kScratchWords;
    const UINT64 *a = A, *b = B;
    if (C == A || C == B) {
        const int nc = C == A ? na : nb, nmin = min_int(na, nb);
        // Equal lengths go by halves and blocks in whatever the copy leaves
        // (block_length's least); pieces need one Karatsuba of the shorter.
        const int least = 8 * base<Sq>() + scratch_words<false>(2 * base<Sq>());
        const int need = na == nb ? min_int(scratch_words<Sq>(nmin), least) : scratch_words<Sq>(nmin) + nmin;
        if (avail - nc < need) return false;
        for (int k = 0; k < nc; k++) t[k] = C[k];
        if (C == A) a = t;
        else b = t;
        if (Sq) b = a;
        t += nc;
        avail -= nc;
    }
    if (Sq)
        product_equal<true>(a, a, C, na, t, avail, m);
    else
        product_any(a, na, b, nb, C, t, avail, m);
    return true;
}

}  // namespace

namespace sparsemod {

void product_into(const UINT64 *a, int na, const UINT64 *b, int nb, UINT64 *r, UINT64 *t, int avail, UINT64 p,
                  const RECIP &R) {
    product_any(a, na, b, nb, r, t, avail, Mod{p, R});
}

void square_into(const UINT64 *a, int n, UINT64 *r, UINT64 *t, int avail, UINT64 p, const RECIP &R) {
    product_equal<true>(a, a, r, n, t, avail, Mod{p, R});
}

int product_scratch_words(int n) { return scratch_words<false>(n); }

bool mul_fast(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p, const RECIP &R) {
    const int na = dA + 1, nb = dB + 1;
    if (na < kKaratsubaMul || nb < kKaratsubaMul) return false;
    if (A == B && dA == dB) {
        // A*A is the square, word for word, in half the products.
        if (!sqr_fast(A, C, dA, p, R)) sqr_classical(A, C, dA, p, R);
        return true;
    }
    if (A == B && C == A) return false;  // one array as all three: no copy to read from
    return run<false>(A, B, C, na, nb, Mod{p, R});
}

bool sqr_fast(const UINT64 *A, UINT64 *C, int d, UINT64 p, const RECIP &R) {
    if (d + 1 < kKaratsubaSqr) return false;
    return run<true>(A, A, C, d + 1, d + 1, Mod{p, R});
}

}  // namespace sparsemod
