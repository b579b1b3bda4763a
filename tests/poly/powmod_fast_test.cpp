// polpowmod64s from the degree at which it reduces by the inverse of the
// reversed modulus, against the classical loop built from the exported
// square, product and division, across that threshold and the degree up to
// which its arrays fit the stack scratch; and the root finder above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "guard_words.h"
#include "poly_reference.h"
#include "testkit.h"

using polyref::Poly;
using testkit::GuardWords;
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
    GuardWords R(dF), W(2 * dF - 1);
    const int d = polpowmod64s(A.data(), (long long)n, F.data(), (int)A.size() - 1, dF, R.data(), W.data(), p);
    ASSERT_EQ(d, dwant) << "p=" << p << " dF=" << dF << " n=" << n;
    ASSERT_TRUE(vecequal64s(R.data(), want.data(), d + 1)) << "p=" << p << " dF=" << dF << " n=" << n;
    ASSERT_TRUE(R.intact());
    ASSERT_TRUE(W.intact());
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
        while (testkit::ref_powmod(n, (p - 1) / 2, p) == 1) ++n;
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

// The root finder as defined, from exported steps only: made monic, zero
// roots first, x^(p-1) mod F by its own powering, the gcd with x^(p-1) - 1,
// the generator reset and polsplit64s. Returns the count; roots in order.
int separate_route(Poly F, Poly &roots, UINT64 p) {
    int d = (int)F.size() - 1;
    roots.assign(d, 0);
    int n = 0;
    const UINT64 w = testkit::ref_inverse(F[d], p);
    for (UINT64 &c : F) c = testkit::ref_mulmod(c, w, p);
    int k = 0;
    while (k < d && F[k] == 0) ++k;
    if (k > 0) roots[n++] = 0;
    F.erase(F.begin(), F.begin() + k);
    d -= k;
    if (d == 0) return n;
    Poly X = {0, 1}, R(d), W(2 * d - 1);
    const int e = polpowmod64s(X.data(), (long long)(p - 1), F.data(), 1, d, R.data(), W.data(), p);
    int g = d;
    if (e != 0 || R[0] != 1) {
        R[0] = sub64s(R[0], 1, p);
        g = polgcd64s(F.data(), R.data(), d, e, p);
    }
    if (g == 0) return n;
    seed = 1;
    mult = 0x5851f42d4c957f2bULL;
    Poly W3(3 * g - 1 > 0 ? 3 * g - 1 : 1);
    polsplit64s(F.data(), g, roots.data() + n, W3.data(), p);
    return n + g;
}

// polroots64s on a copy of f against separate_route, both from the generator
// state (s0, m0): the count, every root in order, the state afterwards.
void expect_separate_route(const Poly &f, UINT64 p, UINT64 s0, UINT64 m0) {
    const int d = (int)f.size() - 1;
    seed = s0;
    mult = m0;
    Poly want;
    const int wcount = separate_route(f, want, p);
    const UINT64 wseed = seed, wmult = mult;
    seed = s0;
    mult = m0;
    Poly F = f, roots(d, 0), W(3 * d - 1);
    const int count = polroots64s(F.data(), d, roots.data(), W.data(), p);
    ASSERT_EQ(count, wcount) << "p = " << p << ", d = " << d;
    ASSERT_TRUE(std::equal(want.begin(), want.begin() + count, roots.begin())) << "p = " << p << ", d = " << d;
    EXPECT_EQ(seed, wseed) << "p = " << p << ", d = " << d;
    EXPECT_EQ(mult, wmult) << "p = " << p << ", d = " << d;
}

TEST(PolRootsFast, SharedFirstPowerAsTheSeparateRoute) {
    // From degree 8 on, for an odd prime, the first splitting power also
    // gives x^(p-1) mod F. Against the separate powerings: the count, every
    // root in order, and the generator state after the call, for F with
    // every root in the field (the gcd is F), with roots doubled, a zero
    // root and a factor without roots (the gcd is smaller), with one root
    // and with none (the generator untouched), not monic; on both sides of
    // degree 8.
    for (UINT64 p : {P63, (UINT64)101, (UINT64)65537}) {
        UINT64 n = 2;
        while (testkit::ref_powmod(n, (p - 1) / 2, p) == 1) ++n;
        Poly quad = {p - n, 0, 1};  // x^2 - n, no roots
        Poly none = {1};
        for (int i = 0; i < 20; ++i) none = polyref::mul(none, quad, p);
        for (int t : {7, 8, 9, 33, 90}) {
            const std::vector<UINT64> r = polyref::distinct_nonzero(t, p);
            std::vector<UINT64> rr = r;
            rr.insert(rr.end(), r.begin(), r.begin() + 5);
            rr.push_back(0);
            Poly scaled = polyref::from_roots(r, p);
            for (UINT64 &c : scaled) c = testkit::ref_mulmod(c, 7, p);
            const Poly cases[] = {polyref::from_roots(r, p), polyref::mul(polyref::from_roots(rr, p), quad, p),
                                  scaled, polyref::mul(polyref::from_roots({r[0]}, p), none, p),
                                  polyref::mul(none, polyref::from_roots({r[1], r[1]}, p), p), none};
            for (const Poly &f : cases) {
                SCOPED_TRACE("t = " + std::to_string(t));
                expect_separate_route(f, p, 12345, 678910);
            }
        }
    }
}

TEST(PolRootsFast, SharedFirstPowerWhenTheFirstShiftIsARoot) {
    // F with x + c as a factor, c the first shift the root finder draws: for
    // F = (x + c)^9 the first power is zero modulo F (one root, -c); with
    // further roots it vanishes at -c and the split goes on. Against the
    // separate powerings, as above.
    for (UINT64 p : {P63, (UINT64)101, (UINT64)65537}) {
        seed = 1;
        mult = 0x5851f42d4c957f2bULL;
        const UINT64 c = rand64s((long long)p);
        const UINT64 r0 = c == 0 ? 0 : p - c;  // the root of x + c
        std::vector<UINT64> others;
        for (UINT64 r : polyref::distinct_nonzero(12, p))
            if (r != r0) others.push_back(r);
        Poly power = {1};
        for (int i = 0; i < 9; ++i) power = polyref::mul(power, Poly{c, 1}, p);
        std::vector<UINT64> with_root = others;
        with_root.insert(with_root.begin() + 3, r0);
        const Poly cases[] = {power, polyref::mul(power, polyref::from_roots({others[0], others[1]}, p), p),
                              polyref::from_roots(with_root, p)};
        for (const Poly &f : cases) expect_separate_route(f, p, 777, 999);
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
