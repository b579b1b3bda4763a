// Plain references for the dense-polynomial and interpolation tests and the
// polynomial fuzz target: schoolbook algorithms on std::vector (constant term
// first, empty = zero polynomial) on testkit's 128-bit word references.
// The moduli are primes.
#ifndef SPARSEMOD_TESTS_SUPPORT_POLY_REFERENCE_H
#define SPARSEMOD_TESTS_SUPPORT_POLY_REFERENCE_H

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "testkit.h"

namespace polyref {

// Primes for randomized checks: where the delayed-reduction bounds are tight
// (2^63 - 25), loose, or tiny.
const UINT64 kPrimes[] = {testkit::P63, testkit::P62, (1ULL << 59) - 55, 4294967291ULL, 101, 3, 2};

using Poly = std::vector<UINT64>;

// Degree of the stripped polynomial held in the first n words of v.
inline int degree(const Poly &v, int n) {
    int d = n - 1;
    while (d >= 0 && v[d] == 0) d--;
    return d;
}

// Degree of a trimmed polynomial: its size less one (-1 for zero).
inline int deg(const Poly &a) { return (int)a.size() - 1; }

inline Poly trimmed(Poly a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
    return a;
}

// The words A[0..d] as a trimmed polynomial (d = -1: zero).
inline Poly from_words(const UINT64 *A, int d) { return trimmed(Poly(A, A + d + 1)); }

// Degree d, every coefficient random below p, the top one non-zero (d = -1:
// zero).
inline Poly random_poly(int d, UINT64 p) {
    Poly a(d + 1 > 0 ? d + 1 : 0);
    for (auto &w : a) w = testkit::random_below(p);
    if (d >= 0 && a[d] == 0) a[d] = 1 + testkit::random_below(p - 1);
    return a;
}

using testkit::ref_inverse;
using testkit::ref_powmod;

// Sum, trimmed.
inline Poly add(const Poly &a, const Poly &b, UINT64 p) {
    Poly c(a.size() > b.size() ? a.size() : b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) c[i] = a[i];
    for (size_t i = 0; i < b.size(); ++i) c[i] = testkit::ref_addmod(c[i], b[i], p);
    return trimmed(c);
}

// Full schoolbook product, dA+dB+1 words (unstripped; the product of two
// trimmed polynomials is trimmed, p being prime).
inline Poly mul(const Poly &A, const Poly &B, UINT64 p) {
    if (A.empty() || B.empty()) return {};
    Poly C(A.size() + B.size() - 1, 0);
    for (size_t i = 0; i < A.size(); i++)
        for (size_t j = 0; j < B.size(); j++)
            C[i + j] = testkit::ref_addmod(C[i + j], testkit::ref_mulmod(A[i], B[j], p), p);
    return C;
}

// The schoolbook product with each coefficient's products summed exactly
// (a 128-bit sum plus a carry word) and reduced once: the same words as mul,
// fast enough to check products of degree several thousand.
inline Poly mul_summed(const Poly &A, const Poly &B, UINT64 p) {
    if (A.empty() || B.empty()) return {};
    const int na = (int)A.size(), nb = (int)B.size();
    Poly C(na + nb - 1);
    for (int k = 0; k < na + nb - 1; k++) {
        unsigned __int128 s = 0;
        UINT64 carry = 0;
        for (int i = k - nb + 1 > 0 ? k - nb + 1 : 0; i < na && i <= k; i++) {
            const unsigned __int128 t = (unsigned __int128)A[i] * B[k - i];
            s += t;
            carry += s < t;
        }
        // carry*2^128 + s, reduced by two steps of 64 bits.
        unsigned __int128 r = carry % p;
        r = ((r << 64) | (UINT64)(s >> 64)) % p;
        r = ((r << 64) | (UINT64)s) % p;
        C[k] = (UINT64)r;
    }
    return C;
}

// Schoolbook long division by B with B[dB] non-zero and dA >= dB: quotient
// (dA-dB+1 words) and remainder (dB words, unstripped).
inline void divrem(const Poly &A, const Poly &B, UINT64 p, Poly &Q, Poly &Rm) {
    const int dA = (int)A.size() - 1, dB = (int)B.size() - 1;
    Poly r = A;
    Q.assign(dA - dB + 1, 0);
    const UINT64 u = ref_inverse(B[dB], p);
    for (int m = dA - dB; m >= 0; m--) {
        UINT64 q = testkit::ref_mulmod(r[dB + m], u, p);
        Q[m] = q;
        for (int j = 0; j <= dB; j++)
            r[j + m] = testkit::ref_submod(r[j + m], testkit::ref_mulmod(q, B[j], p), p);
    }
    Rm.assign(r.begin(), r.begin() + dB);
}

// Remainder of a by a trimmed non-zero b, trimmed.
inline Poly rem(Poly a, const Poly &b, UINT64 p) {
    a = trimmed(a);
    if (a.size() < b.size()) return a;
    Poly Q, R;
    divrem(a, b, p, Q, R);
    return trimmed(R);
}

inline Poly monic(Poly a, UINT64 p) {
    if (a.empty()) return a;
    UINT64 u = ref_inverse(a.back(), p);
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

// a^n mod a trimmed non-zero f, by square and multiply on the schoolbook
// product and long division above (n = 0: {1}, reduced modulo f).
inline Poly powmod(Poly a, UINT64 n, const Poly &f, UINT64 p) {
    Poly r = rem({1}, f, p);
    a = rem(a, f, p);
    for (; n; n >>= 1) {
        if (n & 1) r = rem(mul(r, a, p), f, p);
        a = rem(mul(a, a, p), f, p);
    }
    return r;
}

inline UINT64 eval(const Poly &a, UINT64 x, UINT64 p) {
    UINT64 r = 0;
    for (size_t i = a.size(); i-- > 0;) r = testkit::ref_addmod(testkit::ref_mulmod(r, x, p), a[i], p);
    return r;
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

// One row of a table-driven test: a named group of checks.
struct NamedCheck {
    const char *name;
    std::function<void()> check;
};

// Runs every row, each failure traced to its row's name.
template <size_t N>
void run_checks(const NamedCheck (&rows)[N]) {
    for (const NamedCheck &row : rows) {
        SCOPED_TRACE(row.name);
        row.check();
    }
}

}  // namespace polyref

#endif
