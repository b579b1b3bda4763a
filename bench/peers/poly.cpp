// Dense-polynomial products, squares, division and evaluation next to FLINT
// (nmod_poly) and NTL (zz_pX) on the same inputs and prime, in one run.
// Prints one row per operation: the time per call of each library and the
// ratio ours / best peer. Rows with NTL use a prime below 2^NTL_SP_NBITS
// (for every library in the row); rows with FLINT alone use p = 2^63 - 25.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <flint/flint.h>
#include <flint/nmod_poly.h>

#include <NTL/ZZ.h>
#include <NTL/lzz_pX.h>
#include <NTL/version.h>

#include "harness.h"
#include "sparsemod.h"

namespace {

using namespace peers;

std::mt19937_64 gen(20261220);

// Batches of about 2 ms, the best of 25 rounds.
Table table{{25, 2.0}, {}};

// A product (or square when square is set) of two polynomials of degree n.
void product_row(const char *what, int n, UINT64 p, bool with_ntl, bool square, double target) {
    Vec A = random_poly(gen, n, p), B = random_poly(gen, n, p);
    if (square) B = A;
    Vec C(2 * n + 1);
    nmod_poly_t fa, fb, fc;
    nmod_poly_init(fa, p);
    nmod_poly_init(fb, p);
    nmod_poly_init(fc, p);
    to_flint(fa, A);
    to_flint(fb, B);
    NTL::zz_pX na, nb, nc;
    if (with_ntl) {
        to_ntl(na, A);
        to_ntl(nb, B);
    }
    Fn ours, flint, ntl;
    if (square) {
        ours = [&] { sink = polsqr64s(A.data(), C.data(), n, p); };
        // FLINT 2.9 has no separate square: the square row times nmod_poly_mul(A, A).
        flint = [&] { nmod_poly_mul(fc, fa, fa); sink = fc->length; };
        ntl = [&] { NTL::sqr(nc, na); sink = deg(nc); };
    } else {
        ours = [&] { sink = polmul64s(A.data(), B.data(), C.data(), n, n, p); };
        flint = [&] { nmod_poly_mul(fc, fa, fb); sink = fc->length; };
        ntl = [&] { NTL::mul(nc, na, nb); sink = deg(nc); };
    }
    table.record(std::string(what) + " " + std::to_string(n) + (with_ntl ? "" : " p63"), target, ours, flint,
                 with_ntl ? &ntl : nullptr);
    for (int i = 0; i <= 2 * n; i++)
        if (nmod_poly_get_coeff_ui(fc, i) != C[i]) { printf("MISMATCH flint %s %d\n", what, n); break; }
    if (with_ntl)
        for (int i = 0; i <= 2 * n; i++)
            if ((UINT64)rep(coeff(nc, i)) != C[i]) { printf("MISMATCH ntl %s %d\n", what, n); break; }
    nmod_poly_clear(fa);
    nmod_poly_clear(fb);
    nmod_poly_clear(fc);
}

// Division of a polynomial of degree 2n by one of degree n.
void division_row(int n, UINT64 p, bool with_ntl, double target) {
    Vec A = random_poly(gen, 2 * n, p), B = random_poly(gen, n, p);
    Vec W(A.size());
    nmod_poly_t fa, fb, fq, fr;
    nmod_poly_init(fa, p);
    nmod_poly_init(fb, p);
    nmod_poly_init(fq, p);
    nmod_poly_init(fr, p);
    to_flint(fa, A);
    to_flint(fb, B);
    NTL::zz_pX na, nb, nq, nr;
    if (with_ntl) {
        to_ntl(na, A);
        to_ntl(nb, B);
    }
    // Our division works in place: each call starts from a fresh copy of A.
    Fn ours = [&] {
        std::memcpy(W.data(), A.data(), A.size() * sizeof(UINT64));
        sink = poldiv64s(W.data(), B.data(), 2 * n, n, p);
    };
    Fn flint = [&] { nmod_poly_divrem(fq, fr, fa, fb); sink = fr->length; };
    Fn ntl = [&] { NTL::DivRem(nq, nr, na, nb); sink = deg(nr); };
    table.record("poldiv64s " + std::to_string(2 * n) + "/" + std::to_string(n) + (with_ntl ? "" : " p63"), target,
                 ours, flint, with_ntl ? &ntl : nullptr);
    for (int i = 0; i <= n; i++)
        if (nmod_poly_get_coeff_ui(fq, i) != W[n + i]) { printf("MISMATCH flint div %d\n", n); break; }
    for (int i = 0; i < n; i++)
        if (nmod_poly_get_coeff_ui(fr, i) != W[i]) { printf("MISMATCH flint rem %d\n", n); break; }
    if (with_ntl)
        for (int i = 0; i < n; i++)
            if ((UINT64)rep(coeff(nr, i)) != W[i]) { printf("MISMATCH ntl rem %d\n", n); break; }
    nmod_poly_clear(fa);
    nmod_poly_clear(fb);
    nmod_poly_clear(fq);
    nmod_poly_clear(fr);
}

// Evaluation at one point (a dependent chain of products).
void eval_row(int n, UINT64 p, bool with_ntl, double target) {
    Vec A = random_poly(gen, n, p);
    const UINT64 x = gen() % p;
    nmod_poly_t fa;
    nmod_poly_init(fa, p);
    to_flint(fa, A);
    NTL::zz_pX na;
    if (with_ntl) to_ntl(na, A);
    NTL::zz_p nx = NTL::to_zz_p((long)(x % (UINT64)NTL::zz_p::modulus())), ny;
    UINT64 mine = 0, theirs = 0;
    Fn ours = [&] { sink = mine = poleval64s(A.data(), n, x, p); };
    Fn flint = [&] { sink = theirs = nmod_poly_evaluate_nmod(fa, x); };
    Fn ntl = [&] { NTL::eval(ny, na, nx); sink = rep(ny); };
    table.record("poleval64s " + std::to_string(n) + (with_ntl ? "" : " p63"), target, ours, flint,
                 with_ntl ? &ntl : nullptr);
    if (theirs != mine) printf("MISMATCH flint eval %d\n", n);
    if (with_ntl && (UINT64)rep(ny) != mine) printf("MISMATCH ntl eval %d\n", n);
    nmod_poly_clear(fa);
}

}  // namespace

