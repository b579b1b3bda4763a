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

// r[0..2n-2] = a*b (Sq: a^2, b = a), lengths n; r disjoint from a, b and t;
// t: scratch_words<Sq>(n) words. The differences a0 - a1 and b0 - b1 go into
// r (free until the half products), their product into t.
template <bool Sq>
void karatsuba(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, UINT64 *t, const Mod &m) {
    if (n < base<Sq>()) {
        classical<Sq>(a, b, r, n, m);
        return;
    }
    const int l = n - n / 2, h = n / 2;
    UINT64 *t2 = t + 2 * l - 1;
    difference_block(a, l, h, 0, l, r, m.p);
    if (!Sq) difference_block(b, l, h, 0, l, r + l, m.p);
    karatsuba<Sq>(r, Sq ? r : r + l, t, l, t2, m);
    karatsuba<Sq>(a, b, r, l, t2, m);
    r[2 * l - 1] = 0;
    karatsuba<Sq>(a + l, b + l, r + 2 * l, h, t2, m);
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
// lengths l and h, block by block with blocks of bs words in t (at least
// 4bs + scratch_words<false>(bs) words, as block_length chose bs).
template <bool Sq>
void subtract_middle(UINT64 *r, const UINT64 *a, const UINT64 *b, int l, int h, int bs, UINT64 *t, const Mod &m) {
    UINT64 *X = t, *Y = t + bs, *P = t + 2 * bs, *t2 = t + 4 * bs;
    // A shorter last block is padded with zeros to bs words, so that every
    // block product is one Karatsuba of length bs within the scratch; only
    // its li + lj - 1 low words (the rest are 0) are subtracted.
    for (int i0 = 0; i0 < l; i0 += bs) {
        const int li = min_int(bs, l - i0);
        difference_block(a, l, h, i0, li, X, m.p);
        for (int k = li; k < bs; k++) X[k] = 0;
        for (int j0 = Sq ? i0 : 0; j0 < l; j0 += bs) {
            const int lj = min_int(bs, l - j0);
            UINT64 *s = r + i0 + j0;
            if (Sq && j0 == i0) {
                karatsuba<true>(X, X, P, li, t2, m);  // scratch_words<true> <= scratch_words<false>
                subtract_into(s, P, 2 * li - 1, false, m.p);
                continue;
            }
            difference_block(Sq ? a : b, l, h, j0, lj, Y, m.p);
            for (int k = lj; k < bs; k++) Y[k] = 0;
            karatsuba<false>(X, Y, P, bs, t2, m);
            // A square counts each pair of distinct blocks twice.
            subtract_into(s, P, li + lj - 1, Sq, m.p);
        }
    }
}

// Toom-4 level: a = a0 + a1 y + a2 y^2 + a3 y^3 with y = x^m, m = ceil(n/4),
// the top piece of length h = n - 3m, and so for b. The product
// c = c0 + c1 y + ... + c6 y^6 (pieces of length 2m - 1, c6 of 2h - 1) is
// found from its values at 0, 1, -1, 2, -2, 64 c(1/2) and infinity; the
// inverses of 2, 3 and 5 are needed, so p >= 7. Layout of r during the
// level: c0 in r[0..2m-2], c(1) in r[2m..4m-2], c(-1) in r[4m..6m-2], c6 in
// r[6m..], the other three values in the scratch; then one pass over the
// columns i < m reads the words r[jm + i] (j = 0..7) and the scratch at i
// and m + i, and writes the final r[jm + i].
struct ToomInverses {
    UINT64 inv3s, inv9s, inv15s;  // shifted by the record's shift, for mulrec_shifted
};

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

// c1..c5 at one index from c0 = v0, c6 = v6 and the five values.
inline void interpolate(UINT64 v0, UINT64 v6, UINT64 w1, UINT64 wm1, UINT64 w2, UINT64 wm2, UINT64 wh, UINT64 *c,
                        const ToomInverses &I, const Mod &m) {
    const UINT64 p = m.p;
    auto scale = [&](UINT64 x, UINT64 ks) { return mulrec_shifted(x, ks, m.R) >> m.R.shift; };
    const UINT64 d1 = halfmod(submod(w1, wm1, p), p);                        // c1 + c3 + c5
    const UINT64 e1 = submod(submod(halfmod(addmod(w1, wm1, p), p), v0, p), v6, p);  // c2 + c4
    UINT64 v6x64 = v6;
    for (int k = 0; k < 6; k++) v6x64 = twice(v6x64, p);
    // (w2 + wm2)/2 = c0 + 4 c2 + 16 c4 + 64 c6
    const UINT64 g = halfmod(halfmod(submod(submod(halfmod(addmod(w2, wm2, p), p), v0, p), v6x64, p), p), p);
    const UINT64 c4 = scale(submod(g, e1, p), I.inv3s);  // g = c2 + 4 c4
    const UINT64 c2 = submod(e1, c4, p);
    const UINT64 d2 = halfmod(halfmod(submod(w2, wm2, p), p), p);  // c1 + 4 c3 + 16 c5
    UINT64 v0x64 = v0;
    for (int k = 0; k < 6; k++) v0x64 = twice(v0x64, p);
    UINT64 c2x16 = c2;
    for (int k = 0; k < 4; k++) c2x16 = twice(c2x16, p);
    const UINT64 odd = submod(submod(submod(submod(wh, v0x64, p), c2x16, p), twice(twice(c4, p), p), p), v6, p);
    const UINT64 oh = halfmod(odd, p);  // 16 c1 + 4 c3 + c5
    const UINT64 u = scale(submod(oh, d2, p), I.inv15s);  // c1 - c5
    const UINT64 t = addmod(submod(d2, twice(twice(d1, p), p), p), addmod(twice(u, p), u, p), p);
    const UINT64 c5 = scale(t, I.inv9s);
    const UINT64 c1 = addmod(c5, u, p);
    c[1] = c1;
    c[2] = c2;
    c[3] = submod(submod(d1, c1, p), c5, p);
    c[4] = c4;
    c[5] = c5;
}

template <bool Sq>
int toom_scratch_words(int n) {
    const int m = (n + 3) / 4;
    return 3 * (2 * m - 1) + (Sq ? m : 2 * m) + scratch_words<Sq>(m);
}

template <bool Sq>
void product_equal(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, UINT64 *t, int avail, const Mod &m);

template <bool Sq>
void toom4(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, UINT64 *t, int avail, const Mod &md) {
    const UINT64 p = md.p;
    const int m = (n + 3) / 4, h = n - 3 * m, len = 2 * m - 1;
    UINT64 *T[3] = {t, t + len, t + 2 * len};
    UINT64 *Ea = t + 3 * len, *Eb = Sq ? Ea : Ea + m, *t2 = Ea + (Sq ? m : 2 * m);
    const int avail2 = avail - (int)(t2 - t);
    product_equal<Sq>(a, b, r, m, t, avail, md);
    product_equal<Sq>(a + 3 * m, b + 3 * m, r + 6 * m, h, t, avail, md);
    UINT64 *slot[5] = {r + 2 * m, r + 4 * m, T[0], T[1], T[2]};
    for (int kind = 0; kind < 5; kind++) {
        evaluate(a, m, h, kind, Ea, p);
        if (!Sq) evaluate(b, m, h, kind, Eb, p);
        product_equal<Sq>(Ea, Eb, slot[kind], m, t2, avail2, md);
    }
    const ToomInverses I{small_inverse(3, p) << md.R.shift, small_inverse(9, p) << md.R.shift,
                         small_inverse(15, p) << md.R.shift};
    const int top6 = 2 * h - 1;  // words of c6
    for (int i = 0; i < m; i++) {
        UINT64 lo[7], hi[7] = {0, 0, 0, 0, 0, 0, 0};
        lo[0] = r[i];
        lo[6] = r[6 * m + i];
        interpolate(lo[0], lo[6], r[2 * m + i], r[4 * m + i], T[0][i], T[1][i], T[2][i], lo, I, md);
        const int k = m + i;
        if (k < len) {
            hi[0] = r[k];
            hi[6] = k < top6 ? r[6 * m + k] : 0;
            interpolate(hi[0], hi[6], r[2 * m + k], r[4 * m + k], T[0][k], T[1][k], T[2][k], hi, I, md);
        }
        r[i] = lo[0];
        for (int j = 1; j <= 6; j++) r[j * m + i] = addmod(lo[j], hi[j - 1], p);
        if (k < top6) r[7 * m + i] = hi[6];
    }
}

// r[0..2n-2] = a*b (Sq: a^2), lengths n, r disjoint from a, b, t; t: avail
// words. One Karatsuba when its scratch fits; otherwise the half products go
// into r (recursively) and the middle product is subtracted block by block;
// classical when not even that fits.
template <bool Sq>
void product_equal(const UINT64 *a, const UINT64 *b, UINT64 *r, int n, UINT64 *t, int avail, const Mod &m) {
    if (n < base<Sq>()) {
        classical<Sq>(a, b, r, n, m);
        return;
    }
    if (n >= kToom4 && m.p >= 7 && toom_scratch_words<Sq>(n) <= avail) {
        toom4<Sq>(a, b, r, n, t, avail, m);
        return;
    }
    if (scratch_words<Sq>(n) <= avail) {
        karatsuba<Sq>(a, b, r, n, t, m);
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
    subtract_middle<Sq>(r + l, a, b, l, h, bs, t, m);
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
// room for a Karatsuba of the shorter length.
template <bool Sq>
__attribute__((noinline)) bool run(const UINT64 *A, const UINT64 *B, UINT64 *C, int na, int nb, const Mod &m) {
    UINT64 scratch[kScratchWords];
    UINT64 *t = scratch;
    int avail = kScratchWords;
    const UINT64 *a = A, *b = B;
    if (C == A || C == B) {
        const int nc = C == A ? na : nb, nmin = min_int(na, nb);
        if (avail - nc < scratch_words<Sq>(nmin) + (na == nb ? 0 : nmin)) return false;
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
