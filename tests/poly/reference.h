// Plain references for the dense-polynomial tests: schoolbook algorithms on
// std::vector with unsigned __int128 arithmetic, one reduction per product.
#ifndef SPARSEMOD_TESTS_POLY_REFERENCE_H
#define SPARSEMOD_TESTS_POLY_REFERENCE_H

#include <vector>

#include "testkit.h"

namespace polyref {

using Poly = std::vector<UINT64>;

// Degree of the stripped polynomial held in the first n words of v.
inline int degree(const Poly &v, int n) {
    int d = n - 1;
    while (d >= 0 && v[d] == 0) d--;
    return d;
}

// Degree d, every coefficient random below p; the top one non-zero when
// normalised is set.
inline Poly random_poly(int d, UINT64 p, bool normalised = true) {
    Poly a(d + 1 > 0 ? d + 1 : 0);
    for (auto &w : a) w = testkit::random_below(p);
    if (normalised && d >= 0 && a[d] == 0) a[d] = 1 + testkit::random_below(p - 1);
    return a;
}

// Full product, dA+dB+1 words (unstripped).
inline Poly mul(const Poly &A, const Poly &B, UINT64 p) {
    if (A.empty() || B.empty()) return {};
    Poly C(A.size() + B.size() - 1, 0);
    for (size_t i = 0; i < A.size(); i++)
        for (size_t j = 0; j < B.size(); j++)
            C[i + j] = testkit::ref_addmod(C[i + j], testkit::ref_mulmod(A[i], B[j], p), p);
    return C;
}

inline UINT64 inverse(UINT64 a, UINT64 p) {
    // a^(p-2) by square and multiply with 128-bit products.
    UINT64 r = 1, x = a, e = p - 2;
    while (e) {
        if (e & 1) r = testkit::ref_mulmod(r, x, p);
        x = testkit::ref_mulmod(x, x, p);
        e >>= 1;
    }
    return r;
}

// Schoolbook long division: quotient (dA-dB+1 words) and remainder (dB words).
inline void divrem(const Poly &A, const Poly &B, UINT64 p, Poly &Q, Poly &Rm) {
    const int dA = (int)A.size() - 1, dB = (int)B.size() - 1;
    Poly r = A;
    Q.assign(dA - dB + 1, 0);
    const UINT64 u = inverse(B[dB], p);
    for (int m = dA - dB; m >= 0; m--) {
        UINT64 q = testkit::ref_mulmod(r[dB + m], u, p);
        Q[m] = q;
        for (int j = 0; j <= dB; j++)
            r[j + m] = testkit::ref_submod(r[j + m], testkit::ref_mulmod(q, B[j], p), p);
    }
    Rm.assign(r.begin(), r.begin() + dB);
}

}  // namespace polyref

#endif
