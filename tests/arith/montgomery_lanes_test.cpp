// The four-lane Montgomery product (arith/modmul_x4.h) against the plain
// product, on processors with AVX2.
#include <gtest/gtest.h>

#include "arith/modmul_x4.h"
#include "testkit.h"

using namespace testkit;

#ifdef SPARSEMOD_HAVE_X8

namespace {

// 2^64 mod p.
UINT64 two64(UINT64 p) { return (UINT64)((((unsigned __int128)1) << 64) % p); }

__attribute__((target("avx2"))) void mont4(const sparsemod::Mont4 &M, const UINT64 *a, const UINT64 *b, UINT64 *r) {
    _mm256_storeu_si256((__m256i *)r, M.mul(_mm256_loadu_si256((const __m256i *)a),
                                            _mm256_loadu_si256((const __m256i *)b)));
}

}  // namespace

// a b 2^-64 mod p, checked as r 2^64 = a b mod p and r < p: odd moduli near
// 2^63, 2^62, 2^61 and 2^50, the first factor any word up to 2^62 (and p -
// 1, 0, 1, the largest word below p 2^64 / (p - 1) with b = p - 1), the
// second a residue; a chain of two products undone by
// montgomery_factor(2); montgomery_factor against powers of 2^64.
TEST(MontgomeryLanes, AgreesWithPlainProduct) {
    if (!sparsemod::has_x4()) GTEST_SKIP() << "no AVX2 here";
    for (UINT64 p : {P63, P62, (UINT64)2305843009213693951ULL, (UINT64)1125899906842679ULL /* 2^50 + 55 */,
                     (UINT64)((1ULL << 50) + 1)}) {
        const RECIP R = recip1(p);
        const sparsemod::Mont4 M(R);
        const UINT64 t64 = two64(p);
        EXPECT_EQ(sparsemod::montgomery_factor(0, R), 1u) << p;
        EXPECT_EQ(sparsemod::montgomery_factor(1, R), t64) << p;
        EXPECT_EQ(sparsemod::montgomery_factor(3, R), ref_mulmod(ref_mulmod(t64, t64, p), t64, p)) << p;
        for (int round = 0; round < 500; ++round) {
            UINT64 a[4], b[4], c[4], r[4], s[4];
            for (int l = 0; l < 4; ++l) {
                const int kind = (int)random_below(6);
                a[l] = kind == 0 ? (1ULL << 62) : kind == 1 ? p - 1 : kind == 2 ? 0 : random_below((1ULL << 62) + 1);
                b[l] = kind == 3 ? 1 : kind == 1 ? p - 1 : random_below(p);
                c[l] = random_below(p);
            }
            mont4(M, a, b, r);
            mont4(M, r, c, s);
            for (int l = 0; l < 4; ++l) {
                const UINT64 ab = ref_mulmod(a[l] % p, b[l], p);
                ASSERT_LT(r[l], p);
                ASSERT_EQ(ref_mulmod(r[l], t64, p), ab) << p << " " << a[l] << " " << b[l];
                ASSERT_EQ(ref_mulmod(s[l], sparsemod::montgomery_factor(2, R), p), ref_mulmod(ab, c[l], p));
            }
        }
    }
}

#endif
