// Timings of the GCDs, root finding and interpolation kernels alone (the
// peer comparison is bench/peers/gcd_roots.cpp). Random full-size
// residues; p = 2^63 - 25 unless a benchmark's name says otherwise (p60: the
// largest prime below 2^60, the prime of the peer comparison).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "sparsemod.h"

namespace {

// Each benchmark draws its operands from fixed-seed generators and allocates every output and
// workspace before the timed loop, so the loop holds just the kernel call and, where needed, the
// copy that restores its input. The prime is a template parameter of most benchmarks, which lets
// one body be registered at both primes. Polynomials are arrays with the constant term first, so
// degree n takes n + 1 words. A different salt for each operand keeps the inputs independent yet
// repeatable from run to run.
constexpr UINT64 P63 = 9223372036854775783ULL;  // 2^63 - 25
constexpr UINT64 P60 = 1152921504606846883ULL;  // 2^60 - 93

typedef std::vector<UINT64> Vec;

Vec random_poly(int d, UINT64 p, unsigned salt) {
    std::mt19937_64 gen(4321 + salt);
    Vec v(d + 1);
    for (auto &w : v) w = gen() % p;
    // A zero leading coefficient would make the true degree smaller than the d that callers pass
    // on to the kernels.
    if (v[d] == 0) v[d] = 1;
    return v;
}

// Draws until t different values are found, so t must not exceed p - 1. The linear search makes
// this quadratic in t, which is acceptable because it runs outside the timed loops.
Vec distinct_nonzero(int t, UINT64 p, unsigned salt) {
    std::mt19937_64 gen(8765 + salt);
    Vec r;
    while ((int)r.size() < t) {
        // The remainder lies in 0..p-2, so adding 1 gives 1..p-1 and zero cannot occur.
        UINT64 x = 1 + gen() % (p - 1);
        if (std::find(r.begin(), r.end(), x) == r.end()) r.push_back(x);
    }
    return r;
}

// Both GCDs clobber their inputs: every iteration starts from fresh copies
// (the copies are part of the time).
template <UINT64 P>
void BM_polgcd(benchmark::State &st) {
    const int n = (int)st.range(0);
    // Two random polynomials are coprime except with probability about 1/p, so the Euclidean
    // remainder sequence normally runs its full length.
    const Vec A = random_poly(n, P, 1), B = random_poly(n, P, 2);
    Vec U(n + 1), V(n + 1);
    for (auto _ : st) {
        std::memcpy(U.data(), A.data(), (n + 1) * sizeof(UINT64));
        std::memcpy(V.data(), B.data(), (n + 1) * sizeof(UINT64));
        benchmark::DoNotOptimize(polgcd64s(U.data(), V.data(), n, n, P));
    }
}
BENCHMARK_TEMPLATE(BM_polgcd, P63)->Name("polgcd64s")->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK_TEMPLATE(BM_polgcd, P60)->Name("polgcd64s/p60")->Arg(32)->Arg(128)->Arg(512)->Arg(2048);

template <UINT64 P>
void BM_polgcdext(benchmark::State &st) {
    const int n = (int)st.range(0), m = n + 1;
    const Vec A = random_poly(n, P, 3), B = random_poly(n, P, 4);
    // W is a single workspace of 2(n + 1) words, 66 for n = 32.
    Vec U(m), V(m), G(m), S(m), T(m), W(2 * m);
    int dG, dS, dT;
    for (auto _ : st) {
        std::memcpy(U.data(), A.data(), m * sizeof(UINT64));
        std::memcpy(V.data(), B.data(), m * sizeof(UINT64));
        polgcdext64s(U.data(), V.data(), n, n, G.data(), S.data(), T.data(), &dG, &dS, &dT, W.data(), P);
        benchmark::DoNotOptimize(dG);
    }
}
BENCHMARK_TEMPLATE(BM_polgcdext, P63)->Name("polgcdext64s")->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK_TEMPLATE(BM_polgcdext, P60)->Name("polgcdext64s/p60")->Arg(32)->Arg(128)->Arg(512)->Arg(2048);

// 2t terms of a sum of t geometric terms with random ratios and coefficients.
template <UINT64 P>
void BM_BerlekampMassey(benchmark::State &st) {
    // 2t terms are enough to determine a recurrence of order t: t = 16 gives N = 32.
    const int t = (int)st.range(0), N = 2 * t;
    // Distinct nonzero ratios and nonzero coefficients make the shortest recurrence have order
    // exactly t; equal ratios would merge into one term and shorten it.
    const Vec r = distinct_nonzero(t, P, 5), c = distinct_nonzero(t, P, 6);
    Vec a(N, 0);
    for (int j = 0; j < t; j++) {
        // x runs through c[j] * r[j]^i, so coefficient 3 with ratio 2 adds 3, 6, 12 and so on to
        // a[0], a[1], a[2].
        UINT64 x = c[j];
        for (int i = 0; i < N; i++) {
            a[i] = add64s(a[i], x, P);
            x = mul64s(x, r[j], P);
        }
    }
    Vec L(t + 1), W(6 * t + 3);
    for (auto _ : st) benchmark::DoNotOptimize(BerlekampMassey64s(a.data(), N, L.data(), W.data(), P));
}
BENCHMARK_TEMPLATE(BM_BerlekampMassey, P63)->Name("BerlekampMassey64s")->Arg(16)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK_TEMPLATE(BM_BerlekampMassey, P60)->Name("BerlekampMassey64s/p60")->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

// All roots of a product of t distinct linear factors.
template <UINT64 P>
void BM_polroots(benchmark::State &st) {
    const int t = (int)st.range(0);
    const Vec r = distinct_nonzero(t, P, 7);
    Vec F(t + 1), Fw(t + 1), T(t), roots(t), W(3 * t - 1);
    // F is built once, untimed, and kept as the master copy from which Fw is refilled.
    polLambda64s(r.data(), t, F.data(), T.data(), P);
    for (auto _ : st) {
        std::memcpy(Fw.data(), F.data(), (t + 1) * sizeof(UINT64));
        benchmark::DoNotOptimize(polroots64s(Fw.data(), t, roots.data(), W.data(), P));
    }
}
BENCHMARK_TEMPLATE(BM_polroots, P63)->Name("polroots64s")->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_polroots, P60)->Name("polroots64s/p60")->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

template <UINT64 P>
void BM_polLambda(benchmark::State &st) {
    const int t = (int)st.range(0);
    // Degree t - 1 is used here merely to get t random values; unlike the root-finding input, they
    // are not checked for repeats.
    const Vec r = random_poly(t - 1, P, 8);
    Vec L(t + 1), T(t);
    for (auto _ : st) {
        polLambda64s(r.data(), t, L.data(), T.data(), P);
        benchmark::DoNotOptimize(L[0]);
    }
}
BENCHMARK_TEMPLATE(BM_polLambda, P63)->Name("polLambda64s")->Arg(16)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK_TEMPLATE(BM_polLambda, P60)->Name("polLambda64s/p60")->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

void BM_Vandermonde(benchmark::State &st) {
    const int n = (int)st.range(0);
    const Vec x = random_poly(n - 1, P63, 9);
    // The cast makes the product a size_t computation; n = 256 needs 65536 words.
    Vec M((size_t)n * n);
    for (auto _ : st) {
        VandermondeMatrix(M.data(), n, x.data(), P63);
        benchmark::DoNotOptimize(M[1]);
    }
}
BENCHMARK(BM_Vandermonde)->Name("VandermondeMatrix")->Arg(16)->Arg(64)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
