// The feedback polynomial of n values by the half-gcd form of the engine
// (feedback.h) against the library's BerlekampMassey64s, to set
// kFeedbackCrossover. Random values, which have no shorter recurrence than
// n/2 (as a sum of n/2 geometric terms): the remainder sequence runs down to
// the middle. One thread; p = the largest c*2^26 + 1 below 2^62 (the
// engine's primes), and below 2^63 for the names ending in /p63.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "feedback.h"
#include "field.h"

namespace {

UINT64 transform_prime(int bits) {
    for (UINT64 c = ((1ULL << bits) - 2) >> 26;; --c)
        if (sparse_interp::is_prime((c << 26) + 1)) return (c << 26) + 1;
}

const UINT64 kPrime[2] = {transform_prime(62), transform_prime(63)};

std::vector<UINT64> random_values(size_t n, UINT64 p) {
    std::mt19937_64 gen(77 + n);
    std::vector<UINT64> a(n);
    for (UINT64 &x : a) x = gen() % p;
    return a;
}

template <int Wide>
void BM_library(benchmark::State &st) {
    const size_t n = (size_t)st.range(0);
    const UINT64 p = kPrime[Wide];
    const std::vector<UINT64> a = random_values(n, p);
    std::vector<UINT64> L(n / 2 + 1), W(6 * (n / 2) + 3);
    for (auto _ : st) benchmark::DoNotOptimize(BerlekampMassey64s(a.data(), (int)n, L.data(), W.data(), p));
}

template <int Wide>
void BM_half_gcd(benchmark::State &st) {
    const size_t n = (size_t)st.range(0);
    const UINT64 p = kPrime[Wide];
    const std::vector<UINT64> a = random_values(n, p);
    std::vector<UINT64> L(n / 2 + 1);
    sparse_interp::PolyRing R(p);
    for (auto _ : st) benchmark::DoNotOptimize(sparse_interp::feedback_half_gcd(R, a.data(), n, L.data()));
}

void lengths(benchmark::internal::Benchmark *b) {
    for (long n = 256; n <= (1L << 17); n *= 2) b->Arg(n)->Arg(3 * n / 2);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_library, 0)->Name("BerlekampMassey64s")->Apply(lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_half_gcd, 0)->Name("feedback_half_gcd")->Apply(lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_library, 1)->Name("BerlekampMassey64s/p63")->Apply(lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_half_gcd, 1)->Name("feedback_half_gcd/p63")->Apply(lengths)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
