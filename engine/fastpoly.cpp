// Polynomial arithmetic modulo p at large degrees: number-theoretic
// transforms of power-of-two lengths (roots with Shoup companions, entries
// kept in [0, 2p), in [0, 4p) for p < 2^62) above the measured crossovers,
// the library's kernels below them; Newton inversion, division, and the
// subproduct tree on top.
#include "fastpoly.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>

#include "field.h"
#include "interp.h"

namespace sparse_interp {

void *map_block(size_t bytes) {
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void unmap_block(void *block, size_t bytes) { munmap(block, bytes); }

namespace {

using U128 = unsigned __int128;

// Transforms from this length on run on the ring's threads.
constexpr size_t kThreadedLength = size_t(1) << 15;
// Blocks of up to this many words are transformed stage by stage, two at a
// time (they sit in the first-level cache); longer ones take their top two
// stages, then each quarter, depth first.
constexpr size_t kBlock = size_t(1) << 11;

// The low `bits` bits of x in reverse order.
inline size_t bit_reverse(size_t x, int bits) {
    size_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((x >> b) & 1) << (bits - 1 - b);
    return r;
}

// x in [0, 2p) to [0, p), without a branch (random residues defeat the
// predictor): x - p lies in (-2^63, 2^63).
inline UINT64 reduce_once(UINT64 x, UINT64 p) {
    const UINT64 y = x - p;
    return y + (p & (UINT64)((long long)y >> 63));
}

// Shoup's product by a fixed w < p with its companion floor(w * 2^64 / p):
// for any word x, x * w mod p up to one p, in [0, 2p) (p < 2^63).
inline UINT64 companion(UINT64 w, UINT64 p) { return (UINT64)(((U128)w << 64) / p); }
inline UINT64 shoup_mul(UINT64 x, UINT64 w, UINT64 wc, UINT64 p) {
    const UINT64 q = (UINT64)(((U128)x * wc) >> 64);
    return x * w - q * p;
}

}  // namespace

// Transform tables. Level l holds, for i < 2^l, r_l[i] = w^bitrev_l(i), w of
// order 2^(l+1) (a power of one root of order 2^two_adic), with its inverse,
// each beside its companion: the twiddle of block i in the stage with 2^l
// blocks of any transform length. Every block takes one twiddle, so that a
// stage reads its data and a handful of roots. Levels are made once, under
// the lock, by the first transform that needs them, and never change after.
// Level l holds the roots w^bitrev_l(j), j < 2^l, w of order 2^(l+1), and
// their inverses, in bit-reversed order: level l's words are the first of
// level l + 1's (bitrev_(l+1)(j) = 2 bitrev_l(j) for j < 2^l). So the levels
// below the largest one made share its words: the tables take 2 words per
// point of the longest transform (roots and companions, both ways), not 4.
struct PolyRing::Tables {
    struct Level {
        Words words[2];  // interleaved (root, companion), forward and inverse; empty when shared
        const UINT64 *forward = nullptr, *inverse = nullptr;
    };
    std::mutex lock;
    std::atomic<const Level *> levels[64] = {};
    std::vector<std::unique_ptr<Level>> owned;
    UINT64 root = 0;  // of order 2^two_adic

    const UINT64 *forward(int l) const { return levels[l].load(std::memory_order_acquire)->forward; }
    const UINT64 *inverse(int l) const { return levels[l].load(std::memory_order_acquire)->inverse; }
};

PolyRing::PolyRing(UINT64 p, int threads)
    : p_(p), R_(recip1(p)), threads_(std::max(1, threads)), k_(sparse_interp::two_adic(p - 1)),
      tables_(new Tables) {}

PolyRing::~PolyRing() = default;

bool PolyRing::transform_fits(size_t n) const { return n <= 1 || ceil_log2(n) <= k_; }

void PolyRing::prepare(int m) const {
    Tables &T = *tables_;
    if (m == 0 || T.levels[m - 1].load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(T.lock);
    if (T.levels[m - 1].load(std::memory_order_relaxed)) return;  // made meanwhile
    if (T.root == 0) {
        // A non-residue g: g^((p-1)/2^k) has order exactly 2^k.
        for (UINT64 g = 2;; ++g)
            if (powmodP64s(g, (long long)((p_ - 1) / 2), p_, R_) == p_ - 1) {
                T.root = powmodP64s(g, (long long)((p_ - 1) >> k_), p_, R_);
                break;
            }
    }
    // The largest level asked for, made whole; the missing ones below it
    // point into its words.
    std::unique_ptr<Tables::Level> top(new Tables::Level);
    {
        const int l = m - 1;
        const size_t h = size_t(1) << l;
        UINT64 w = T.root;
        for (int i = l + 1; i < k_; ++i) w = mulrec64(w, w, R_);  // order 2^(l+1)
        const UINT64 wi = powmodP64s(w, (long long)(2 * h - 1), p_, R_);
        Words &fw = top->words[0], &iv = top->words[1];
        fw.resize(2 * h);
        iv.resize(2 * h);
        UINT64 f = 1, b = 1;
        for (size_t j = 0; j < h; ++j) {
            const size_t i = bit_reverse(j, l);
            fw[2 * i] = f;
            fw[2 * i + 1] = companion(f, p_);
            iv[2 * i] = b;
            iv[2 * i + 1] = companion(b, p_);
            f = mulrec64(f, w, R_);
            b = mulrec64(b, wi, R_);
        }
        top->forward = fw.data();
        top->inverse = iv.data();
    }
    for (int l = 0; l < m - 1; ++l) {
        if (T.levels[l].load(std::memory_order_relaxed)) continue;
        std::unique_ptr<Tables::Level> L(new Tables::Level);
        L->forward = top->forward;
        L->inverse = top->inverse;
        T.levels[l].store(L.get(), std::memory_order_release);
        T.owned.push_back(std::move(L));
    }
    T.levels[m - 1].store(top.get(), std::memory_order_release);
    T.owned.push_back(std::move(top));
}

namespace {

// Entries lie in [0, 2B): B = p in general, B = 2p for p < 2^62 (Four),
// where the lazier bound saves a reduction in each forward butterfly
// (products 7 to 20% faster, bench_fastpoly).
template <bool Four>
inline UINT64 bound(UINT64 p) {
    return Four ? 2 * p : p;
}

// An entry to [0, p).
template <bool Four>
inline UINT64 reduce_entry(UINT64 x, UINT64 p) {
    return reduce_once(Four ? reduce_once(x, 2 * p) : x, p);
}

// A block x + X^t y becomes (x + w y, x - w y): its residues mod X^t - w
// and X^t + w. w = (root, companion).
template <bool Four>
inline void forward_butterfly(UINT64 &x, UINT64 &y, const UINT64 *w, UINT64 p) {
    const UINT64 B = bound<Four>(p), u = reduce_once(x, B), v = shoup_mul(y, w[0], w[1], p);  // v < 2p
    const UINT64 r = Four ? v : reduce_once(v, p);
    x = u + r;
    y = u - r + B;
}

// Its inverse up to a factor 2 (w from the inverse table).
template <bool Four>
inline void inverse_butterfly(UINT64 &x, UINT64 &y, const UINT64 *w, UINT64 p) {
    const UINT64 B = bound<Four>(p), u = reduce_once(x, B), v = reduce_once(y, B);
    x = u + v;
    y = shoup_mul(u - v + B, w[0], w[1], p);
}

// One stage on a block of 2t words (twiddle w), the pairs j in [lo, hi).
template <bool Four>
inline void stage(UINT64 *a, size_t t, size_t lo, size_t hi, const UINT64 *w, UINT64 p, bool inverse) {
    if (inverse)
        for (size_t j = lo; j < hi; ++j) inverse_butterfly<Four>(a[j], a[j + t], w, p);
    else
        for (size_t j = lo; j < hi; ++j) forward_butterfly<Four>(a[j], a[j + t], w, p);
}

// Two stages in one pass on a block of 4t words: w0 for the first, w1 and
// w2 for the halves in the second (the inverse undoes them in turn).
template <bool Four>
inline void stage_pair(UINT64 *a, size_t t, size_t lo, size_t hi, const UINT64 *w0, const UINT64 *w1, const UINT64 *w2,
                       UINT64 p, bool inverse) {
    UINT64 *a1 = a + t, *a2 = a + 2 * t, *a3 = a + 3 * t;
    for (size_t j = lo; j < hi; ++j) {
        UINT64 x0 = a[j], x1 = a1[j], x2 = a2[j], x3 = a3[j];
        if (inverse) {
            inverse_butterfly<Four>(x0, x1, w1, p);
            inverse_butterfly<Four>(x2, x3, w2, p);
            inverse_butterfly<Four>(x0, x2, w0, p);
            inverse_butterfly<Four>(x1, x3, w0, p);
        } else {
            forward_butterfly<Four>(x0, x2, w0, p);
            forward_butterfly<Four>(x1, x3, w0, p);
            forward_butterfly<Four>(x0, x1, w1, p);
            forward_butterfly<Four>(x2, x3, w2, p);
        }
        a[j] = x0, a1[j] = x1, a2[j] = x2, a3[j] = x3;
    }
}

}  // namespace

// a[0 .. 2^m) in place, entries in [0, 2B): block `index` of the stage with
// 2^level blocks (the whole transform: 0, 0). Forward: natural order in,
// the residues mod x - z in bit-reversed order out; inverse: the other way,
// undoing forward stage by stage, times 2^m. Stages go two at a time (one
// pass over the words for both).
UINT64 PolyRing::reduce(UINT64 x) const {
    return p_ < (UINT64(1) << 62) ? reduce_entry<true>(x, p_) : reduce_entry<false>(x, p_);
}

void PolyRing::transform(UINT64 *a, int m, int threads, bool inverse) const {
    if (p_ < (UINT64(1) << 62))
        transform_in<true>(a, m, threads, inverse, 0, 0);
    else
        transform_in<false>(a, m, threads, inverse, 0, 0);
}

template <bool Four>
void PolyRing::transform_in(UINT64 *a, int m, int threads, bool inverse, int level, size_t index) const {
    if (m == 0) return;
    const size_t n = size_t(1) << m;
    const Tables &T = *tables_;
    auto twiddle = [&](int d, size_t q) {  // of block q in the stage d below this one
        return (inverse ? T.inverse(level + d) : T.forward(level + d)) + 2 * ((index << d) + q);
    };
    // Stages d, d + 1 on block q of stage d, the quadruples j in [lo, hi) (all by default).
    auto pair = [&](UINT64 *x, int d, size_t q, size_t lo = 0, size_t hi = ~size_t(0)) {
        const size_t t = n >> (d + 2);
        stage_pair<Four>(x, t, lo, std::min(hi, t), twiddle(d, q), twiddle(d + 1, 2 * q), twiddle(d + 1, 2 * q + 1),
                         p_, inverse);
    };
    auto single = [&](int d) {
        const size_t t = n >> (d + 1);
        for (size_t q = 0; q < (size_t(1) << d); ++q) stage<Four>(a + 2 * t * q, t, 0, t, twiddle(d, q), p_, inverse);
    };
    if (n <= kBlock) {
        const bool odd = m & 1;
        if (inverse && odd) single(m - 1);
        for (int s = 0; s + 1 < m; s += 2) {
            const int d = inverse ? (m - (odd ? 3 : 2) - s) : s;
            const size_t len = n >> d;
            for (size_t q = 0; q < (size_t(1) << d); ++q) pair(a + len * q, d, q);
        }
        if (!inverse && odd) single(m - 1);
        return;
    }
    const size_t t = n / 4;
    if (threads > 1 && n >= kThreadedLength) {
        // The top two stages split over the threads, then each quarter on its share.
        auto top = [&] {
            parallel_for(threads, (long)t, (long)(t / threads + 1),
                         [&](long lo, long hi) { pair(a, 0, 0, (size_t)lo, (size_t)hi); });
        };
        if (!inverse) top();
        parallel_for(std::min(threads, 4), 4, 1, [&](long b, long) {
            transform_in<Four>(a + b * t, m - 2, std::max(1, threads / 4), inverse, level + 2, 4 * index + (size_t)b);
        });
        if (inverse) top();
        return;
    }
    // Depth first: the top two stages, then each quarter (the other way round inverse).
    if (!inverse) pair(a, 0, 0);
    for (size_t b = 0; b < 4; ++b) transform_in<Four>(a + b * t, m - 2, 1, inverse, level + 2, 4 * index + b);
    if (inverse) pair(a, 0, 0);
}

// The cyclic products of a by each b (b = NULL: by a itself), all taken
// mod x^(2^m) - 1, into c[0 .. n) from the offset `from` of each; a's
// transform made once for all.
void PolyRing::cyclic(const UINT64 *a, size_t na, const Operand *bs, size_t count, int m, int threads) const {
    const size_t N = size_t(1) << m;
    prepare(m);
    if (N < kThreadedLength) threads = 1;
    auto load = [&](const UINT64 *x, size_t nx) {  // x mod x^N - 1, transformed
        Words f(N, 0);
        std::copy(x, x + std::min(nx, N), f.begin());
        for (size_t i = N; i < nx; ++i) f[i & (N - 1)] = add64s(f[i & (N - 1)], x[i], p_);
        return f;
    };
    std::vector<Words> f(count + 1);
    f[0] = load(a, na);
    for (size_t k = 0; k < count; ++k)
        if (bs[k].b) f[k + 1] = load(bs[k].b, bs[k].nb);
    // The transforms side by side on a share of the threads each.
    const int ways = (int)std::min<size_t>(count + 1, (size_t)threads);
    parallel_for(ways, (long)count + 1, 1, [&](long k, long) {
        if (!f[k].empty()) transform(f[k].data(), m, std::max(1, threads / ways), false);
    });
    // The pointwise products, with 1 / 2^m = p - (p - 1) / 2^m folded in.
    const UINT64 s = p_ - (p_ - 1) / N, sc = companion(s, p_);
    const RECIP R = R_;
    const UINT64 p = p_;
    for (size_t k = 0; k < count; ++k) {
        Words &g = bs[k].b ? f[k + 1] : f[0];
        const UINT64 *fa = f[0].data();
        parallel_for(threads, (long)N, (long)(N / threads + 1), [&](long lo, long hi) {
            for (long i = lo; i < hi; ++i) g[i] = shoup_mul(mulrec64(g[i], reduce(fa[i]), R), s, sc, p);
        });
        transform(g.data(), m, threads, true);
        for (size_t i = 0; i < bs[k].n; ++i) bs[k].c[i] = reduce(g[(bs[k].from + i) & (N - 1)]);
    }
}

void PolyRing::mul(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c) const {
    mul(a, na, b, nb, c, threads_);
}

// The product a * b (b = NULL: a^2, nb = na) by transforms. A length n just
// above a power of two h takes the cyclic product of length h, which holds
// c[i] + c[i + h] for i < e = n - h, and the low e words c[i] apart (a
// smaller product): a quarter to a half less than the next power of two.
void PolyRing::transform_product(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c,
                                 int threads) const {
    const size_t n = na + nb - 1;
    const int m = ceil_log2(n);
    if (m < 4 || 4 * (n - (size_t(1) << (m - 1))) > (size_t(1) << (m - 1))) {
        const Operand whole{b, nb, 0, n, c};
        cyclic(a, na, &whole, 1, m, threads);
        return;
    }
    const size_t h = size_t(1) << (m - 1), e = n - h;
    const size_t la = std::min(na, e), lb = std::min(nb, e);
    Words low(la + lb - 1);  // at least e words: n > h >= 2e
    if (b)
        mul(a, la, b, lb, low.data(), threads);
    else
        sqr(a, la, low.data(), threads);
    const Operand wrapped{b, nb, 0, h, c};
    cyclic(a, na, &wrapped, 1, m - 1, threads);
    for (size_t i = 0; i < e; ++i) {
        c[h + i] = sub64s(c[i], low[i], p_);
        c[i] = low[i];
    }
}

void PolyRing::mul(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c, int threads) const {
    // Transforms need 2^k >= na + nb - 1: for a p with less in p - 1, the
    // library's (quadratic, Karatsuba) kernel at every length.
    if (std::min(na, nb) < cross_.mul || !transform_fits(na + nb - 1)) {
        polmul64s(a, b, c, (int)na - 1, (int)nb - 1, p_);
        return;
    }
    transform_product(a, na, b, nb, c, threads);
}

void PolyRing::sqr(const UINT64 *a, size_t n, UINT64 *c) const { sqr(a, n, c, threads_); }

void PolyRing::sqr(const UINT64 *a, size_t n, UINT64 *c, int threads) const {
    if (n < cross_.sqr || !transform_fits(2 * n - 1)) {  // as in mul
        polsqr64s(a, c, (int)n - 1, p_);
        return;
    }
    transform_product(a, n, nullptr, n, c, threads);
}

void PolyRing::middle(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c) const {
    middle(a, na, b, nb, c, threads_);
}

void PolyRing::middle(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c, int threads) const {
    // A cyclic product of length N >= na wraps only the entries below nb - 1.
    if (nb < cross_.middle || !transform_fits(na)) {  // as in mul
        Words full(na + nb - 1);
        polmul64s(a, b, full.data(), (int)na - 1, (int)nb - 1, p_);
        std::copy(full.begin() + (nb - 1), full.begin() + na, c);
        return;
    }
    const Operand mid{b, nb, nb - 1, na - nb + 1, c};
    cyclic(a, na, &mid, 1, ceil_log2(na), threads);
}

void PolyRing::middle_pair(const UINT64 *a, size_t na, const UINT64 *b1, size_t nb1, UINT64 *c1, const UINT64 *b2,
                           size_t nb2, UINT64 *c2, int threads) const {
    if (std::min(nb1, nb2) < cross_.middle || !transform_fits(na)) {
        middle(a, na, b1, nb1, c1, threads);
        middle(a, na, b2, nb2, c2, threads);
        return;
    }
    const Operand both[2] = {{b1, nb1, nb1 - 1, na - nb1 + 1, c1}, {b2, nb2, nb2 - 1, na - nb2 + 1, c2}};
    cyclic(a, na, both, 2, ceil_log2(na), threads);
}

void PolyRing::inverse(const UINT64 *a, size_t na, size_t n, UINT64 *q) const {
    // Newton: g <- g - g (a g - 1) mod x^m2, m2 = 2m; a g - 1 vanishes below
    // x^m, and its words m .. m2 - 1 are a middle product of a[1 .. m2) by g.
    Words g{modinv64s((long long)a[0], (long long)p_)}, shifted, e, corr;
    for (size_t m = 1; m < n;) {
        const size_t m2 = std::min(2 * m, n), h = m2 - m;
        shifted.assign(m2 - 1, 0);
        if (na > 1) std::copy(a + 1, a + std::min(na, m2), shifted.begin());
        e.resize(h);
        middle(shifted.data(), m2 - 1, g.data(), m, e.data());
        corr.resize(2 * h - 1);
        mul(e.data(), h, g.data(), h, corr.data());
        g.resize(m2);
        for (size_t i = 0; i < h; ++i) g[m + i] = neg64s(corr[i], p_);
        m = m2;
    }
    std::copy(g.begin(), g.begin() + n, q);
}

void PolyRing::divrem(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, std::vector<UINT64> *q,
                      std::vector<UINT64> *r) const {
    divide(a, na, b, nb, q, r);
}

void PolyRing::divrem(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, Words *q, Words *r) const {
    divide(a, na, b, nb, q, r);
}

template <class V>
void PolyRing::divide(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, V *q, V *r) const {
    Words quo;
    if (na >= nb) {
        const size_t nq = na - nb + 1;
        Words ra(a, a + na), rb(b, b + nb), ib(nq), prod(2 * nq - 1);
        std::reverse(ra.begin(), ra.end());
        std::reverse(rb.begin(), rb.end());
        inverse(rb.data(), std::min(nb, nq), nq, ib.data());
        mul(ra.data(), nq, ib.data(), nq, prod.data());
        quo.assign(prod.begin(), prod.begin() + nq);
        std::reverse(quo.begin(), quo.end());
    }
    if (r) {
        r->assign(a, a + std::min(na, nb - 1));
        r->resize(nb - 1, 0);
        if (!quo.empty() && nb > 1) {
            Words qb(quo.size() + nb - 1);
            mul(quo.data(), quo.size(), b, nb, qb.data());
            for (size_t i = 0; i + 1 < nb; ++i) (*r)[i] = sub64s((*r)[i], qb[i], p_);
        }
    }
    if (q) q->assign(quo.begin(), quo.end());
}

void PolyRing::evaluate_powers(const UINT64 *a, size_t na, UINT64 w, size_t m, UINT64 *out) const {
    if (na == 0) {
        std::fill(out, out + m, 0);
        return;
    }
    if (m < 16) {  // a few points: Horner's rule
        std::vector<UINT64> x(m);
        UINT64 v = 1;
        for (size_t i = 0; i < m; ++i, v = mulrec64(v, w, R_)) x[i] = v;
        polmultieval64s(a, (int)na - 1, x.data(), out, (int)m, p_);
        return;
    }
    if (m < kThreadedLength) {
        powers_by_transform(a, na, w, m, out);
        return;
    }
    // Long ones in quarters, out[4i + r] = a_r(w^(4i)) with a_r(x) = a(w^r
    // x), so that the transform tables are made for m / 4 points only (m / 2
    // words, not 2m: the longest transforms the roots step needs besides).
    const size_t q = m / 4;
    const UINT64 w2 = mulrec64(w, w, R_), w4 = mulrec64(w2, w2, R_);
    const long chunk = (long)std::max<size_t>(4096, q / (4 * (size_t)threads_));
    Words scaled(na), part(q);
    for (size_t r = 0; r < 4; ++r) {
        const UINT64 wr = powmodP64s(w, (long long)r, p_, R_);
        parallel_for(threads_, (long)na, (long)std::max<size_t>(4096, na / (4 * (size_t)threads_) + 1),
                     [&](long lo, long hi) {
                         UINT64 x = powmodP64s(wr, lo, p_, R_);
                         for (long j = lo; j < hi; ++j, x = mulrec64(x, wr, R_)) scaled[j] = mulrec64(a[j], x, R_);
                     });
        powers_by_transform(scaled.data(), na, w4, q, part.data());
        parallel_for(threads_, (long)q, chunk, [&](long lo, long hi) {
            for (long i = lo; i < hi; ++i) out[4 * i + r] = part[i];
        });
    }
}

// The same by one transform of length m (m >= 16).
void PolyRing::powers_by_transform(const UINT64 *a, size_t na, UINT64 w, size_t m, UINT64 *out) const {
    // The transform of length m = 2^l leaves g(z^i) at bitrev(i) for the
    // tables' z of order m; w = z^s with s odd (found bit by bit: (w
    // z^-s')^(2^(l-1-j)) is 1 or -1 as bit j of s). With g_(s j mod m) the
    // coefficient j of a mod x^m - 1, g(z^i) = a(w^i): the input gathered
    // into out by u = 1/s mod m, transformed there, then put in order by
    // swapping the pairs (i, bitrev(i)), both in independent chunks over the
    // threads (a pair is swapped by the chunk of its smaller index).
    const int l = ceil_log2(m);
    prepare(l);
    UINT64 z = tables_->root;
    for (int i = l; i < k_; ++i) z = mulrec64(z, z, R_);
    const UINT64 zi = powmodP64s(z, (long long)m - 1, p_, R_);
    UINT64 s = 0;
    for (int j = 0; j < l; ++j) {
        UINT64 x = mulrec64(w, powmodP64s(zi, (long long)s, p_, R_), R_);
        for (int i = 0; i < l - 1 - j; ++i) x = mulrec64(x, x, R_);
        if (x != 1) s |= UINT64(1) << j;
    }
    UINT64 u = s;  // s u = 1 mod 2^64 after five Newton steps (s odd)
    for (int i = 0; i < 5; ++i) u *= 2 - s * u;
    const size_t mask = m - 1;
    const int threads = m >= kThreadedLength ? threads_ : 1;
    const long chunk = (long)std::max<size_t>(4096, m / (4 * (size_t)threads));
    parallel_for(threads, (long)m, chunk, [&](long lo, long hi) {
        size_t at = (size_t)(u * (UINT64)lo) & mask;
        for (long j = lo; j < hi; ++j, at = (at + u) & mask) {
            UINT64 v = at < na ? a[at] : 0;
            for (size_t i = at + m; i < na; i += m) v = add64s(v, a[i], p_);
            out[j] = v;
        }
    });
    transform(out, l, threads, false);
    parallel_for(threads, (long)m, chunk, [&](long lo, long hi) {
        size_t r = bit_reverse((size_t)lo, l);
        for (size_t i = (size_t)lo; i < (size_t)hi; ++i) {
            if (i < r) {
                const UINT64 x = out[i];
                out[i] = reduce(out[r]);
                out[r] = reduce(x);
            } else if (i == r) {
                out[i] = reduce(out[i]);
            }
            size_t bit = m >> 1;  // r = bitrev(i + 1)
            while (r & bit) r ^= bit, bit >>= 1;
            r |= bit;
        }
    });
}

namespace {

// body(i, threads) for each node i < count: spread over the threads when
// there are as many nodes, else each node with a share of them.
void for_nodes(int threads, size_t count, const std::function<void(size_t, int)> &body) {
    if (threads <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) body(i, threads);
    } else if (count >= (size_t)threads) {
        parallel_for(threads, (long)count, (long)std::max<size_t>(1, count / (8 * threads)), [&](long b, long e) {
            for (long i = b; i < e; ++i) body((size_t)i, 1);
        });
    } else {
        parallel_for((int)count, (long)count, 1, [&](long i, long) { body((size_t)i, threads / (int)count); });
    }
}

}  // namespace

ProductTree::ProductTree(const PolyRing &R, const UINT64 *m, size_t n) : R_(R), n_(n) {
    levels_.emplace_back();
    Level &leaves = levels_[0];
    leaves.words.resize(2 * n);
    leaves.start.resize(n + 1);
    for (size_t j = 0; j < n; ++j) {
        leaves.words[2 * j] = neg64s(m[j], R.p());
        leaves.words[2 * j + 1] = 1;
        leaves.start[j + 1] = 2 * j + 2;
    }
    while (levels_.back().count() > 1) {
        const Level &below = levels_.back();
        const size_t count = (below.count() + 1) / 2;
        Level up;
        up.start.assign(count + 1, 0);
        for (size_t i = 0; i < count; ++i)
            up.start[i + 1] = up.start[i] + (2 * i + 1 < below.count() ? below.size(2 * i) + below.size(2 * i + 1) - 1
                                                                       : below.size(2 * i));  // carried up alone
        up.words.resize(up.start[count]);
        for_nodes(R.threads(), below.count() / 2, [&](size_t i, int threads) {
            R.mul(below.node(2 * i), below.size(2 * i), below.node(2 * i + 1), below.size(2 * i + 1),
                  up.words.data() + up.start[i], threads);
        });
        if (below.count() & 1)
            std::copy(below.node(below.count() - 1), below.node(below.count() - 1) + below.size(below.count() - 1),
                      up.words.data() + up.start[count - 1]);
        levels_.push_back(std::move(up));
    }
    // The root alone in product_ (its level keeps only its offsets).
    product_.assign(levels_.back().words.begin(), levels_.back().words.end());
    levels_.back().words = Words();
}

const std::vector<UINT64> &ProductTree::product() const { return product_; }

// 1 / rev(product) mod y^n, made once, by the first evaluation.
const std::vector<UINT64> &ProductTree::root_inverse() const {
    std::lock_guard<std::mutex> hold(cache_->lock);
    if (cache_->inverse.empty()) {
        const std::vector<UINT64> &P = product();
        Words rev(P.rbegin(), P.rend());
        cache_->inverse.resize(n_);
        R_.inverse(rev.data(), rev.size(), n_, cache_->inverse.data());
    }
    return cache_->inverse;
}

// Transposed evaluation (faster than remainders down the tree, which divide
// at every node; bench_fastpoly): with deg a < n, w_v = the coefficients of
// x^-1 .. x^-d of a / P_v, d = deg P_v, is rev_n(a) / rev(P) mod y^n at the
// root; a child's is its parent's times its sibling P_s, a middle product
// with rev(P_s); at a leaf x - m_j, a(m_j).
void ProductTree::evaluate(const UINT64 *a, size_t na, UINT64 *values) const {
    const size_t n = n_;
    const UINT64 p = R_.p();
    const RECIP rec = R_.recip();
    Words reduced;
    if (na > n) {
        R_.divrem(a, na, product().data(), n + 1, nullptr, &reduced);
        a = reduced.data();
        na = n;
    }
    // w of node i of a level at words start[i] - i .. start[i + 1] - i - 1
    // of one array (d = size - 1 words each).
    Words w(2 * n - 1, 0);
    {
        Words ra(n, 0);
        for (size_t i = 0; i < na; ++i) ra[n - 1 - i] = a[i];
        R_.mul(ra.data(), n, root_inverse().data(), n, w.data());
        w.resize(n);
    }
    // c[i] = sum_l s[l] wv[i + l] for i < nc: a child's words from its
    // sibling s (ns words), for short siblings (else a middle product by rev(s)).
    auto down = [&](const UINT64 *wv, const UINT64 *s, size_t ns, UINT64 *c, size_t nc) {
        for (size_t i = 0; i < nc; ++i) {
            UINT64 sum = 0;
            for (size_t l = 0; l < ns; ++l) sum = add64s(sum, mulrec64(wv[i + l], s[l], rec), p);
            c[i] = sum;
        }
    };
    for (size_t l = levels_.size() - 1; l-- > 0;) {
        const Level &up = levels_[l + 1], &nodes = levels_[l];
        Words next(nodes.words.size() - nodes.count());
        for_nodes(R_.threads(), up.count(), [&](size_t i, int threads) {
            const UINT64 *wv = w.data() + up.start[i] - i;
            const size_t nw = up.size(i) - 1;
            UINT64 *c = next.data() + nodes.start[2 * i] - 2 * i;
            if (2 * i + 1 == nodes.count()) {  // carried up alone
                std::copy(wv, wv + nw, c);
                return;
            }
            const size_t nl = nodes.size(2 * i), nr = nodes.size(2 * i + 1);
            const UINT64 *left = nodes.node(2 * i), *right = nodes.node(2 * i + 1);
            if (std::min(nl, nr) <= 16) {
                down(wv, right, nr, c, nl - 1);
                down(wv, left, nl, c + nl - 1, nr - 1);
            } else {  // both from one transform of wv
                const Words rr(std::reverse_iterator<const UINT64 *>(right + nr),
                                             std::reverse_iterator<const UINT64 *>(right)),
                    rl(std::reverse_iterator<const UINT64 *>(left + nl), std::reverse_iterator<const UINT64 *>(left));
                R_.middle_pair(wv, nw, rr.data(), nr, c, rl.data(), nl, c + nl - 1, threads);
            }
        });
        w = std::move(next);
    }
    std::copy(w.begin(), w.begin() + n, values);
}

}  // namespace sparse_interp
