// polgcd64s with its inversion-free end of the sequence against the plain
// remainder sequence built from the exported degree-one step (polsubmulP)
// and division: the same gcd words, result and messages, for primes and for
// composite moduli, where the scaled end meets a non-invertible leading word
// and has to be undone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "poly/linstep.h"
#include "poly_reference.h"
#include "testkit.h"

using polyref::Poly;

namespace {

// The plain sequence: an inversion per degree-one step, the report of
// polsubmulP, "failure" and general division from then on when a step does
// not lower the degree, and the monic result by monic64s.
int plain_gcd(UINT64 *A, UINT64 *B, int dA, int dB, UINT64 p) {
    const RECIP P = recip1(p);
    UINT64 *U = A, *V = B;
    int du = dA, dv = dB;
    if (dB > dA) U = B, du = dB, V = A, dv = dA;
    bool general_only = false;
    for (;;) {
        int g;
        if (!general_only && dv > 0 && du - dv == 1) {
            const UINT64 w = modinv64s((long long)V[dv], (long long)p);
            const UINT64 a = mul64s(U[du], w, p);
            const UINT64 b = mul64s(sub64s(U[du - 1], mul64s(a, V[dv - 1], p), p), w, p);
            g = polsubmulP(U, V, a, b, du, dv, p, P);
            if (g < 0) break;
            if (g >= dv) {
                puts("failure");
                general_only = true;
            }
        } else {
            g = poldiv64s(U, V, du, dv, p);
            if (g < 0) break;
        }
        UINT64 *t = U;
        U = V, du = dv;
        V = t, dv = g;
    }
    if (V != A) polcopy64s(V, dv, A);
    if (dv == 0) A[0] = 1;
    else monic64s(A, dv, p);
    return dv;
}

// Both on copies of a and b: the result, A[0..result] and what was printed.
void check_same(const Poly &a, const Poly &b, UINT64 p) {
    const int dA = (int)a.size() - 1, dB = (int)b.size() - 1;
    Poly A1 = a, B1 = b, A2 = a, B2 = b;
    int d1 = 0, d2 = 0;
    const std::string out1 = testkit::capture_stdout([&] { d1 = polgcd64s(A1.data(), B1.data(), dA, dB, p); });
    const std::string out2 = testkit::capture_stdout([&] { d2 = plain_gcd(A2.data(), B2.data(), dA, dB, p); });
    ASSERT_EQ(d1, d2) << "p=" << p << " dA=" << dA << " dB=" << dB;
    ASSERT_TRUE(vecequal64s(A1.data(), A2.data(), d1 + 1)) << "p=" << p << " dA=" << dA << " dB=" << dB;
    ASSERT_EQ(out1, out2) << "p=" << p << " dA=" << dA << " dB=" << dB;
}

// Degree dA with random words below p, the top one non-zero.
Poly random_words(int d, UINT64 p) { return polyref::random_poly(d, p); }

TEST(PolGcdScaled, SameAsPlainStepsForPrimes) {
    // Degrees on both sides of the scaled range (dividends up to 128),
    // coprime pairs and pairs with a common factor, both orders.
    for (UINT64 p : {testkit::P63, (UINT64)1152921504606846883ULL, (UINT64)101}) {
        for (int d : {1, 2, 7, 8, 9, 30, 47, 48, 49, 60, 100, 127, 128, 129, 160}) {
            check_same(random_words(d, p), random_words(d - 1, p), p);
            check_same(random_words(d, p), random_words(d, p), p);
            check_same(random_words(d / 2, p), random_words(d, p), p);
            const Poly g = random_words(d / 3 + 1, p);
            check_same(polyref::mul(g, random_words(d, p), p), polyref::mul(g, random_words(d - 1, p), p), p);
        }
    }
}

TEST(PolGcdScaled, CompositeModuliKeepThePlainMessages) {
    // Leading words without an inverse turn up often modulo 9, 15 or 25: the
    // scaled end is undone and the plain steps report what they report.
    for (UINT64 m : {(UINT64)9, (UINT64)15, (UINT64)25, (UINT64)1001, (UINT64)4294967311ULL * 3}) {
        for (int d : {2, 5, 12, 30, 47, 100, 140}) {
            for (int rep = 0; rep < 6; ++rep) {
                Poly a(d + 1), b(d);
                for (auto &w : a) w = testkit::random_below(m);
                for (auto &w : b) w = testkit::random_below(m);
                if (a[d] == 0) a[d] = 1;
                if (b[d - 1] == 0) b[d - 1] = 1;
                check_same(a, b, m);
            }
        }
    }
}

TEST(PolGcdScaled, ThreeProductSumAtItsBound) {
    // The sum of three shifted products of the scaled step with every operand
    // p - 1 at 2^63 - 25 (the 128-bit sum carries out), and near it.
    for (UINT64 p : {testkit::P63, (UINT64)1152921504606846883ULL, (UINT64)101}) {
        const RECIP R = recip1(p);
        const unsigned s = (unsigned)R.shift;
        for (UINT64 x : {p - 1, p - 2, p / 2})
            for (UINT64 y : {p - 1, p - 3}) {
                const UINT64 want = (UINT64)(((unsigned __int128)x * y % p) * 3 % p);
                EXPECT_EQ(sparsemod::sum3_mod(x << s, y, x << s, y, x << s, y, R), want) << p;
            }
    }
}

}  // namespace
