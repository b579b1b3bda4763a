#include "fastpoly.h"

#include <gtest/gtest.h>

#include <random>


namespace {

using sparse_interp::PolyRing;
using sparse_interp::ProductTree;

std::vector<UINT64> random_poly(std::mt19937_64 &rng, size_t n, UINT64 p) {
    std::vector<UINT64> a(n);
    for (UINT64 &x : a) x = rng() % p;
    return a;
}

// A few shapes through every operation against plain schoolbook forms.
TEST(FastPoly, OperationsAgreeWithSchoolbook) {
    const UINT64 p = 0x7fffffffffffffe7ULL;  // 2^63 - 25
    std::mt19937_64 rng(5);
    PolyRing R(p);
    for (size_t na : {1, 2, 7, 40}) {
        for (size_t nb : {1, 3, 40}) {
            std::vector<UINT64> a = random_poly(rng, na, p), b = random_poly(rng, nb, p);
            b.back() = b.back() ? b.back() : 1;
            std::vector<UINT64> want(na + nb - 1, 0), c(na + nb - 1);
            for (size_t i = 0; i < na; ++i)
                for (size_t j = 0; j < nb; ++j) want[i + j] = add64s(want[i + j], mulmod64(a[i], b[j], p), p);
            R.mul(a.data(), na, b.data(), nb, c.data());
            EXPECT_EQ(c, want);
            if (na >= nb) {
                std::vector<UINT64> m(na - nb + 1);
                R.middle(a.data(), na, b.data(), nb, m.data());
                EXPECT_EQ(m, std::vector<UINT64>(want.begin() + (nb - 1), want.begin() + na));
            }
            std::vector<UINT64> q, r;
            R.divrem(a.data(), na, b.data(), nb, &q, &r);
            // a == q*b + r
            std::vector<UINT64> back(na, 0);
            for (size_t i = 0; i < q.size(); ++i)
                for (size_t j = 0; j < nb; ++j) back[i + j] = add64s(back[i + j], mulmod64(q[i], b[j], p), p);
            for (size_t i = 0; i < r.size() && i < na; ++i) back[i] = add64s(back[i], r[i], p);
            EXPECT_EQ(back, a);
            ASSERT_EQ(r.size(), nb - 1);
        }
    }
    std::vector<UINT64> pts = random_poly(rng, 37, p), a = random_poly(rng, 50, p), v(37);
    ProductTree T(R, pts.data(), pts.size());
    T.evaluate(a.data(), a.size(), v.data());
    for (size_t j = 0; j < pts.size(); ++j) EXPECT_EQ(v[j], poleval64s(a.data(), 49, pts[j], p));
    for (size_t j = 0; j < pts.size(); ++j) EXPECT_EQ(poleval64s(T.product().data(), 37, pts[j], p), 0u);
}

}  // namespace
