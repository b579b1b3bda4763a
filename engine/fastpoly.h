// fastpoly.h -- polynomial arithmetic modulo an engine prime at large
// degrees, for the steps after the probes: products, squares and middle
// products (by number-theoretic transforms where p - 1 has the 2-power for
// them, by the library's kernels below the crossover and otherwise), power
// series inversion, division with remainder, evaluation at the powers of a
// root of unity, and the subproduct tree of linear factors with evaluation
// at its points. Polynomials are arrays of residues mod p, constant term
// first. Allocates; threads on large lengths.
#ifndef SPARSE_INTERP_FASTPOLY_H
#define SPARSE_INTERP_FASTPOLY_H

#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "sparsemod.h"

namespace sparse_interp {

// Blocks of this many bytes and more are mapped for themselves and unmapped
// when freed, so that a large temporary array leaves nothing resident
// behind it (a general allocator may keep freed blocks in its pools, and
// the engine's arrays come and go by the hundred megabytes); smaller ones
// come from operator new.
constexpr size_t kMappedBytes = size_t(1) << 17;
void *map_block(size_t bytes);  // throws std::bad_alloc when refused
void unmap_block(void *block, size_t bytes);

template <class T>
struct MappedAllocator {
    using value_type = T;
    MappedAllocator() = default;
    template <class U>
    MappedAllocator(const MappedAllocator<U> &) {}
    T *allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        return static_cast<T *>(bytes >= kMappedBytes ? map_block(bytes) : ::operator new(bytes));
    }
    void deallocate(T *block, size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes >= kMappedBytes) unmap_block(block, bytes);
        else ::operator delete(block);
    }
    template <class U>
    bool operator==(const MappedAllocator<U> &) const { return true; }
    template <class U>
    bool operator!=(const MappedAllocator<U> &) const { return false; }
};

// The engine's large arrays of words.
using Words = std::vector<UINT64, MappedAllocator<UINT64>>;

// Lengths from which the transforms take over from the library's kernels
// (bench_fastpoly, one thread, p = c*2^26 + 1 in (2^62, 2^63), operands of
// equal length; a middle product of 2n - 1 by n words).
struct Crossovers {
    size_t mul = 256;    // the shorter factor; measured: even at about 235
    size_t sqr = 240;    // measured: even at about 225
    size_t middle = 88;  // the shorter operand; measured: even at about 85
};

// A cost model for steps made of transform products: c n^2 word
// operations below the crossover n0, and c n0 / log2(n0)^2 * n log2(n)^2
// from there on, so that both agree at n0.
inline double quasi_linear_work(double n, double n0, double c) {
    if (n < n0 || n < 2) return c * n * n;
    const double lg = std::log2(n), lg0 = std::log2(n0);
    return c * n0 / (lg0 * lg0) * n * lg * lg;
}

class PolyRing {
public:
    // p prime, 2 <= p < 2^63; up to `threads` threads per operation.
    explicit PolyRing(UINT64 p, int threads = 1);
    ~PolyRing();
    PolyRing(const PolyRing &) = delete;
    PolyRing &operator=(const PolyRing &) = delete;

    UINT64 p() const { return p_; }
    const RECIP &recip() const { return R_; }
    int threads() const { return threads_; }
    // The largest k with 2^k dividing p - 1: transforms of length up to 2^k.
    int two_adic() const { return k_; }

