// Transform products against the library's kernels, to set the crossovers
// of engine/fastpoly.h and of the engine's Vandermonde solve: products,
// squares and middle products of n-word operands on one thread (the
// transforms forced at every length, then the library's polmul64s and
// polsqr64s), threaded products, the subproduct tree and its evaluation,
// and the transposed Vandermonde solve of t unknowns by both routes. p = the
// largest c*2^26 + 1 below 2^63 (and below 2^62 for the transforms' lazier
// form there).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "fastpoly.h"
#include "field.h"
#include "interp.h"

namespace {

using sparse_interp::PolyRing;
typedef std::vector<UINT64> Vec;

UINT64 transform_prime(int bits) {
    for (UINT64 c = ((1ULL << bits) - 2) >> 26;; --c)
        if (sparse_interp::is_prime((c << 26) + 1)) return (c << 26) + 1;
}

const UINT64 P = transform_prime(63);
const UINT64 P62 = transform_prime(62);  // entries kept in [0, 4p) there

Vec random_vec(size_t n, unsigned salt) {
    std::mt19937_64 gen(99 + salt);
    Vec v(n);
    for (auto &w : v) w = gen() % P;
    return v;
}

// A ring that takes the transforms at every length.
struct Forced : PolyRing {
    explicit Forced(int threads = 1, UINT64 p = P) : PolyRing(p, threads) { set_crossovers({0, 0, 0}); }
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

// The same below 2^62.
void BM_mul_transform62(benchmark::State &state) {
    const size_t n = (size_t)state.range(0);
    Forced R(1, P62);
    Vec a = random_vec(n, 1), b = random_vec(n, 2), c(2 * n - 1);
    for (auto _ : state) {
        R.mul(a.data(), n, b.data(), n, c.data());
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_mul_transform62)->RangeMultiplier(8)->Range(64, 1 << 18);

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

// Subproduct tree of n random points, and evaluation at them of a
// polynomial of n words: transposed (ProductTree::evaluate) and by
// remainders down the same tree (divrem at every node).
void BM_tree_build(benchmark::State &state) {
    const size_t n = (size_t)state.range(0);
    PolyRing R(P);
    Vec m = random_vec(n, 3);
    for (auto _ : state) {
        sparse_interp::ProductTree T(R, m.data(), n);
        benchmark::DoNotOptimize(T.product().data());
    }
}
BENCHMARK(BM_tree_build)->RangeMultiplier(4)->Range(64, 1 << 18);

void BM_tree_evaluate(benchmark::State &state) {
    const size_t n = (size_t)state.range(0);
    PolyRing R(P);
    Vec m = random_vec(n, 3), a = random_vec(n, 4), v(n);
    sparse_interp::ProductTree T(R, m.data(), n);
    T.evaluate(a.data(), n, v.data());  // the root's inverse, made once
    for (auto _ : state) {
        T.evaluate(a.data(), n, v.data());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_tree_evaluate)->RangeMultiplier(4)->Range(64, 1 << 18);

void BM_tree_remainders(benchmark::State &state) {
    const size_t n = (size_t)state.range(0);
    PolyRing R(P);
    Vec m = random_vec(n, 3), a = random_vec(n, 4), v(n);
    std::vector<std::vector<Vec>> levels(1);
    for (size_t j = 0; j < n; ++j) levels[0].push_back({P - m[j], 1});
    while (levels.back().size() > 1) {
        std::vector<Vec> up;
        const std::vector<Vec> &below = levels.back();
        for (size_t i = 0; i + 1 < below.size(); i += 2) {
            up.emplace_back(below[i].size() + below[i + 1].size() - 1);
            R.mul(below[i].data(), below[i].size(), below[i + 1].data(), below[i + 1].size(), up.back().data());
        }
        if (below.size() & 1) up.push_back(below.back());
        levels.push_back(std::move(up));
    }
    for (auto _ : state) {
        std::vector<Vec> rem(1);
        R.divrem(a.data(), n, levels.back()[0].data(), n + 1, nullptr, &rem[0]);
        for (size_t l = levels.size() - 1; l-- > 0;) {
            std::vector<Vec> next(levels[l].size());
            for (size_t i = 0; i < next.size(); ++i)
                R.divrem(rem[i / 2].data(), rem[i / 2].size(), levels[l][i].data(), levels[l][i].size(), nullptr,
                         &next[i]);
            rem = std::move(next);
        }
        benchmark::DoNotOptimize(rem.data());
    }
}
BENCHMARK(BM_tree_remainders)->RangeMultiplier(4)->Range(64, 1 << 18);

// The transposed Vandermonde solve of t unknowns: set up (Lambda, 1 /
// Lambda'(m_j)) and one solve, by the tree and by the quadratic kernels.
void solve(benchmark::State &state, sparse_interp::Vandermonde::Route route) {
    const int t = (int)state.range(0);
    Vec m = random_vec(t, 5), a = random_vec(t, 6);
    for (auto _ : state) {
        sparse_interp::Vandermonde V(m, P, (int)state.range(1), nullptr, route);
        Vec c = V.solve(a.data());
        benchmark::DoNotOptimize(c.data());
    }
}
void BM_solve_tree(benchmark::State &state) { solve(state, sparse_interp::Vandermonde::Route::tree); }
void BM_solve_quadratic(benchmark::State &state) { solve(state, sparse_interp::Vandermonde::Route::quadratic); }
BENCHMARK(BM_solve_tree)->ArgsProduct({{200, 250, 300, 350, 400, 500, 1000, 4000, 16000, 1 << 16, 1 << 20}, {1}})->Args({1 << 20, 8});
BENCHMARK(BM_solve_quadratic)->ArgsProduct({{200, 250, 300, 350, 400, 500, 1000, 4000, 16000}, {1}});

}  // namespace

BENCHMARK_MAIN();
