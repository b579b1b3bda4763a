// Plain reference arithmetic on dense polynomials (std::vector, constant term
// first, empty = zero polynomial) with unsigned __int128 products, for the
// randomized checks of the GCD, root and interpolation kernels.
#ifndef SPARSEMOD_TESTS_REF_DENSE_H
#define SPARSEMOD_TESTS_REF_DENSE_H

#include <vector>

#include "testkit.h"

namespace refdense {

using Poly = std::vector<UINT64>;

inline int deg(const Poly &a) { return (int)a.size() - 1; }

inline Poly trimmed(Poly a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
    return a;
}

// The words A[0..d] as a polynomial (d = -1: zero).
inline Poly from_words(const UINT64 *A, int d) { return trimmed(Poly(A, A + d + 1)); }

inline UINT64 pow_mod(UINT64 a, UINT64 n, UINT64 p) {
    UINT64 r = 1 % p;
    for (; n; n >>= 1) {
        if (n & 1) r = testkit::ref_mulmod(r, a, p);
        a = testkit::ref_mulmod(a, a, p);
    }
    return r;
}
inline UINT64 inv_mod(UINT64 a, UINT64 p) { return pow_mod(a, p - 2, p); }

inline Poly add(const Poly &a, const Poly &b, UINT64 p) {
    Poly c(a.size() > b.size() ? a.size() : b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) c[i] = a[i];
    for (size_t i = 0; i < b.size(); ++i) c[i] = testkit::ref_addmod(c[i], b[i], p);
    return trimmed(c);
}

inline Poly mul(const Poly &a, const Poly &b, UINT64 p) {
    if (a.empty() || b.empty()) return {};
    Poly c(a.size() + b.size() - 1, 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            c[i + j] = testkit::ref_addmod(c[i + j], testkit::ref_mulmod(a[i], b[j], p), p);
    return trimmed(c);
}

// Remainder of a by a non-zero b.
inline Poly rem(Poly a, const Poly &b, UINT64 p) {
    a = trimmed(a);
    const UINT64 u = inv_mod(b.back(), p);
    while (a.size() >= b.size()) {
        UINT64 q = testkit::ref_mulmod(a.back(), u, p);
        size_t sh = a.size() - b.size();
        for (size_t j = 0; j < b.size(); ++j)
            a[sh + j] = testkit::ref_submod(a[sh + j], testkit::ref_mulmod(q, b[j], p), p);
        a = trimmed(a);
    }
    return a;
}

inline Poly monic(Poly a, UINT64 p) {
    if (a.empty()) return a;
    UINT64 u = inv_mod(a.back(), p);
    for (auto &c : a) c = testkit::ref_mulmod(c, u, p);
    return a;
}

// Monic gcd by the plain Euclidean algorithm.
inline Poly gcd(Poly a, Poly b, UINT64 p) {
    a = trimmed(a), b = trimmed(b);
    while (!b.empty()) {
        Poly r = rem(a, b, p);
        a = b;
        b = r;
    }
    return monic(a, p);
}

inline UINT64 eval(const Poly &a, UINT64 x, UINT64 p) {
    UINT64 r = 0;
    for (size_t i = a.size(); i-- > 0;) r = testkit::ref_addmod(testkit::ref_mulmod(r, x, p), a[i], p);
    return r;
}

// A random polynomial of degree d with a non-zero leading coefficient.
inline Poly random_poly(int d, UINT64 p) {
    Poly a(d + 1);
    for (auto &c : a) c = testkit::random_below(p);
    if (d >= 0) a[d] = 1 + testkit::random_below(p - 1);
    return a;
}

// prod (x - r_i), monic.
inline Poly from_roots(const std::vector<UINT64> &r, UINT64 p) {
    Poly f = {1};
    for (UINT64 x : r) f = mul(f, Poly{(p - x) % p, 1}, p);
    return f;
}

// t distinct values in [1, p).
inline std::vector<UINT64> distinct_nonzero(int t, UINT64 p) {
    std::vector<UINT64> r;
    while ((int)r.size() < t) {
        UINT64 x = 1 + testkit::random_below(p - 1);
        bool seen = false;
        for (UINT64 y : r) seen = seen || y == x;
        if (!seen) r.push_back(x);
    }
    return r;
}

// An array with `guard` extra words after n words, all set to a marker, to
// show that a call writes nothing beyond the size it is given.
constexpr UINT64 kGuard = 0xdeadbeefcafef00dULL;
struct Guarded {
    std::vector<UINT64> w;
    size_t n;
    explicit Guarded(size_t n_, size_t guard = 4) : w(n_ + guard, kGuard), n(n_) {}
    UINT64 *data() { return w.data(); }
    bool guards_intact() const {
        for (size_t i = n; i < w.size(); ++i)
            if (w[i] != kGuard) return false;
        return true;
    }
    void load(const Poly &a) {
        for (size_t i = 0; i < a.size(); ++i) w[i] = a[i];
    }
};

}  // namespace refdense

#endif
