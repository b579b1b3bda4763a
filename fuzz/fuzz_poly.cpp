// Dense polynomials and Berlekamp-Massey against plain references: product,
// square, division, gcd, extended gcd, powering modulo F, roots, and the
// feedback polynomial, with every caller array exactly sized and followed
// by guard words, and the output aliasing an input where the contract
// allows it.
#include <algorithm>

#include "fuzz_common.h"
#include "poly_reference.h"

using fuzz::Guarded;
using polyref::Poly;

namespace {

// Sizes: small ones mostly (the classical kernels, the ends of the
// remainder sequences), now and then large ones (sub-quadratic products and
// squares, the general division steps of long remainder sequences, long
// Berlekamp-Massey sequences).
struct Sizes {
    bool large;
    int deg() const { return large ? 300 : 40; }   // products, dividends
    int divisor() const { return large ? 150 : 25; }
    int gcd() const { return large ? 160 : 20; }   // gcd and gcdext inputs
    int common() const { return large ? 40 : 8; }  // their common factor
    int roots() const { return large ? 40 : 16; }  // planted roots
    int terms() const { return large ? 200 : 48; } // Berlekamp-Massey
};

// Degree in [lo, hi].
int degree(FuzzedDataProvider &in, int lo, int hi) { return in.ConsumeIntegralInRange<int>(lo, hi); }

// d + 1 residues (none for d = -1); the top one non-zero when normalised.
Poly poly(FuzzedDataProvider &in, int d, UINT64 p, bool normalised) {
    Poly a(d + 1 > 0 ? d + 1 : 0);
    for (auto &w : a) w = fuzz::residue(in, p);
    if (normalised && d >= 0 && a[d] == 0) a[d] = 1 + fuzz::word(in) % (p - 1);
    return a;
}

// The first n words of a guarded array.
Poly words_of(Guarded &g, int n) { return g.words(n); }

Poly ref_powmod(Poly a, UINT64 n, const Poly &f, UINT64 p) {
    Poly r = {1};
    a = polyref::rem(a, f, p);
    for (; n; n >>= 1) {
        if (n & 1) r = polyref::rem(polyref::mul(r, a, p), f, p);
        a = polyref::rem(polyref::mul(a, a, p), f, p);
    }
    return polyref::trimmed(r);
}

void check_mul(FuzzedDataProvider &in, UINT64 p, bool square, Sizes z) {
    const int dA = degree(in, -1, z.deg()), dB = square ? dA : degree(in, -1, z.deg());
    const Poly A = poly(in, dA, p, false), B = square ? A : poly(in, dB, p, false);
    const int alias = in.ConsumeIntegralInRange<int>(0, square ? 1 : 2);  // C separate, C = A, C = B
    const int dC = dA < 0 || dB < 0 ? -1 : dA + dB;
    Guarded ga(alias == 1 ? std::max(dA + 1, dC + 1) : dA + 1);
    Guarded gb(alias == 2 ? std::max(dB + 1, dC + 1) : dB + 1);
    Guarded gc(dC + 1 > 0 ? dC + 1 : 0);
    ga.load(A), gb.load(B);
    UINT64 *C = alias == 1 ? ga.data() : alias == 2 ? gb.data() : gc.data();
    const int got = square ? polsqr64s(ga.data(), C, dA, p) : polmul64s(ga.data(), gb.data(), C, dA, dB, p);
    FUZZ_CHECK(ga.intact() && gb.intact() && gc.intact());
    if (dC < 0) {
        FUZZ_CHECK(got == (square ? dA : -1));
        FUZZ_CHECK(words_of(ga, dA + 1) == A);
        if (!square) FUZZ_CHECK(words_of(gb, dB + 1) == B);
        return;
    }
    const Poly want = polyref::mul(A, B, p);  // every word, top zeros included
    const Poly out(C, C + dC + 1);
    FUZZ_CHECK(out == want);
    FUZZ_CHECK(got == polyref::degree(want, dC + 1));
    if (alias != 1) FUZZ_CHECK(words_of(ga, dA + 1) == A);
    if (!square && alias != 2) FUZZ_CHECK(words_of(gb, dB + 1) == B);
}

void check_div(FuzzedDataProvider &in, UINT64 p, Sizes z) {
    const int dB = degree(in, 0, z.divisor()), dA = degree(in, -1, z.deg());
    const Poly B = poly(in, dB, p, true), A = poly(in, dA, p, false);
    Guarded ga(dA + 1), gb(dB + 1);
    ga.load(A), gb.load(B);
    const int got = poldiv64s(ga.data(), gb.data(), dA, dB, p);
    FUZZ_CHECK(ga.intact() && gb.intact());
    FUZZ_CHECK(words_of(gb, dB + 1) == B);
    if (dA < dB) {
        FUZZ_CHECK(got == dA && words_of(ga, dA + 1) == A);
        return;
    }
    Poly Q, R;
    polyref::divrem(A, B, p, Q, R);
    const Poly out = words_of(ga, dA + 1);
    FUZZ_CHECK(Poly(out.begin(), out.begin() + dB) == R);
    FUZZ_CHECK(Poly(out.begin() + dB, out.end()) == Q);
    FUZZ_CHECK(got == polyref::degree(R, dB));
}

// Two non-zero normalised polynomials, often with a common factor.
void gcd_inputs(FuzzedDataProvider &in, UINT64 p, Sizes z, Poly &A, Poly &B) {
    const Poly g = poly(in, degree(in, 0, z.common()), p, true);
    A = poly(in, degree(in, 0, z.gcd()), p, true);
    B = poly(in, degree(in, 0, z.gcd()), p, true);
    if (in.ConsumeBool()) A = polyref::mul(A, g, p), B = polyref::mul(B, g, p);
    if (in.ConsumeIntegral<uint8_t>() < 16) B = A;
}

void check_gcd(FuzzedDataProvider &in, UINT64 p, Sizes z) {
    Poly A, B;
    gcd_inputs(in, p, z, A, B);
    const int dA = polyref::deg(A), dB = polyref::deg(B);
    Guarded ga(dA + 1), gb(dB + 1);
    ga.load(A), gb.load(B);
    const int got = polgcd64s(ga.data(), gb.data(), dA, dB, p);
    FUZZ_CHECK(ga.intact() && gb.intact());
    const Poly want = polyref::gcd(A, B, p);
    FUZZ_CHECK(got == polyref::deg(want));
    FUZZ_CHECK(words_of(ga, got + 1) == want);
}

struct Ext {
    Poly G, S, T;
    bool w_untouched;
};

// polgcdext64s with S and/or T requested; every array exactly sized.
Ext gcdext(const Poly &A, const Poly &B, UINT64 p, bool want_s, bool want_t) {
    const int dA = polyref::deg(A), dB = polyref::deg(B), m = std::max(dA, dB) + 1;
    Guarded ga(dA + 1), gb(dB + 1), gg(m), gs(m), gt(m), gw(2 * m);
    ga.load(A), gb.load(B);
    int dG = -2, dS = -2, dT = -2;
    polgcdext64s(ga.data(), gb.data(), dA, dB, gg.data(), want_s ? gs.data() : nullptr, want_t ? gt.data() : nullptr,
                 &dG, &dS, &dT, gw.data(), p);
    FUZZ_CHECK(ga.intact() && gb.intact() && gg.intact() && gs.intact() && gt.intact() && gw.intact());
    FUZZ_CHECK(dG >= 0 && dG < m);
    FUZZ_CHECK(want_s ? dS >= -1 && dS < m : dS == -2);
    FUZZ_CHECK(want_t ? dT >= -1 && dT < m : dT == -2);
    Ext e;
    e.G = words_of(gg, dG + 1);
    e.S = want_s ? words_of(gs, dS + 1) : Poly();
    e.T = want_t ? words_of(gt, dT + 1) : Poly();
    e.w_untouched = true;
    for (int i = 0; i < 2 * m; ++i) e.w_untouched = e.w_untouched && gw[i] == fuzz::kMarker;
    if (!want_s) FUZZ_CHECK(words_of(gs, m) == Poly(m, fuzz::kMarker));
    if (!want_t) FUZZ_CHECK(words_of(gt, m) == Poly(m, fuzz::kMarker));
    return e;
}

void check_gcdext(FuzzedDataProvider &in, UINT64 p, Sizes z) {
    Poly A, B;
    gcd_inputs(in, p, z, A, B);
    const int dA = polyref::deg(A), dB = polyref::deg(B);
    const Ext both = gcdext(A, B, p, true, true);
    const Poly want = polyref::gcd(A, B, p);
    const int dG = polyref::deg(want);
    FUZZ_CHECK(both.G == want);
    // Stripped cofactors, S*A + T*B = G, and the degree bounds
    // deg S < dB - dG, deg T < dA - dG (a constant where that bound is 0).
    FUZZ_CHECK(both.S == polyref::trimmed(both.S) && both.T == polyref::trimmed(both.T));
    FUZZ_CHECK(polyref::add(polyref::mul(both.S, A, p), polyref::mul(both.T, B, p), p) == want);
    FUZZ_CHECK(polyref::deg(both.S) <= std::max(dB - dG - 1, 0));
    FUZZ_CHECK(polyref::deg(both.T) <= std::max(dA - dG - 1, 0));
    // Each cofactor alone is the same; with neither, W is not touched.
    const int which = in.ConsumeIntegralInRange<int>(0, 2);
    const Ext one = gcdext(A, B, p, which == 1, which == 2);
    FUZZ_CHECK(one.G == want);
    if (which == 1) FUZZ_CHECK(one.S == both.S);
    if (which == 2) FUZZ_CHECK(one.T == both.T);
    if (which == 0) FUZZ_CHECK(one.w_untouched);
}

void check_powmod(FuzzedDataProvider &in, UINT64 p, Sizes z) {
    // Rarely a modulus of degree 512 or more (the reductions by a
    // precomputed inverse), with small exponents: the plain reference is
    // slow there.
    const bool huge = z.large && in.ConsumeIntegral<uint8_t>() < 16;
    const int dF = huge ? degree(in, 512, 540) : degree(in, 1, 12), dA = degree(in, -1, huge ? 2 * dF : 30);
    // The huge case draws its exponent first: its long polynomials may use
    // up the input.
    long long n = huge ? in.ConsumeIntegralInRange<long long>(2, 6) : 0;
    const Poly F = poly(in, dF, p, true), A = poly(in, dA, p, true);
    switch (huge ? -1 : in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: n = in.ConsumeIntegralInRange<long long>(-3, 3); break;
        case 1: n = (long long)p; break;
        case 2: n = in.ConsumeIntegral<long long>(); break;
        case 3: n = in.ConsumeIntegralInRange<long long>(0, 1000); break;
        default: break;
    }
    Guarded ga(dA + 1), gf(dF + 1), gr(dF), gw(2 * dF - 1);
    ga.load(A), gf.load(F);
    const int got = polpowmod64s(ga.data(), n, gf.data(), dA, dF, gr.data(), gw.data(), p);
    FUZZ_CHECK(ga.intact() && gf.intact() && gr.intact() && gw.intact());
    FUZZ_CHECK(words_of(gf, dF + 1) == F);
    if (n == 0) {
        FUZZ_CHECK(got == 0 && gr[0] == 1);
        return;
    }
    const Poly reduced = polyref::rem(A, F, p);
    const Poly want = n < 0 ? reduced : ref_powmod(A, (UINT64)n, F, p);
    FUZZ_CHECK(got == polyref::deg(want));
    FUZZ_CHECK(polyref::trimmed(words_of(gr, got + 1)) == want);
    if (dA >= dF) FUZZ_CHECK(polyref::trimmed(words_of(ga, polyref::deg(reduced) + 1)) == reduced);
}

// polroots64s on a copy of f, every array exactly sized; the roots found.
std::vector<UINT64> roots_of(const Poly &f, UINT64 p) {
    const int d = polyref::deg(f);
    Guarded gf(d + 1), groots(d > 0 ? d : 0), gw(d > 0 ? 3 * d - 1 : 0);
    gf.load(f);
    const int n = polroots64s(gf.data(), d, groots.data(), gw.data(), p);
    FUZZ_CHECK(gf.intact() && groots.intact() && gw.intact());
    FUZZ_CHECK(n >= 0 && n <= std::max(d, 0));
    for (int i = n; i < d; ++i) FUZZ_CHECK(groots[i] == fuzz::kMarker);
    return words_of(groots, n);
}

void check_roots(FuzzedDataProvider &in, UINT64 p, Sizes z) {
    // Planted roots (repeats and 0 allowed) times a random factor.
    const int planted = degree(in, 0, z.roots());
    std::vector<UINT64> r;
    for (int i = 0; i < planted; ++i) r.push_back(fuzz::residue(in, p));
    Poly f = polyref::mul(polyref::from_roots(r, p), poly(in, degree(in, 0, 8), p, true), p);
    const std::vector<UINT64> found = roots_of(f, p);

    std::vector<UINT64> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    FUZZ_CHECK(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());  // distinct
    for (UINT64 x : found) FUZZ_CHECK(x < p && polyref::eval(f, x, p) == 0);
    const bool zero_root = f[0] == 0;
    FUZZ_CHECK(zero_root == (!found.empty() && found[0] == 0));
    for (UINT64 x : r) FUZZ_CHECK(std::binary_search(sorted.begin(), sorted.end(), x));
    if (p <= 1100) {  // the count against trying every residue
        int count = 0;
        for (UINT64 x = 0; x < p; ++x) count += polyref::eval(f, x, p) == 0;
        FUZZ_CHECK((int)found.size() == count);
    }
    // The order does not depend on the generator state before the call.
    seed = fuzz::word(in), mult = fuzz::word(in);
    FUZZ_CHECK(roots_of(f, p) == found);
}

// The classical Berlekamp-Massey recurrence synthesis: the linear
// complexity L of s and the monic characteristic polynomial of degree L.
int ref_bm(const std::vector<UINT64> &s, UINT64 p, Poly &lambda) {
    const size_t n = s.size();
    Poly C(n + 1, 0), B(n + 1, 0), T;
    C[0] = B[0] = 1;
    int L = 0, m = 1;
    UINT64 b = 1;
    for (size_t k = 0; k < n; ++k) {
        UINT64 d = s[k];
        for (int i = 1; i <= L; ++i) d = testkit::ref_addmod(d, testkit::ref_mulmod(C[i], s[k - i], p), p);
        if (d == 0) {
            ++m;
            continue;
        }
        const UINT64 coef = testkit::ref_mulmod(d, testkit::ref_inverse(b, p), p);
        T = C;
        for (size_t i = m; i <= n; ++i) C[i] = testkit::ref_submod(C[i], testkit::ref_mulmod(coef, B[i - m], p), p);
        if (2 * L <= (int)k) {
            L = (int)k + 1 - L;
            B = T;
            b = d;
            m = 1;
        } else {
            ++m;
        }
    }
    lambda.assign(L + 1, 0);
    for (int k = 0; k <= L; ++k) lambda[k] = C[L - k];  // x^L C(1/x)
    return L;
}

void check_bm(FuzzedDataProvider &in, UINT64 p, Sizes z) {
    const int N = degree(in, 0, z.terms());
    std::vector<UINT64> a(N, 0);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:  // any residues
            for (auto &x : a) x = fuzz::residue(in, p);
            break;
        case 1: {  // a linear recurrence of a fuzzed order, coefficients and start
            const int order = degree(in, 0, N / 2 + 1);
            Poly c(order);
            for (auto &x : c) x = fuzz::residue(in, p);
            for (int i = 0; i < N; ++i) {
                if (i < order) {
                    a[i] = fuzz::residue(in, p);
                    continue;
                }
                UINT64 v = 0;
                for (int k = 0; k < order; ++k) v = testkit::ref_addmod(v, testkit::ref_mulmod(c[k], a[i - order + k], p), p);
                a[i] = v;
            }
            break;
        }
        default: {  // a sum of geometric terms, as interpolation produces
            const int t = degree(in, 0, N / 2 + 1);
            for (int j = 0; j < t; ++j) {
                UINT64 x = fuzz::residue(in, p), r = fuzz::residue(in, p);
                for (int i = 0; i < N; ++i) a[i] = testkit::ref_addmod(a[i], x, p), x = testkit::ref_mulmod(x, r, p);
            }
            break;
        }
    }
    if (N > 0 && in.ConsumeIntegral<uint8_t>() < 32) a[in.ConsumeIntegralInRange<int>(0, N - 1)] = fuzz::residue(in, p);