int main() {
    // The largest prime below NTL's single-precision bound, for rows with NTL.
    long q = (1L << NTL_SP_NBITS) - 1;
    while (!NTL::ProbPrime(q)) q--;
    const UINT64 pn = (UINT64)q;
    const UINT64 p63 = 9223372036854775783ULL;  // 2^63 - 25
    NTL::zz_p::init(q);

    // Targets: 0.6 up to degree 32 and at 128, 0.8 at 512 and 0.9 at 2048;
    // the other sizes are reported.
    auto product_target = [](int n) {
        return n <= 32 || n == 128 ? 0.6 : n == 512 ? 0.8 : n == 2048 ? 0.9 : -1;
    };
    for (int n : {8, 32, 64, 128, 256, 512, 1000, 1024, 2048, 4096, 8192}) {
        product_row("polmul64s", n, pn, true, false, product_target(n));
        product_row("polmul64s", n, p63, false, false, product_target(n));
    }
    for (int n : {8, 32, 64, 128, 256, 512, 1000, 1024, 2048, 4096, 8192}) {
        product_row("polsqr64s", n, pn, true, true, product_target(n));
        product_row("polsqr64s", n, p63, false, true, product_target(n));
    }
    for (int n : {32, 128}) {
        division_row(n, pn, true, 0.8);
        division_row(n, p63, false, 0.8);
    }
    eval_row(1000, pn, true, 0.8);
    eval_row(1000, p63, false, 0.8);

    printf("Rows without \"p63\": p = %llu (below 2^%d, NTL's single-precision bound), all three libraries.\n",
           (unsigned long long)pn, NTL_SP_NBITS);
    printf("Rows with \"p63\": p = 2^63 - 25, FLINT only. FLINT %s, NTL %s. Times in ns per call.\n", FLINT_VERSION,
           NTL_VERSION);
    table.print(22);
    return 0;
}
