// The plain forms of fastpoly.h, on the library's kernels: the transform
// forms replace the products above their crossover.
#include "fastpoly.h"

#include <algorithm>

#include "field.h"

namespace sparse_interp {

struct PolyRing::Tables {};

PolyRing::PolyRing(UINT64 p, int threads) : p_(p), R_(recip1(p)), threads_(std::max(1, threads)), k_(sparse_interp::two_adic(p - 1)) {}

PolyRing::~PolyRing() = default;

void PolyRing::mul(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c) const {
    polmul64s(a, b, c, (int)na - 1, (int)nb - 1, p_);
}

void PolyRing::sqr(const UINT64 *a, size_t n, UINT64 *c) const { polsqr64s(a, c, (int)n - 1, p_); }

void PolyRing::middle(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, UINT64 *c) const {
    std::vector<UINT64> full(na + nb - 1);
    mul(a, na, b, nb, full.data());
    std::copy(full.begin() + (nb - 1), full.begin() + na, c);
}

void PolyRing::inverse(const UINT64 *a, size_t na, size_t n, UINT64 *q) const {
    // Newton: q <- q + q (1 - a q) mod x^2m.
    std::vector<UINT64> g{modinv64s((long long)a[0], (long long)p_)};
    for (size_t m = 1; m < n;) {
        const size_t m2 = std::min(2 * m, n);
        std::vector<UINT64> e(std::min(na, m2) + g.size() - 1), f(m2 + g.size() - 1);
        mul(a, std::min(na, m2), g.data(), g.size(), e.data());
        e.resize(m2, 0);
        // e = a g - 1, zero below x^m
        std::vector<UINT64> hi(e.begin() + m, e.end());
        std::vector<UINT64> corr(hi.size() + g.size() - 1);
        mul(hi.data(), hi.size(), g.data(), g.size(), corr.data());
        g.resize(m2, 0);
        for (size_t i = m; i < m2; ++i) g[i] = neg64s(corr[i - m], p_);
        m = m2;
    }
    std::copy(g.begin(), g.begin() + n, q);
}

void PolyRing::divrem(const UINT64 *a, size_t na, const UINT64 *b, size_t nb, std::vector<UINT64> *q,
                      std::vector<UINT64> *r) const {
    std::vector<UINT64> quo;
    if (na >= nb) {
        const size_t nq = na - nb + 1;
        std::vector<UINT64> ra(a, a + na), rb(b, b + nb), ib(nq), prod(2 * nq - 1);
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
            std::vector<UINT64> qb(quo.size() + nb - 1);
            mul(quo.data(), quo.size(), b, nb, qb.data());
            for (size_t i = 0; i + 1 < nb; ++i) (*r)[i] = sub64s((*r)[i], qb[i], p_);
        }
    }
    if (q) *q = std::move(quo);
}

void PolyRing::evaluate_powers(const UINT64 *a, size_t na, UINT64 w, size_t m, UINT64 *out) const {
    std::vector<UINT64> x(m);
    UINT64 v = 1;
    for (size_t i = 0; i < m; ++i, v = mulrec64(v, w, R_)) x[i] = v;
    if (na == 0) {
        std::fill(out, out + m, 0);
        return;
    }
    polmultieval64s(a, (int)na - 1, x.data(), out, (int)m, p_);
}

ProductTree::ProductTree(const PolyRing &R, const UINT64 *m, size_t n) : R_(R), n_(n) {
    levels_.emplace_back();
    for (size_t j = 0; j < n; ++j) levels_[0].push_back({neg64s(m[j], R.p()), 1});
    while (levels_.back().size() > 1) {
        const auto &below = levels_.back();
        std::vector<std::vector<UINT64>> up;
        for (size_t i = 0; i + 1 < below.size(); i += 2) {
            std::vector<UINT64> c(below[i].size() + below[i + 1].size() - 1);
            R.mul(below[i].data(), below[i].size(), below[i + 1].data(), below[i + 1].size(), c.data());
            up.push_back(std::move(c));
        }
        if (below.size() & 1) up.push_back(below.back());
        levels_.push_back(std::move(up));
    }
}

const std::vector<UINT64> &ProductTree::product() const { return levels_.back()[0]; }

void ProductTree::evaluate(const UINT64 *a, size_t na, UINT64 *values) const {
    // Remainders down the tree.
    std::vector<std::vector<UINT64>> rem(1);
    R_.divrem(a, na, product().data(), product().size(), nullptr, &rem[0]);
    for (size_t l = levels_.size() - 1; l-- > 0;) {
        const auto &nodes = levels_[l];
        std::vector<std::vector<UINT64>> next(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            R_.divrem(rem[i / 2].data(), rem[i / 2].size(), nodes[i].data(), nodes[i].size(), nullptr, &next[i]);
        rem = std::move(next);
    }
    for (size_t j = 0; j < n_; ++j) values[j] = rem[j].empty() ? 0 : rem[j][0];
}

}  // namespace sparse_interp
