// Bounds of every function of the dense-polynomial and interpolation
// subsystems: one table, one row per function, each call made with every
// caller array exactly as large as its contract says (outputs aliased to
// inputs where the contract allows it) and followed by guard words. The
// guards must keep their marker; under the address sanitizer they are also
// poisoned, so a read past an array stops the test at the access.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "poly_reference.h"
#include "guard_words.h"

namespace {

using polyref::Poly;
using testkit::GuardWords;

constexpr UINT64 p = testkit::P63;

// The guarded arrays of one call.
class Arrays {
public:
    // n words (none for n <= 0), the first a.size() of them loaded from a.
    UINT64 *make(long long n, const Poly &a = {}) {
        all_.push_back(std::make_unique<GuardWords>(n));
        all_.back()->load(a);
        return all_.back()->data();
    }
    // n ints from c.
    int *ints(const std::vector<int> &c) {
        ints_.push_back(std::make_unique<testkit::Guarded<int>>((long long)c.size()));
        ints_.back()->load(c);
        return ints_.back()->data();
    }
    bool intact() const {
        return std::all_of(all_.begin(), all_.end(), [](const std::unique_ptr<GuardWords> &g) { return g->intact(); }) &&
               std::all_of(ints_.begin(), ints_.end(), [](const std::unique_ptr<testkit::Guarded<int>> &g) { return g->intact(); });
    }

private:
    std::vector<std::unique_ptr<GuardWords>> all_;
    std::vector<std::unique_ptr<testkit::Guarded<int>>> ints_;
};

// Degree d with every word p - 1 but a random top (the widest sums).
Poly wide(int d) {
    Poly a((size_t)std::max(d + 1, 0), p - 1);
    if (d >= 0) a[d] = 1 + testkit::random_below(p - 1);
    return a;
}

// Distinct non-zero roots and their monic product.
Poly split_poly(int d, std::vector<UINT64> *roots = nullptr) {
    std::vector<UINT64> r = polyref::distinct_nonzero(d, p);
    if (roots) *roots = r;
    return polyref::from_roots(r, p);
}

typedef std::function<void(Arrays &, int)> Call;
struct Row {
    const char *name;
    Call call;
};

const Row kRows[] = {
    {"vecfill64s", [](Arrays &m, int d) { vecfill64s(5, m.make(d), d); }},
    {"polcopy64s", [](Arrays &m, int d) {
         UINT64 *A = m.make(d + 1, wide(d));
         polcopy64s(A, d, m.make(d + 1));
         polcopy64s(A, d, A);
     }},
    {"polrand64s", [](Arrays &m, int d) { polrand64s(m.make(d + 1), d, p); }},
    {"vecprint64s", [](Arrays &m, int d) {
         UINT64 *v = m.make(d, wide(d));
         testkit::capture_stdout([&] { vecprint64s(v, d); });
     }},
    {"vecequal64s", [](Arrays &m, int d) { vecequal64s(m.make(d, wide(d)), m.make(d, wide(d)), d); }},
    {"polprint64s", [](Arrays &m, int d) {
         UINT64 *A = m.make(d + 1, wide(d));
         testkit::capture_stdout([&] { polprint64s(A, d); });
     }},
    {"polequal64s", [](Arrays &m, int d) {
         Poly a = wide(d);
         polequal64s(m.make(d + 1, a), m.make(d + 1, a), d);
     }},
    {"poleval64s", [](Arrays &m, int d) { poleval64s(m.make(d + 1, wide(d)), d, p - 1, p); }},
    {"polmultieval64s", [](Arrays &m, int d) {
         UINT64 *A = m.make(d + 1, wide(d)), *X = m.make(d, wide(d));
         polmultieval64s(A, d, X, m.make(d), d, p);
         polmultieval64s(A, d, X, X, d, p);  // Y = X
     }},
    {"poladd64s", [](Arrays &m, int d) {
         const int e = d / 2;
         UINT64 *A = m.make(d + 1, wide(d)), *B = m.make(d + 1, wide(e));
         poladd64s(A, B, m.make(d + 1), d, e, p);
         poladd64s(A, B, A, d, e, p);  // C = A
         poladd64s(A, B, B, e, d, p);  // C = B, the longer one
     }},
    {"polsub64s", [](Arrays &m, int d) {
         const int e = d / 2;
         UINT64 *A = m.make(d + 1, wide(d)), *B = m.make(d + 1, wide(e));
         polsub64s(A, B, m.make(d + 1), d, e, p);
         polsub64s(A, B, A, d, e, p);
         polsub64s(A, B, B, e, d, p);
     }},
    {"polscamul64s", [](Arrays &m, int d) { polscamul64s(p - 1, m.make(d + 1, wide(d)), d, p); }},
    {"monic64s", [](Arrays &m, int d) { monic64s(m.make(d + 1, wide(d)), d, p); }},
    {"poldiff64s", [](Arrays &m, int d) {
         UINT64 *A = m.make(d + 1, wide(d));
         poldiff64s(A, d, m.make(d), p);
         poldiff64s(A, d, A, p);  // D = A
     }},
    {"poltranslate64s", [](Arrays &m, int d) { poltranslate64s(m.make(d + 1, wide(d)), d, p - 1, m.make(d + 1), p); }},
    {"polmul64s", [](Arrays &m, int d) {
         const int e = d / 2 + 1;
         UINT64 *A = m.make(d + e + 1, wide(d)), *B = m.make(d + e + 1, wide(e));
         polmul64s(A, B, m.make(d + e + 1), d, e, p);
         polmul64s(A, B, B, d, e, p);  // C = B
         polmul64s(A, B, A, d, e, p);  // C = A
     }},
    {"polsqr64s", [](Arrays &m, int d) {
         UINT64 *A = m.make(2 * d + 1, wide(d));
         polsqr64s(A, m.make(2 * d + 1), d, p);
         polsqr64s(A, A, d, p);  // C = A
     }},
    {"poldiv64s", [](Arrays &m, int d) {
         const int e = d / 2;
         poldiv64s(m.make(d + 1, wide(d)), m.make(e + 1, wide(e)), d, e, p);
     }},
    {"polsubmul", [](Arrays &m, int d) {
         // dB >= dA: A is extended to dB + 1 first.
         polsubmul(m.make(d + 2, wide(d)), m.make(d + 1, wide(d)), p - 1, p - 2, d, d, p);
     }},
    {"polsubmulP", [](Arrays &m, int d) {
         UINT64 *A = m.make(d + 2, wide(d)), *B = m.make(d + 1, wide(d));
         testkit::capture_stdout([&] { polsubmulP(A, B, p - 1, p - 2, d, d, p, recip1(p)); });
     }},
    {"polgcd64s", [](Arrays &m, int d) {
         const int e = d / 2;
         polgcd64s(m.make(d + 1, wide(d)), m.make(e + 1, wide(e)), d, e, p);
     }},
    {"polgcdext64s", [](Arrays &m, int d) {
         const int e = d / 2, k = d + 1;
         int dG, dS, dT;
         polgcdext64s(m.make(d + 1, wide(d)), m.make(e + 1, wide(e)), d, e, m.make(k), m.make(k), m.make(k), &dG, &dS,
                      &dT, m.make(2 * k), p);
         polgcdext64s(m.make(e + 1, wide(e)), m.make(d + 1, wide(d)), e, d, m.make(k), nullptr, m.make(k), &dG, &dS,
                      &dT, m.make(2 * k), p);
     }},
    {"polpowmod64s", [](Arrays &m, int d) {
         const int f = d + 1;
         polpowmod64s(m.make(2 * f + 1, wide(2 * f)), (long long)p, m.make(f + 1, wide(f)), 2 * f, f, m.make(f),
                      m.make(2 * f - 1), p);
         polpowmod64s(m.make(2, wide(1)), (long long)p - 2, m.make(f + 1, wide(f)), 1, f, m.make(f), m.make(2 * f - 1), p);
     }},
    {"polsplit64s", [](Arrays &m, int d) {
         const int k = d + 1;
         seed = 1, mult = 0x5851f42d4c957f2bULL;  // a seeded generator, as polroots64s leaves it
         polsplit64s(m.make(k + 1, split_poly(k)), k, m.make(k), m.make(3 * k - 1), p);
     }},
    {"polroots64s", [](Arrays &m, int d) {
         // Distinct non-zero roots, a zero root, and a factor without roots.
         Poly f = polyref::mul(split_poly(d), Poly{0, 0, 1}, p);
         f = polyref::mul(f, Poly{1, 0, 1}, p);
         const int k = polyref::deg(f);
         polroots64s(m.make(k + 1, f), k, m.make(k), m.make(3 * k - 1), p);
     }},
    {"BerlekampMassey64s", [](Arrays &m, int d) {
         // A sum of d geometric terms, 2d + 1 of its values.
         std::vector<UINT64> r;
         split_poly(d, &r);
         const int N = 2 * d + 1;
         Poly a((size_t)N, 0);
         for (UINT64 x : r)
             for (int i = 0; i < N; ++i) a[i] = testkit::ref_addmod(a[i], testkit::ref_powmod(x, (UINT64)i, p), p);
         BerlekampMassey64s(m.make(N, a), N, m.make(N / 2 + 1), m.make(6 * (N / 2) + 3), p);
     }},
    {"polLambda64s", [](Arrays &m, int d) { polLambda64s(m.make(d, wide(d)), d, m.make(d + 1), m.make(d), p); }},
    {"VandermondeMatrix", [](Arrays &m, int d) { VandermondeMatrix(m.make((long long)d * d), d, m.make(d, wide(d)), p); }},
    {"evalinit64s", [](Arrays &m, int d) { evalinit64s(m.make(d, Poly((size_t)d, p + 5)), d, p - 1, p); }},
    {"evalnext64s", [](Arrays &m, int d) { evalnext64s(m.make(d, wide(d)), m.make(d, wide(d)), d, p); }},
    {"evaladd64s", [](Arrays &m, int d) {
         // Groups of sizes 0, 1, 2, ... (d + 1 of them), V exactly their total.
         std::vector<int> c((size_t)d + 1);
         for (int g = 0; g <= d; ++g) c[g] = g % 3;
         const int total = std::accumulate(c.begin(), c.end(), 0);
         evaladd64s(m.make(total, wide(total)), 0, m.ints(c), d, m.make(d + 1), p);
     }},
    {"powmodPnew", [](Arrays &m, int d) {
         const UINT64 a = p - 1 - (UINT64)d;
         Poly t(64);
         for (UINT64 j = 0; j < 64; ++j) t[j] = testkit::ref_powmod(a, j, p);
         powmodPnew(a, (long long)(p - 2) >> d, m.make(64, t), recip1(p));
     }},
};

}  // namespace

TEST(GuardWords, EveryPolynomialAndInterpolationFunctionStaysInItsArrays) {
    for (const Row &row : kRows)
        for (int d : {0, 1, 2, 5, 17}) {
            Arrays m;
            row.call(m, d);
            EXPECT_TRUE(m.intact()) << row.name << " at size " << d;
        }
}
