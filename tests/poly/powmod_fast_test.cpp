// polpowmod64s from the degree at which it reduces by the inverse of the
// reversed modulus, against the classical loop built from the exported
// square, product and division, across that threshold and the degree up to
// which its arrays fit the stack scratch; and the root finder above it.
#include <gtest/gtest.h>

#include <algorithm>

#include "reference.h"
#include "testkit.h"

using polyref::Poly;
using testkit::P63;

namespace {

// The powering as square-and-multiply with every square and product divided
// by F at once (polsqr64s, polmul64s, poldiv64s): R (dF words) = A^n mod F
// for A reduced, n >= 1.
int classical_power(const Poly &A, int dA, UINT64 n, const Poly &F, int dF, Poly &R, UINT64 p) {
    Poly W(2 * dF - 1);
    R.assign(dF, 0);
    polcopy64s(A.data(), dA, R.data());
    int dR = dA;
    for (int j = 62 - __builtin_clzll(n); j >= 0; --j) {
        int dW = polsqr64s(R.data(), W.data(), dR, p);
        dR = poldiv64s(W.data(), F.data(), dW, dF, p);
        polcopy64s(W.data(), dR, R.data());
        if ((n >> j) & 1) {
            dW = polmul64s(A.data(), R.data(), W.data(), dA, dR, p);
            dR = poldiv64s(W.data(), F.data(), dW, dF, p);
            polcopy64s(W.data(), dR, R.data());
        }
    }
    return dR;
}

// polpowmod64s with guard words after R and W, against classical_power.
void check_power(Poly A, UINT64 n, const Poly &F, UINT64 p) {
    const int dF = (int)F.size() - 1;
    int dA = (int)A.size() - 1;
    Poly Ared = A;
    if (dA >= dF) dA = poldiv64s(Ared.data(), F.data(), dA, dF, p);
    Poly want;
    const int dwant = classical_power(Ared, dA, n, F, dF, want, p);
    polyref::Guarded R(dF), W(2 * dF - 1);
    const int d = polpowmod64s(A.data(), (long long)n, F.data(), (int)A.size() - 1, dF, R.data(), W.data(), p);
    ASSERT_EQ(d, dwant) << "p=" << p << " dF=" << dF << " n=" << n;
    ASSERT_TRUE(vecequal64s(R.data(), want.data(), d + 1)) << "p=" << p << " dF=" << dF << " n=" << n;
    ASSERT_TRUE(R.guards_intact());
    ASSERT_TRUE(W.guards_intact());
    ASSERT_TRUE(vecequal64s(A.data(), Ared.data(), (int)A.size())) << "A reduced in place as by poldiv64s";
}

TEST(PolPowModFast, AgainstClassicalAcrossThresholds) {
    // 288 (from 2^62 on) and 384 (below): the first degrees reduced by the
    // inverse; 1037: the last whose arrays fit the stack scratch. The short
    // products split from length 192 on.
    for (UINT64 p : {P63, (UINT64)101})
        for (int dF : {287, 288, 383, 384, 385, 700, 1037, 1038}) {
            Poly F = polyref::random_poly(dF, p);  // leading word not 1 in general
            check_power(polyref::random_poly(dF + 3, p), 1 + testkit::random_below(1ULL << 12), F, p);
            check_power(polyref::random_poly(dF / 3, p), 1 + testkit::random_below(1ULL << 12), F, p);
            check_power(Poly{testkit::random_below(p), 1}, 1 + testkit::random_below(1ULL << 12), F, p);
        }
}

TEST(PolPowModFast, FullExponentsAndMaximalWords) {
    // A 63-bit exponent, and a modulus and base with every word p - 1 at
    // 2^63 - 25 (sums of products as large as they get in both products).
    const int dF = 600;
    check_power(polyref::random_poly(dF - 1, P63), (P63 - 1) / 2, polyref::random_poly(dF, P63), P63);
    check_power(Poly(dF, P63 - 1), P63 - 2, Poly(dF + 1, P63 - 1), P63);
    check_power(Poly{P63 - 1, 1}, P63 - 1, Poly(dF + 1, P63 - 1), P63);
}

TEST(PolPowModFast, PowerThatVanishes) {
    // x^n mod x^dF is 0 from n = dF on: the zero power is carried through.
    for (UINT64 p : {P63, (UINT64)101}) {
        Poly F(801, 0);
        F[800] = 1;
        check_power(Poly{0, 1}, 1000, F, p);
        check_power(Poly{0, 0, 1}, 777, F, p);
    }
}

// The splitting as the root finder defines it (shift draws, powers, gcds,
// H's roots before G's), with every power by classical_power.
void classical_split(UINT64 *F, int d, UINT64 *roots, UINT64 p) {
    if (d == 1) {
        roots[0] = F[0] == 0 ? 0 : p - F[0];
        return;
    }
    Poly P, G(d + 1);
    int g = 0;
    for (;;) {
        const Poly L = {rand64s((long long)p), 1};
        const Poly Fv(F, F + d + 1);
        const int e = classical_power(L, 1, (p - 1) / 2, Fv, d, P, p);
        if (e <= 0) continue;
        P[0] = add64s(P[0], 1, p);
        polcopy64s(F, d, G.data());
        g = polgcd64s(P.data(), G.data(), e, d, p);
        if (g > 0) break;
    }
    poldiv64s(F, P.data(), d, g, p);
    polcopy64s(P.data(), g - 1, F);
    classical_split(F + g, d - g, roots, p);
    F[g] = 1;
    classical_split(F, g, roots + (d - g), p);
}

// The root finder for F monic with F(0) != 0, as defined, with the power
// x^(p-1) and every splitting power by classical_power.
int classical_roots(Poly F, UINT64 *roots, UINT64 p) {
    const int d = (int)F.size() - 1;
    Poly x;
    const int e = classical_power(Poly{0, 1}, 1, p - 1, F, d, x, p);
    int g = d;
    if (e != 0 || x[0] != 1) {
        x[0] = sub64s(x[0], 1, p);
        g = polgcd64s(F.data(), x.data(), d, e, p);
    }
    if (g == 0) return 0;
    seed = 1;
    mult = 0x5851f42d4c957f2bULL;
    classical_split(F.data(), g, roots, p);
    return g;
}

TEST(PolRootsFast, SameOrderAsTheClassicalPowers) {
    // t = 700: the first powers reduce by the inverse, the later ones (below
    // degree 288 or 384) classically; the roots come out in the same order.
    // Second case: 40 of the roots doubled and a factor x^2 - n without roots
    // (n a non-residue), so the gcd with x^(p-1) - 1 runs at degree 742.
    for (UINT64 p : {P63, (UINT64)65537}) {
        const int t = 700;
        const std::vector<UINT64> r = polyref::distinct_nonzero(t, p);
        std::vector<UINT64> rr = r;
        rr.insert(rr.end(), r.begin(), r.begin() + 40);
        UINT64 n = 2;
        while (polyref::pow_mod(n, (p - 1) / 2, p) == 1) ++n;
        const Poly quad = {p - n, 0, 1};
        for (const Poly &f : {polyref::from_roots(r, p), polyref::mul(polyref::from_roots(rr, p), quad, p)}) {
            const int d = (int)f.size() - 1;
            Poly F = f, roots(d, 0), W(3 * d - 1), want(d, 0);
            const int count = polroots64s(F.data(), d, roots.data(), W.data(), p);
            ASSERT_EQ(count, t) << "p = " << p << ", d = " << d;
            ASSERT_EQ(classical_roots(f, want.data(), p), t);
            ASSERT_EQ(roots, want) << "p = " << p << ", d = " << d;
        }
    }
}

TEST(PolRootsFast, EveryRootOnceAboveTheThreshold) {
    for (UINT64 p : {P63, (1ULL << 59) - 55}) {
        const int t = 600;
        std::vector<UINT64> want = polyref::distinct_nonzero(t, p);
        const Poly f = polyref::from_roots(want, p);
        Poly F = f, roots(t), W(3 * t - 1);
        ASSERT_EQ(polroots64s(F.data(), t, roots.data(), W.data(), p), t);
        Poly F2 = f, roots2(t), W2(3 * t - 1);
        polroots64s(F2.data(), t, roots2.data(), W2.data(), p);
        ASSERT_EQ(roots2, roots) << "the same order on every call";
        std::sort(roots.begin(), roots.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(roots, want);
    }
}

}  // namespace
