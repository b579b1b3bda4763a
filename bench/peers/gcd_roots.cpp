// GCDs, Berlekamp-Massey, roots and products of linear factors next to FLINT
// (nmod_poly) and NTL (zz_pX) on the same inputs and the same prime, in one
// run. Prints one row per operation: time per call of each library and the
// ratio ours / best peer. Every row uses the largest prime below NTL's
// single-precision bound (2^NTL_SP_NBITS), so all three libraries take part.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <flint/flint.h>
#include <flint/nmod_poly.h>
#include <flint/nmod_poly_factor.h>

#include <NTL/ZZ.h>
#include <NTL/lzz_pX.h>
#include <NTL/lzz_pXFactoring.h>
#include <NTL/version.h>

#include "sparsemod.h"

namespace {

typedef std::vector<UINT64> Vec;

std::mt19937_64 gen(20261221);

Vec random_vec(int n, UINT64 p) {
    Vec v(n);
    for (auto &w : v) w = gen() % p;
    return v;
}

Vec random_poly(int d, UINT64 p) {
    Vec v = random_vec(d + 1, p);
    if (v[d] == 0) v[d] = 1;
    return v;
}

Vec distinct_nonzero(int t, UINT64 p) {
    Vec r;
    while ((int)r.size() < t) {
        UINT64 x = 1 + gen() % (p - 1);
        if (std::find(r.begin(), r.end(), x) == r.end()) r.push_back(x);
    }
    return r;
}

// Calls per batch so that one batch of fn takes at least 3 ms.
long batch_size(const std::function<void()> &fn) {
    using clk = std::chrono::steady_clock;
    long iters = 1;
    for (;;) {
        auto t0 = clk::now();
        for (long i = 0; i < iters; i++) fn();
        if (std::chrono::duration<double, std::milli>(clk::now() - t0).count() > 3) return iters;
        iters *= 2;
    }
}

// Nanoseconds per call of each function: the best batch of 9 rounds, the
// functions interleaved within every round so that a slow phase of a shared
// machine hits all of them alike.
std::vector<double> time_ns(const std::vector<std::function<void()>> &fns) {
    using clk = std::chrono::steady_clock;
    std::vector<long> iters;
    for (const auto &fn : fns) iters.push_back(batch_size(fn));
    std::vector<double> best(fns.size(), 1e300);
    for (int round = 0; round < 9; round++)
        for (size_t k = 0; k < fns.size(); k++) {
            auto t0 = clk::now();
            for (long i = 0; i < iters[k]; i++) fns[k]();
            double el = std::chrono::duration<double, std::nano>(clk::now() - t0).count();
            best[k] = std::min(best[k], el / iters[k]);
        }
    return best;
}

volatile UINT64 sink;

struct Row {
    std::string name;
    double ours, flint, ntl;
    double target;  // < 0: reported only
};
std::vector<Row> rows;

void to_flint(nmod_poly_t f, const Vec &v) {
    for (size_t i = 0; i < v.size(); i++) nmod_poly_set_coeff_ui(f, i, v[i]);
}
void to_ntl(NTL::zz_pX &f, const Vec &v) {
    f.SetLength(v.size());
    for (size_t i = 0; i < v.size(); i++) f[i] = NTL::to_zz_p((long)v[i]);
    f.normalize();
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

// gcd (or extended gcd) of two random polynomials of degree n, coprime with
// overwhelming probability: the full remainder sequence. Our functions work
// in place, so each of our calls starts from fresh copies (counted in ours).
void gcd_row(int n, UINT64 p, bool ext) {
    const std::string name = std::string(ext ? "polgcdext64s " : "polgcd64s ") + std::to_string(n);
    Vec A = random_poly(n, p), B = random_poly(n, p);
    const int m = n + 1;
    Vec U(m), V(m), G(m), S(m), T(m), W(2 * m);
    int dG = -1, dS = -1, dT = -1;
    auto ours = [&] {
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
    auto flint = [&] {
        if (ext)
            nmod_poly_xgcd(fg, fs, ft, fa, fb);
        else
            nmod_poly_gcd(fg, fa, fb);
        sink = fg->length;
    };
    NTL::zz_pX na, nb, ng, ns, nt;
    to_ntl(na, A);
    to_ntl(nb, B);
    auto ntl = [&] {
        if (ext)
            NTL::XGCD(ng, ns, nt, na, nb);
        else
            NTL::GCD(ng, na, nb);
        sink = deg(ng);
    };
    std::vector<double> t = time_ns({ours, flint, ntl});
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
    rows.push_back({name, t[0], t[1], t[2], target_for(n)});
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
    auto ours = [&] { sink = d = BerlekampMassey64s(a.data(), N, L.data(), W.data(), p); };
    nmod_berlekamp_massey_t B;
    nmod_berlekamp_massey_init(B, p);
    auto flint = [&] {
        nmod_berlekamp_massey_start_over(B);
        nmod_berlekamp_massey_add_points(B, (const mp_limb_t *)a.data(), N);
        nmod_berlekamp_massey_reduce(B);
        sink = nmod_berlekamp_massey_V_poly(B)->length;
    };
    NTL::vec_zz_p na;
    na.SetLength(N);
    for (int i = 0; i < N; i++) na[i] = NTL::to_zz_p((long)a[i]);
    NTL::zz_pX nh;
    auto ntl = [&] {
        NTL::MinPolySeq(nh, na, t);
        sink = deg(nh);
    };
    std::vector<double> tm = time_ns({ours, flint, ntl});
    if (d != t) mismatch("ours (degree)", name);
    // FLINT's V is the reversal of our monic Lambda up to a unit.
    if (nmod_poly_degree(nmod_berlekamp_massey_V_poly(B)) != t) mismatch("flint (degree)", name);
    if (!same_ntl(nh, L.data(), d)) mismatch("ntl", name);
    nmod_berlekamp_massey_clear(B);
    rows.push_back({name, tm[0], tm[1], tm[2], target_for(t)});
}

// All roots of a product of t distinct linear factors.
void roots_row(int t, UINT64 p) {
    const std::string name = "polroots64s " + std::to_string(t);
    Vec r = distinct_nonzero(t, p);
    Vec F(t + 1), Fw(t + 1), T(t), roots(t), W(3 * t - 1);
    polLambda64s(r.data(), t, F.data(), T.data(), p);
    int k = 0;
    auto ours = [&] {
        std::memcpy(Fw.data(), F.data(), (t + 1) * sizeof(UINT64));
        sink = k = polroots64s(Fw.data(), t, roots.data(), W.data(), p);
    };
    nmod_poly_t ff;
    nmod_poly_init(ff, p);
    to_flint(ff, F);
    nmod_poly_factor_t fr;
    nmod_poly_factor_init(fr);
    auto flint = [&] {
        nmod_poly_roots(fr, ff, 0);
        sink = fr->num;
    };
    NTL::zz_pX nf;
    to_ntl(nf, F);
    NTL::vec_zz_p nr;
    auto ntl = [&] {
        NTL::FindRoots(nr, nf);
        sink = nr.length();
    };
    std::vector<double> tm = time_ns({ours, flint, ntl});
    Vec got(roots.begin(), roots.begin() + k), want = r;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    if (got != want) mismatch("ours", name);
    if (fr->num != t) mismatch("flint", name);
    if (nr.length() != t) mismatch("ntl", name);
    nmod_poly_factor_clear(fr);
    nmod_poly_clear(ff);
    rows.push_back({name, tm[0], tm[1], tm[2], target_for(t)});
}

// The monic product of t linear factors from their roots.
void lambda_row(int t, UINT64 p) {
    const std::string name = "polLambda64s " + std::to_string(t);
    Vec r = random_vec(t, p), L(t + 1), T(t);
    auto ours = [&] {
        polLambda64s(r.data(), t, L.data(), T.data(), p);
        sink = L[0];
    };
    nmod_poly_t ff;
    nmod_poly_init(ff, p);
    auto flint = [&] {
        nmod_poly_product_roots_nmod_vec(ff, (mp_srcptr)r.data(), t);
        sink = ff->length;
    };
    NTL::vec_zz_p nr;
    nr.SetLength(t);
    for (int i = 0; i < t; i++) nr[i] = NTL::to_zz_p((long)r[i]);
    NTL::zz_pX nf;
    auto ntl = [&] {
        NTL::BuildFromRoots(nf, nr);
        sink = deg(nf);
    };
    std::vector<double> tm = time_ns({ours, flint, ntl});
    if (!same_flint(ff, L.data(), t)) mismatch("flint", name);
    if (!same_ntl(nf, L.data(), t)) mismatch("ntl", name);
    nmod_poly_clear(ff);
    rows.push_back({name, tm[0], tm[1], tm[2], target_for(t)});
}

}  // namespace

int main(int argc, char **argv) {
    long q = (1L << NTL_SP_NBITS) - 1;
    while (!NTL::ProbPrime(q)) q--;
    const UINT64 p = (UINT64)q;
    NTL::zz_p::init(q);
    const bool big = !(argc > 1 && std::strcmp(argv[1], "--quick") == 0);

    for (int n : {32, 128, 512, 1024, 2048}) {
        if (n > 512 && !big) continue;
        gcd_row(n, p, false);
        gcd_row(n, p, true);
    }
    for (int t : {16, 64, 256}) bm_row(t, p);
    for (int t : {16, 64, 256}) roots_row(t, p);
    for (int t : {16, 256}) lambda_row(t, p);

    printf("p = %llu (the largest prime below 2^%d, NTL's single-precision bound) in every row.\n",
           (unsigned long long)p, NTL_SP_NBITS);
    printf("FLINT %s, NTL %s. Times in ns per call; ratio = ours / best peer.\n", FLINT_VERSION, NTL_VERSION);
    printf("%-24s %12s %12s %12s %8s %8s\n", "row", "ours", "flint", "ntl", "ratio", "target");
    for (const Row &r : rows) {
        const double best = std::min(r.flint, r.ntl);
        char tgt[32];
        if (r.target >= 0)
            snprintf(tgt, sizeof tgt, "%8.2f", r.target);
        else
            snprintf(tgt, sizeof tgt, "%8s", "report");
        const double ratio = r.ours / best;
        const char *verdict = r.target < 0 ? "" : ratio <= r.target ? "  met" : "  NOT MET";
        printf("%-24s %12.0f %12.0f %12.0f %8.2f %s%s\n", r.name.c_str(), r.ours, r.flint, r.ntl, ratio, tgt, verdict);
    }
    return 0;
}
