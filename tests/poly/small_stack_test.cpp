// The fast products, squares, powers, the root finder, the product of
// linear factors and the many-point evaluation (vector groups) on a thread whose whole stack is 64 KiB: the stack scratch
// bound of the header holds.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>

#include "poly_reference.h"
#include "testkit.h"

using polyref::Poly;

namespace {

struct Work {
    Poly A, B, C, F, R, W, roots, want, lambda_roots, L, T, E;
    int count = 0;
};

void *run_kernels(void *arg) {
    Work &w = *static_cast<Work *>(arg);
    const UINT64 p = testkit::P63;
    polmul64s(w.A.data(), w.B.data(), w.C.data(), 2599, 2599, p);  // one Karatsuba, the largest
    polsqr64s(w.A.data(), w.C.data(), 2641, p);
    polmul64s(w.A.data(), w.B.data(), w.C.data(), 2071, 2071, p);  // Toom-4 levels, the largest
    polsqr64s(w.A.data(), w.C.data(), 2339, p);
    polmul64s(w.A.data(), w.B.data(), w.C.data(), 511, 511, p);  // a Toom-4 level over Karatsuba
    polsqr64s(w.A.data(), w.C.data(), 255, p);
    polmul64s(w.A.data(), w.B.data(), w.C.data(), 3000, 4000, p);  // pieces, halves and blocks
    // An aliased output copied beside the least scratch of halves and blocks.
    std::copy(w.A.begin(), w.A.end(), w.C.begin());
    polmul64s(w.C.data(), w.B.data(), w.C.data(), 3999, 3999, p);
    std::copy(w.A.begin(), w.A.begin() + 3973, w.C.begin());
    polsqr64s(w.C.data(), w.C.data(), 3972, p);
    UINT64 x[2] = {0, 1};
    polpowmod64s(x, (long long)(p - 1), w.F.data(), 1, 1000, w.R.data(), w.W.data(), p);
    Poly F = w.F, W(3 * 1000 - 1);
    w.count = polroots64s(F.data(), 1000, w.roots.data(), W.data(), p);
    const int n = (int)w.lambda_roots.size();  // halves beyond one Karatsuba
    polLambda64s(w.lambda_roots.data(), n, w.L.data(), w.T.data(), p);
    polmultieval64s(w.A.data(), 300, w.B.data(), w.E.data(), (int)w.E.size(), p);
    return nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(SmallStack, FastPathsRunIn64KiB) {
    // The sanitizers enlarge every frame; there the stack is not measured.
    if (kSanitized) GTEST_SKIP() << "frames are larger under the address sanitizer";
    const UINT64 p = testkit::P63;
    Work w;
    w.A = polyref::random_poly(4000, p);
    w.B = polyref::random_poly(4000, p);
    w.C.assign(8001, 0);
    w.want = polyref::distinct_nonzero(1000, p);
    w.F = polyref::from_roots(w.want, p);
    w.R.assign(1000, 0);
    w.W.assign(2 * 1000 - 1, 0);
    w.roots.assign(1000, 0);
    w.lambda_roots = polyref::random_poly(5299, p);
    w.L.assign(5301, 0);
    w.T.assign(5300, 0);
    w.E.assign(101, 0);
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 * 1024), 0);
    pthread_t th;
    ASSERT_EQ(pthread_create(&th, &attr, run_kernels, &w), 0);
    ASSERT_EQ(pthread_join(th, nullptr), 0);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(w.count, 1000);
    std::sort(w.roots.begin(), w.roots.end());
    std::sort(w.want.begin(), w.want.end());
    EXPECT_EQ(w.roots, w.want);
    EXPECT_EQ(w.L, polyref::from_roots(w.lambda_roots, p));
    for (int i = 0; i < (int)w.E.size(); ++i) ASSERT_EQ(w.E[i], poleval64s(w.A.data(), 300, w.B[i], p)) << i;
}

}  // namespace
