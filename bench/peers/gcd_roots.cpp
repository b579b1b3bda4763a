// GCDs, Berlekamp-Massey, roots and products of linear factors next to FLINT
// (nmod_poly) and NTL (zz_pX) on the same inputs and the same prime, in one
// run. Prints one row per operation: time per call of each library and the
// ratio ours / best peer. Every row uses the largest prime below NTL's
// single-precision bound (2^NTL_SP_NBITS), so all three libraries take part.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <flint/flint.h>
#include <flint/nmod_poly.h>
#include <flint/nmod_poly_factor.h>

#include <NTL/ZZ.h>
#include <NTL/lzz_pX.h>
#include <NTL/lzz_pXFactoring.h>
#include <NTL/version.h>

#include "harness.h"
#include "sparsemod.h"

namespace {

using namespace peers;

std::mt19937_64 gen(20261221);

// Batches of at least 3 ms, the best of 9 rounds.
Table table{{9, 3.0}, {}};

Vec distinct_nonzero(int t, UINT64 p) {
    Vec r;
    while ((int)r.size() < t) {
        UINT64 x = 1 + gen() % (p - 1);
        if (std::find(r.begin(), r.end(), x) == r.end()) r.push_back(x);
    }
    return r;
}

bool same_flint(const nmod_poly_t f, const UINT64 *v, int d) {
    if (nmod_poly_degree(f) != d) return false;
    for (int i = 0; i <= d; i++)
        if (nmod_poly_get_coeff_ui(f, i) != v[i]) return false;
    return true;
}
bool same_ntl(const NTL::zz_pX &f, const UINT64 *v, int d) {
    if (deg(f) != d) return false;
    for (int i = 0; i <= d; i++)
        if ((UINT64)rep(coeff(f, i)) != v[i]) return false;
    return true;
}
void mismatch(const char *who, const std::string &row) { printf("MISMATCH %s %s\n", who, row.c_str()); }

double target_for(int n) { return n <= 256 ? 0.8 : n <= 512 ? 1.2 : -1; }
// The targets of the fast paths at large sizes (reported otherwise).
double gcd_target(int n, bool ext) {
    if (n == 32 && !ext) return 0.8;
    if (n == 2048) return ext ? 0.8 : 0.7;
    return target_for(n);
}
double bm_target(int t) { return t == 1024 ? 0.6 : target_for(t); }
double roots_target(int t) { return t == 1024 ? 0.7 : target_for(t); }
double lambda_target(int t) { return t == 4096 ? 0.8 : target_for(t); }

// gcd (or extended gcd) of two random polynomials of degree n, coprime with
// overwhelming probability: the full remainder sequence. Our functions work
// in place, so each of our calls starts from fresh copies (counted in ours).
void gcd_row(int n, UINT64 p, bool ext) {
    const std::string name = std::string(ext ? "polgcdext64s " : "polgcd64s ") + std::to_string(n);
    Vec A = random_poly(gen, n, p), B = random_poly(gen, n, p);
    const int m = n + 1;
    Vec U(m), V(m), G(m), S(m), T(m), W(2 * m);
    int dG = -1, dS = -1, dT = -1;
    Fn ours = [&] {
        std::memcpy(U.data(), A.data(), m * sizeof(UINT64));
        std::memcpy(V.data(), B.data(), m * sizeof(UINT64));
        if (ext)
            polgcdext64s(U.data(), V.data(), n, n, G.data(), S.data(), T.data(), &dG, &dS, &dT, W.data(), p);
        else
            dG = polgcd64s(U.data(), V.data(), n, n, p);
        sink = dG;
    };
    nmod_poly_t fa, fb, fg, fs, ft;
    nmod_poly_init(fa, p);
    nmod_poly_init(fb, p);
    nmod_poly_init(fg, p);
    nmod_poly_init(fs, p);
    nmod_poly_init(ft, p);
    to_flint(fa, A);
    to_flint(fb, B);
    Fn flint = [&] {
        if (ext)
            nmod_poly_xgcd(fg, fs, ft, fa, fb);
        else
            nmod_poly_gcd(fg, fa, fb);
        sink = fg->length;
    };
    NTL::zz_pX na, nb, ng, ns, nt;
    to_ntl(na, A);
    to_ntl(nb, B);
    Fn ntl = [&] {
        if (ext)
            NTL::XGCD(ng, ns, nt, na, nb);
        else
            NTL::GCD(ng, na, nb);
        sink = deg(ng);
    };
    table.record(name, gcd_target(n, ext), ours, flint, &ntl);
    const UINT64 *g = ext ? G.data() : U.data();
    if (!same_flint(fg, g, dG)) mismatch("flint", name);
    if (ext && (!same_flint(fs, S.data(), dS) || !same_flint(ft, T.data(), dT))) mismatch("flint cofactors", name);
    if (!same_ntl(ng, g, dG)) mismatch("ntl", name);
    if (ext && (!same_ntl(ns, S.data(), dS) || !same_ntl(nt, T.data(), dT))) mismatch("ntl cofactors", name);
    nmod_poly_clear(fa);
    nmod_poly_clear(fb);
    nmod_poly_clear(fg);
    nmod_poly_clear(fs);
    nmod_poly_clear(ft);
}

// Berlekamp-Massey on 2t terms of a sum of t random geometric terms.
void bm_row(int t, UINT64 p) {
    const std::string name = "BerlekampMassey64s " + std::to_string(t);
    Vec r = distinct_nonzero(t, p), c = distinct_nonzero(t, p);
    const int N = 2 * t;
    Vec a(N, 0);
    for (int j = 0; j < t; j++) {
        UINT64 x = c[j];
        for (int i = 0; i < N; i++) {
            a[i] = add64s(a[i], x, p);
            x = mul64s(x, r[j], p);
        }
    }
    Vec L(t + 1), W(6 * t + 3);
    int d = -1;
    Fn ours = [&] { sink = d = BerlekampMassey64s(a.data(), N, L.data(), W.data(), p); };
    nmod_berlekamp_massey_t B;
    nmod_berlekamp_massey_init(B, p);
    Fn flint = [&] {
        nmod_berlekamp_massey_start_over(B);
        nmod_berlekamp_massey_add_points(B, (const mp_limb_t *)a.data(), N);
        nmod_berlekamp_massey_reduce(B);
        sink = nmod_berlekamp_massey_V_poly(B)->length;
    };
    NTL::vec_zz_p na;
    na.SetLength(N);
    for (int i = 0; i < N; i++) na[i] = NTL::to_zz_p((long)a[i]);
    NTL::zz_pX nh;
    Fn ntl = [&] {
        NTL::MinPolySeq(nh, na, t);
        sink = deg(nh);
    };
    table.record(name, bm_target(t), ours, flint, &ntl);
    if (d != t) mismatch("ours (degree)", name);
    // FLINT's V is the reversal of our monic Lambda up to a unit.
    if (nmod_poly_degree(nmod_berlekamp_massey_V_poly(B)) != t) mismatch("flint (degree)", name);
    if (!same_ntl(nh, L.data(), d)) mismatch("ntl", name);
    nmod_berlekamp_massey_clear(B);
}

// All roots of a product of t distinct linear factors.
void roots_row(int t, UINT64 p) {
    const std::string name = "polroots64s " + std::to_string(t);
    Vec r = distinct_nonzero(t, p);
    Vec F(t + 1), Fw(t + 1), T(t), roots(t), W(3 * t - 1);
    polLambda64s(r.data(), t, F.data(), T.data(), p);
    int k = 0;
    Fn ours = [&] {
        std::memcpy(Fw.data(), F.data(), (t + 1) * sizeof(UINT64));
        sink = k = polroots64s(Fw.data(), t, roots.data(), W.data(), p);
    };
    nmod_poly_t ff;
    nmod_poly_init(ff, p);
    to_flint(ff, F);
    nmod_poly_factor_t fr;
    nmod_poly_factor_init(fr);
    Fn flint = [&] {
        nmod_poly_roots(fr, ff, 0);
        sink = fr->num;
    };
    NTL::zz_pX nf;
    to_ntl(nf, F);
    NTL::vec_zz_p nr;
    Fn ntl = [&] {
        NTL::FindRoots(nr, nf);
        sink = nr.length();
    };
    table.record(name, roots_target(t), ours, flint, &ntl);
    Vec got(roots.begin(), roots.begin() + k), want = r;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    if (got != want) mismatch("ours", name);
    if (fr->num != t) mismatch("flint", name);
    if (nr.length() != t) mismatch("ntl", name);
    nmod_poly_factor_clear(fr);
    nmod_poly_clear(ff);
}

// The monic product of t linear factors from their roots.
void lambda_row(int t, UINT64 p) {
    const std::string name = "polLambda64s " + std::to_string(t);
    Vec r = random_vec(gen, t, p), L(t + 1), T(t);
    Fn ours = [&] {
        polLambda64s(r.data(), t, L.data(), T.data(), p);
        sink = L[0];
    };
    nmod_poly_t ff;
    nmod_poly_init(ff, p);
    Fn flint = [&] {
        nmod_poly_product_roots_nmod_vec(ff, (mp_srcptr)r.data(), t);
        sink = ff->length;
    };
    NTL::vec_zz_p nr;
    nr.SetLength(t);
    for (int i = 0; i < t; i++) nr[i] = NTL::to_zz_p((long)r[i]);
    NTL::zz_pX nf;
    Fn ntl = [&] {
        NTL::BuildFromRoots(nf, nr);
        sink = deg(nf);
    };
    table.record(name, lambda_target(t), ours, flint, &ntl);
    if (!same_flint(ff, L.data(), t)) mismatch("flint", name);
    if (!same_ntl(nf, L.data(), t)) mismatch("ntl", name);
    nmod_poly_clear(ff);
}

}  // namespace