    const int h = N / 2;
    Guarded ga(N), gl(h + 1), gw(6 * h + 3);
    ga.load(a);
    const int d = BerlekampMassey64s(ga.data(), N, gl.data(), gw.data(), p);
    FUZZ_CHECK(ga.intact() && gl.intact() && gw.intact());
    FUZZ_CHECK(words_of(ga, N) == a);

    // The terms used: trailing zeros dropped, then an even count.
    int used = N;
    while (used > 0 && a[used - 1] == 0) --used;
    const int m = used / 2, n = 2 * m;
    const std::vector<UINT64> s(a.begin(), a.begin() + n);
    if (n == 0) {
        FUZZ_CHECK(d == 0 && gl[0] == 1);
        return;
    }
    if (std::all_of(s.begin(), s.end(), [](UINT64 x) { return x == 0; })) {
        FUZZ_CHECK(d == -1 && words_of(gl, h + 1) == Poly(h + 1, fuzz::kMarker));
        return;
    }
    FUZZ_CHECK(d >= 0 && d <= m && gl[d] == 1);
    Poly lambda;
    const int L = ref_bm(s, p, lambda);
    if (L > m) return;  // no recurrence of order at most n/2: any answer
    // The shortest recurrence is unique when 2L <= n: the same polynomial,
    // and it annihilates the sequence.
    FUZZ_CHECK(d == L);
    FUZZ_CHECK(words_of(gl, d + 1) == lambda);
    for (int i = 0; i + d < n; ++i) {
        UINT64 v = 0;
        for (int k = 0; k <= d; ++k) v = testkit::ref_addmod(v, testkit::ref_mulmod(gl[k], s[i + k], p), p);
        FUZZ_CHECK(v == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    while (in.remaining_bytes() > 0) {
        // One byte: the operation in its low three bits, large sizes for
        // one value in eight of the rest.
        const int select = in.ConsumeIntegralInRange<int>(0, 63), op = select & 7;
        const Sizes z{select >= 56};
        const UINT64 p = fuzz::prime(in);
        switch (op) {
            case 0: check_mul(in, p, false, z); break;
            case 1: check_mul(in, p, true, z); break;
            case 2: check_div(in, p, z); break;
            case 3: check_gcd(in, p, z); break;
            case 4: check_gcdext(in, p, z); break;
            case 5: check_powmod(in, p, z); break;
            case 6: check_roots(in, p, z); break;
            default: check_bm(in, p, z); break;
        }
    }
    return 0;
}