    // c[0 .. na + nb - 2] = a * b; na, nb >= 1; c overlaps neither.
    void mul(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c) const;
    // c[0 .. 2n - 2] = a^2; n >= 1; c does not overlap a.
    void sqr(const UINT64 *a, size_t n, UINT64 *c) const;
    // The middle product: c[i] = (a * b)[nb - 1 + i] for 0 <= i <= na - nb;
    // na >= nb >= 1; c overlaps neither.
    void middle(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c) const;
    // q[0 .. n - 1] with a * q = 1 mod x^n; na >= 1, a[0] != 0, n >= 1.
    void inverse(const UINT64 *a, size_t na, size_t n, UINT64 *q) const;
    // a = q * b + r, deg r < deg b: q gets na - nb + 1 words (none when
    // na < nb), r gets nb - 1; b[nb - 1] != 0, nb >= 1. Either output may
    // be NULL when not wanted.
    void divrem(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, std::vector<UINT64> *q,
                std::vector<UINT64> *r) const;
    void divrem(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, Words *q, Words *r) const;
    // out[i] = a(w^i) for 0 <= i < m: m a power of two, w of order m (or
    // 1 for m = 1), na >= 0 (na = 0: all zero); out does not overlap a.
    void evaluate_powers(const UINT64 *a, size_t na, UINT64 w, size_t m, UINT64 *out) const;

    // The same on up to `threads` threads (1: on the calling thread only),
    // for callers that spread their own work over the ring's threads.
    void mul(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c, int threads) const;
    void sqr(const UINT64 *a, size_t n, UINT64 *c, int threads) const;
    void middle(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c, int threads) const;
    // Both middle products of a, by b1 and by b2 (as middle), a's transform
    // shared.
    void middle_pair(const UINT64 *a, size_t na, const UINT64 *b1, size_t nb1, UINT64 *c1, const UINT64 *b2,
                     size_t nb2, UINT64 *c2, int threads) const;

    const Crossovers &crossovers() const { return cross_; }
    // Benchmarks and tests: other crossovers (0: transforms at every length
    // they fit), set before the ring is used.
    void set_crossovers(const Crossovers &c) { cross_ = c; }

    struct Tables;  // transform tables, made as needed

private:
    void powers_by_transform(const UINT64 *a, size_t na, UINT64 w, size_t m, UINT64 *out) const;
    template <class V>
    void divide(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, V *q, V *r) const;
    bool transform_fits(size_t n) const;
    void prepare(int m) const;
    void transform(UINT64 *a, int m, int threads, bool inverse) const;
    template <bool Four>
    void transform_in(UINT64 *a, int m, int threads, bool inverse, int level, size_t index) const;
    UINT64 reduce(UINT64 x) const;  // a transform's entry to [0, p)
    void transform_product(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c, int threads) const;
    struct Operand {  // of a cyclic product: c[i] = (a * b)[from + i] for i < n
        const UINT64 *b;
        size_t nb, from, n;
        UINT64 *c;
    };
    void cyclic(const UINT64 *a, size_t na, const Operand *bs, size_t count, int m, int threads) const;

    UINT64 p_;
    RECIP R_;
    int threads_, k_;
    Crossovers cross_;
    std::unique_ptr<Tables> tables_;
};

// The subproduct tree of x - m_j for n points (n >= 1; the points need not
// be distinct): the product at the root, and evaluation at all points.
class ProductTree {
public:
    ProductTree(const PolyRing &R, const UINT64 *m, size_t n);
    // prod (x - m_j): monic, n + 1 words.
    const std::vector<UINT64> &product() const;
    // values[j] = a(m_j) for j < n; na >= 0.
    void evaluate(const UINT64 *a, size_t na, UINT64 *values) const;

private:
    const std::vector<UINT64> &root_inverse() const;
    struct Cache {
        std::mutex lock;
        std::vector<UINT64> inverse;  // 1 / rev(product) mod x^n, once evaluated
    };

    // The nodes of a level side by side: node i in words[start[i] ..
    // start[i + 1]).
    struct Level {
        Words words;
        std::vector<size_t> start;
        size_t count() const { return start.size() - 1; }
        size_t size(size_t i) const { return start[i + 1] - start[i]; }
        const UINT64 *node(size_t i) const { return words.data() + start[i]; }
    };

    const PolyRing &R_;
    size_t n_;
    std::vector<Level> levels_;  // levels_[0]: the linear factors; the top one's words in product_
    std::vector<UINT64> product_;
    std::shared_ptr<Cache> cache_ = std::make_shared<Cache>();
};

}  // namespace sparse_interp

#endif
