// Timings of the dense-polynomial operations alone (the peer comparison is
// bench/peers/poly.cpp). Random full-size residues; p = 2^63 - 25 unless
// a benchmark's name says otherwise (p60: the largest prime below 2^60).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "sparsemod.h"

namespace {

// Measures the library's dense polynomial routines one at a time, with Google Benchmark choosing
// the iteration count. Each benchmark reads the degree from its first argument and builds its
// operands before the timed loop, so generation is not measured. Where a routine overwrites its
// operand, the loop usually copies a pristine polynomial back first, and that copy is part of the
// reported time. The first group takes the modulus as a template parameter and is registered for
// several primes; the later ones are fixed to P63.
constexpr UINT64 P63 = 9223372036854775783ULL;  // 2^63 - 25
constexpr UINT64 P60 = 1152921504606846883ULL;  // 2^60 - 93

// Returns d + 1 coefficients with the constant term first. The seed depends only on salt, so runs
// are repeatable, and two operands of one benchmark need different salts to differ.
std::vector<UINT64> random_poly(int d, UINT64 p, unsigned salt) {
    std::mt19937_64 gen(1234 + salt);
    std::vector<UINT64> v(d + 1);
    for (auto &w : v) w = gen() % p;
    // Keeps the degree exactly d, and lets callers divide by or invert the leading coefficient.
    if (v[d] == 0) v[d] = 1;
    return v;
}

template <UINT64 P>
void BM_polmul(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n, P, 1), B = random_poly(n, P, 2);
    // Two factors of degree n give 2n + 1 coefficients: n = 8 needs 17.
    std::vector<UINT64> C(2 * n + 1);
    for (auto _ : st) benchmark::DoNotOptimize(polmul64s(A.data(), B.data(), C.data(), n, n, P));
}
BENCHMARK_TEMPLATE(BM_polmul, P63)->Name("polmul64s")->Arg(8)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK_TEMPLATE(BM_polmul, P60)->Name("polmul64s/p60")->Arg(8)->Arg(32)->Arg(128)->Arg(512);

template <UINT64 P>
void BM_polsqr(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n, P, 3);
    std::vector<UINT64> C(2 * n + 1);
    for (auto _ : st) benchmark::DoNotOptimize(polsqr64s(A.data(), C.data(), n, P));
}
BENCHMARK_TEMPLATE(BM_polsqr, P63)->Name("polsqr64s")->Arg(8)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK_TEMPLATE(BM_polsqr, P60)->Name("polsqr64s/p60")->Arg(8)->Arg(32)->Arg(128)->Arg(512);

// Degree 2n by degree n; each iteration restores the dividend (in place).
template <UINT64 P>
void BM_poldiv(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(2 * n, P, 4), B = random_poly(n, P, 5);
    std::vector<UINT64> W(A.size());
    for (auto _ : st) {
        // Without this copy, later iterations would divide what the previous call left in W
        // instead of A.
        std::memcpy(W.data(), A.data(), A.size() * sizeof(UINT64));
        benchmark::DoNotOptimize(poldiv64s(W.data(), B.data(), 2 * n, n, P));
    }
}
BENCHMARK_TEMPLATE(BM_poldiv, P63)->Name("poldiv64s")->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_TEMPLATE(BM_poldiv, P60)->Name("poldiv64s/p60")->Arg(32)->Arg(128);

template <UINT64 P>
void BM_poleval(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n, P, 6);
    const UINT64 x = P / 3;
    for (auto _ : st) benchmark::DoNotOptimize(poleval64s(A.data(), n, x, P));
}
BENCHMARK_TEMPLATE(BM_poleval, P63)->Name("poleval64s")->Arg(10)->Arg(1000);
BENCHMARK_TEMPLATE(BM_poleval, P60)->Name("poleval64s/p60")->Arg(1000);

// Degree the first argument, points the second (64 by default); one lane
// product per range of p on AVX2.
template <UINT64 P>
void BM_polmultieval(benchmark::State &st) {
    // A second argument of 0 selects 64 points, so {1000, 0} means degree 1000 at 64 points, while
    // {5, 1440} has far more points than coefficients.
    const int n = (int)st.range(0), m = st.range(1) ? (int)st.range(1) : 64;
    // The generator returns one value more than the degree it is given, hence m - 1 for exactly m
    // points.
    auto A = random_poly(n, P, 7), X = random_poly(m - 1, P, 8);
    std::vector<UINT64> Y(m);
    for (auto _ : st) {
        polmultieval64s(A.data(), n, X.data(), Y.data(), m, P);
        benchmark::DoNotOptimize(Y.data());
    }
}
constexpr UINT64 P62 = 4611686018427387847ULL;  // the largest prime below 2^62
constexpr UINT64 P50 = 1125899906842597ULL;     // 2^50 - 27
BENCHMARK_TEMPLATE(BM_polmultieval, P63)->Name("polmultieval64s")->Args({16, 0})->Args({64, 0})->Args({1000, 0})->Args({100, 1440})->Args({5, 1440});
BENCHMARK_TEMPLATE(BM_polmultieval, P62)->Name("polmultieval64s/p62")->Args({64, 0})->Args({1000, 0})->Args({100, 1440});
BENCHMARK_TEMPLATE(BM_polmultieval, P60)->Name("polmultieval64s/p60")->Args({64, 0})->Args({1000, 0})->Args({100, 1440});
BENCHMARK_TEMPLATE(BM_polmultieval, P50)->Name("polmultieval64s/p50")->Args({64, 0})->Args({1000, 0})->Args({100, 1440});

