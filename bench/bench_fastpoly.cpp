// Transform products against the library's kernels, to set the crossovers
// of engine/fastpoly.h and of the engine's Vandermonde solve: products,
// squares and middle products of n-word operands on one thread (the
// transforms forced at every length, then the library's polmul64s and
// polsqr64s), threaded products, and the transposed Vandermonde solve of t
// unknowns by both routes. p = the largest c*2^26 + 1 below 2^63.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "fastpoly.h"
#include "field.h"
#include "interp.h"

namespace {

using sparse_interp::PolyRing;
typedef std::vector<UINT64> Vec;

UINT64 transform_prime() {
    for (UINT64 c = ((1ULL << 63) - 2) >> 26;; --c)
        if (sparse_interp::is_prime((c << 26) + 1)) return (c << 26) + 1;
}

const UINT64 P = transform_prime();

Vec random_vec(size_t n, unsigned salt) {
    std::mt19937_64 gen(99 + salt);
    Vec v(n);
    for (auto &w : v) w = gen() % P;
    return v;
}

// A ring that takes the transforms at every length.
struct Forced : PolyRing {
    explicit Forced(int threads = 1) : PolyRing(P, threads) { set_crossovers({0, 0, 0}); }
};

void BM_mul_transform(benchmark::State &state) {
    const size_t n = (size_t)state.range(0);
    Forced R((int)state.range(1));
    Vec a = random_vec(n, 1), b = random_vec(n, 2), c(2 * n - 1);
    for (auto _ : state) {
        R.mul(a.data(), n, b.data(), n, c.data());
        benchmark::DoNotOptimize(c.data());
    }
}
// Powers of two and the lengths between, where the padding shows.
void lengths(benchmark::internal::Benchmark *b, size_t top) {
    for (size_t n = 16; n <= top; n *= 2)
        for (size_t m : {n, n * 5 / 4, n * 3 / 2})
            if (m <= top) b->Args({(long)m, 1});
}
void short_lengths(benchmark::internal::Benchmark *b) { lengths(b, 1 << 13); }
void long_lengths(benchmark::internal::Benchmark *b) {
    lengths(b, 1 << 20);
    for (int t : {2, 4, 8}) b->Args({1 << 16, t})->Args({1 << 20, t});
}
BENCHMARK(BM_mul_transform)->Apply(long_lengths);

void BM_mul_polmul64s(benchmark::State &state) {
    const int n = (int)state.range(0);
    Vec a = random_vec(n, 1), b = random_vec(n, 2), c(2 * n - 1);
    for (auto _ : state) {
        polmul64s(a.data(), b.data(), c.data(), n - 1, n - 1, P);
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_mul_polmul64s)->Apply(short_lengths);

void BM_sqr_transform(benchmark::State &state) {
    const size_t n = (size_t)state.range(0);
    Forced R;
    Vec a = random_vec(n, 1), c(2 * n - 1);
    for (auto _ : state) {
        R.sqr(a.data(), n, c.data());
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_sqr_transform)->Apply(short_lengths);

void BM_sqr_polsqr64s(benchmark::State &state) {
    const int n = (int)state.range(0);
    Vec a = random_vec(n, 1), c(2 * n - 1);
    for (auto _ : state) {
        polsqr64s(a.data(), c.data(), n - 1, P);
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_sqr_polsqr64s)->Apply(short_lengths);

// The middle n words of a (2n - 1)-word operand times an n-word one.
void BM_middle_transform(benchmark::State &state) {
    const size_t n = (size_t)state.range(0);
    Forced R;
    Vec a = random_vec(2 * n - 1, 1), b = random_vec(n, 2), c(n);
    for (auto _ : state) {
        R.middle(a.data(), 2 * n - 1, b.data(), n, c.data());
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_middle_transform)->Apply(short_lengths);

void BM_middle_polmul64s(benchmark::State &state) {
    const size_t n = (size_t)state.range(0);
    PolyRing R(P);
    R.set_crossovers({~size_t(0), ~size_t(0), ~size_t(0)});
    Vec a = random_vec(2 * n - 1, 1), b = random_vec(n, 2), c(n);
    for (auto _ : state) {
        R.middle(a.data(), 2 * n - 1, b.data(), n, c.data());
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_middle_polmul64s)->Apply(short_lengths);

}  // namespace

BENCHMARK_MAIN();
