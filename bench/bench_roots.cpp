// The roots of a split feedback polynomial of degree t over the subgroup of
// order 2^40 of a prime c*2^40 + 1, with their logarithms: by tangent
// Graeffe transforms (find_roots from degree 1) against the splitting by
// low exponent bits and polroots64s (feedback_roots, then one logarithm per
// root), on one thread and on four. Random exponents, and exponents sharing
// their low 12 bits (the tangent route's crowded classes). The crossover
// kTangentFrom in engine/roots.h is read off the first pair.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "fastpoly.h"
#include "field.h"
#include "roots.h"

namespace {

using namespace sparse_interp;

struct Input {
    Field F;
    std::vector<UINT64> L;
};

// The polynomial of degree t with roots omega^E, E random below 2^40 with
// `low` low bits in common.
Input make(int t, int low) {
    std::mt19937_64 rng(2024 + t + low);
    std::set<UINT64> used;
    const UINT64 p = draw_prime(rng, 40, used);
    Field F(p, rng, 1ULL << 40);
    std::set<UINT64> E;
    const UINT64 base = low ? 5 : 0;
    while ((int)E.size() < t) E.insert(((rng() << low) & ((1ULL << 40) - 1)) | base);
    std::vector<UINT64> r;
    for (UINT64 e : E) r.push_back(F.pow(F.omega(), e));
    const PolyRing R(p, 4);
    const ProductTree P(R, r.data(), r.size());
    return {F, P.product()};
}

void run(benchmark::State &state, bool tangent, int low) {
    const int t = (int)state.range(0), threads = (int)state.range(1);
    const Input in = make(t, low);
    for (auto _ : state) {
        FoundRoots r = tangent ? find_roots(in.L, t, in.F, threads, nullptr, 1)
                               : find_roots(in.L, t, in.F, threads, nullptr, t + 1);
        std::vector<UINT64> logs = root_logs(r, in.F, threads);
        if ((int)logs.size() != t) state.SkipWithError("roots missing");
        benchmark::DoNotOptimize(logs.data());
    }
    state.SetComplexityN(t);
}

void BM_Tangent(benchmark::State &state) { run(state, true, 0); }
void BM_Split(benchmark::State &state) { run(state, false, 0); }
void BM_TangentCrowded(benchmark::State &state) { run(state, true, 12); }
void BM_SplitCrowded(benchmark::State &state) { run(state, false, 12); }

// Degrees 2 to 8192 for both, on to 2^17 for the tangent route.
void sizes(benchmark::internal::Benchmark *b, int most) {
    for (int threads : {1, 4})
        for (int t = 2; t <= most; t *= 2) b->Args({t, threads});
    b->Unit(benchmark::kMillisecond);
}
void both(benchmark::internal::Benchmark *b) { sizes(b, 8192); }
void longer(benchmark::internal::Benchmark *b) { sizes(b, 1 << 17); }

BENCHMARK(BM_Tangent)->Apply(longer);
BENCHMARK(BM_Split)->Apply(both);
BENCHMARK(BM_TangentCrowded)->Apply(longer);
BENCHMARK(BM_SplitCrowded)->Apply(both);

}  // namespace

BENCHMARK_MAIN();