// The degree-one step of a remainder sequence: deg A = n + 1, deg B = n, with
// a*x + b the quotient, so that the degree drops (no message).
void quotient_coefficients(const std::vector<UINT64> &A, const std::vector<UINT64> &B, int n, UINT64 &a, UINT64 &b) {
    // B[n] must be nonzero, which random_poly ensures. One inverse serves both coefficients.
    const UINT64 w = modinv64s((long long)B[n], (long long)P63);
    // Chosen so that a * B[n] equals A[n + 1], cancelling the top term.
    a = mul64s(A[n + 1], w, P63);
    // Cancels what remains at x^n once a*x*B is subtracted; reading B[n - 1] requires n >= 1. With
    // modulus 7, B = 2x + 1 and A = 3x^2 + 6x + c: w = 4, a = 12 mod 7 = 5, b = (6 - 5) * 4 = 4,
    // and (5x + 4)(2x + 1) = 3x^2 + 6x + 4.
    b = mul64s(sub64s(A[n], mul64s(a, B[n - 1], P63), P63), w, P63);
}

void BM_polsubmul(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n + 1, P63, 9), B = random_poly(n, P63, 10);
    std::vector<UINT64> W(A.size());
    UINT64 a, b;
    // Computed once outside the loop, so the modular inversion is not timed. The pair fits only
    // this A and B, which is why W is restored every time.
    quotient_coefficients(A, B, n, a, b);
    for (auto _ : st) {
        std::memcpy(W.data(), A.data(), A.size() * sizeof(UINT64));
        benchmark::DoNotOptimize(polsubmul(W.data(), B.data(), a, b, n + 1, n, P63));
    }
}
BENCHMARK(BM_polsubmul)->Name("polsubmul")->Arg(8)->Arg(128);

void BM_polsubmulP(benchmark::State &st) {
    const int n = (int)st.range(0);
    // Same salts as BM_polsubmul, so both variants work on identical operands and their times
    // compare directly.
    auto A = random_poly(n + 1, P63, 9), B = random_poly(n, P63, 10);
    std::vector<UINT64> W(A.size());
    // The reciprocal is prepared before the loop, leaving its cost out of the measurement.
    const RECIP R = recip1(P63);
    UINT64 a, b;
    quotient_coefficients(A, B, n, a, b);
    for (auto _ : st) {
        std::memcpy(W.data(), A.data(), A.size() * sizeof(UINT64));
        benchmark::DoNotOptimize(polsubmulP(W.data(), B.data(), a, b, n + 1, n, P63, R));
    }
}
BENCHMARK(BM_polsubmulP)->Name("polsubmulP")->Arg(8)->Arg(128);

void BM_polscamul(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n, P63, 11);
    for (auto _ : st) {
        // A is not restored: each pass scales the previous result. The factor is -2 modulo P63,
        // hence invertible, so nonzero coefficients do not decay to zero.
        polscamul64s(P63 - 2, A.data(), n, P63);
        benchmark::DoNotOptimize(A.data());
    }
}
BENCHMARK(BM_polscamul)->Name("polscamul64s")->Arg(8)->Arg(128);

void BM_monic(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n, P63, 12);
    std::vector<UINT64> W(A.size());
    for (auto _ : st) {
        std::memcpy(W.data(), A.data(), A.size() * sizeof(UINT64));
        // Fixes a leading coefficient other than 1, so there is always a real normalisation to do.
        W[n] = 2;
        monic64s(W.data(), n, P63);
        benchmark::DoNotOptimize(W.data());
    }
}
BENCHMARK(BM_monic)->Name("monic64s")->Arg(8)->Arg(128);

void BM_poladd(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n, P63, 13), B = random_poly(n, P63, 14);
    std::vector<UINT64> C(n + 1);
    for (auto _ : st) benchmark::DoNotOptimize(poladd64s(A.data(), B.data(), C.data(), n, n, P63));
}
BENCHMARK(BM_poladd)->Name("poladd64s")->Arg(128);

void BM_poldiff(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n, P63, 15);
    // The derivative has one coefficient fewer than A: n of them for degree n.
    std::vector<UINT64> D(n);
    for (auto _ : st) benchmark::DoNotOptimize(poldiff64s(A.data(), n, D.data(), P63));
}
BENCHMARK(BM_poldiff)->Name("poldiff64s")->Arg(128);

void BM_poltranslate(benchmark::State &st) {
    const int n = (int)st.range(0);
    auto A = random_poly(n, P63, 16);
    std::vector<UINT64> B(n + 1);
    for (auto _ : st) {
        poltranslate64s(A.data(), n, 987654321, B.data(), P63);
        benchmark::DoNotOptimize(B.data());
    }
}
BENCHMARK(BM_poltranslate)->Name("poltranslate64s")->Arg(32)->Arg(128);

}  // namespace

// Supplies main, which runs the benchmarks that the static registrations above have already
// recorded.
BENCHMARK_MAIN();