int main(int argc, char **argv) {
    long q = (1L << NTL_SP_NBITS) - 1;
    while (!NTL::ProbPrime(q)) q--;
    const UINT64 p = (UINT64)q;
    NTL::zz_p::init(q);
    // --quick: sizes up to 512 only; --only=gcd|bm|roots|lambda: one family.
    bool big = true;
    const char *only = "";
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--quick") == 0) big = false;
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    }
    auto want = [&](const char *family) { return !*only || std::strcmp(only, family) == 0; };

    for (int n : {32, 128, 512, 1024, 2048, 4096, 8192}) {
        if ((n > 512 && !big) || !want("gcd")) continue;
        gcd_row(n, p, false);
        gcd_row(n, p, true);
    }
    for (int t : {16, 64, 256, 1024, 4096})
        if ((t <= 256 || big) && want("bm")) bm_row(t, p);
    for (int t : {16, 64, 256, 1024, 4096})
        if ((t <= 256 || big) && want("roots")) roots_row(t, p);
    for (int t : {16, 64, 256, 1024, 4096})
        if ((t <= 256 || big) && want("lambda")) lambda_row(t, p);

    printf("p = %llu (the largest prime below 2^%d, NTL's single-precision bound) in every row.\n",
           (unsigned long long)p, NTL_SP_NBITS);
    printf("FLINT %s, NTL %s. Times in ns per call; ratio = ours / best peer.\n", FLINT_VERSION, NTL_VERSION);
    table.print(24);
    return 0;
}
