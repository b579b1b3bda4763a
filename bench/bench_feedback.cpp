// The feedback polynomial of n values by the half-gcd form of the engine
// (feedback.h) against the library's BerlekampMassey64s, to set
// kFeedbackCrossover. Random values, which have no shorter recurrence than
// n/2 (as a sum of n/2 geometric terms): the remainder sequence runs down to
// the middle. p = 2^62 - 57, the largest prime below 2^62.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "feedback.h"

namespace {

constexpr UINT64 P62 = 4611686018427387847ULL;  // 2^62 - 57

std::vector<UINT64> random_values(size_t n) {
    std::mt19937_64 gen(77 + n);
    std::vector<UINT64> a(n);
    for (UINT64 &x : a) x = gen() % P62;
    return a;
}

void BM_library(benchmark::State &st) {
    const size_t n = (size_t)st.range(0);
    const std::vector<UINT64> a = random_values(n);
    std::vector<UINT64> L(n / 2 + 1), W(6 * (n / 2) + 3);
    for (auto _ : st) benchmark::DoNotOptimize(BerlekampMassey64s(a.data(), (int)n, L.data(), W.data(), P62));
}

void BM_half_gcd(benchmark::State &st) {
    const size_t n = (size_t)st.range(0);
    const std::vector<UINT64> a = random_values(n);
    std::vector<UINT64> L(n / 2 + 1);
    sparse_interp::PolyRing R(P62);
    for (auto _ : st) benchmark::DoNotOptimize(sparse_interp::feedback_half_gcd(R, a.data(), n, L.data()));
}

void lengths(benchmark::internal::Benchmark *b) {
    for (long n = 64; n <= (1L << 16); n *= 2) b->Arg(n)->Arg(3 * n / 2);
}

}  // namespace

BENCHMARK(BM_library)->Name("BerlekampMassey64s")->Apply(lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_half_gcd)->Name("feedback_half_gcd")->Apply(lengths)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
