// Packed-polynomial analysis and monomial evaluation sequences, per term,
// on POLYs of 10^3 .. 10^6 terms in 6 variables (every exponent at most 12,
// immediate coefficients below 2^62), p = 2^63 - 25 (2^61 - 1 where a row
// says p61). The supports place terms by a counting sort, so their time per
// term should stay flat as the term count grows. The peer comparison is bench/peers/packed.cpp.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host.h"

namespace {

constexpr UINT64 P63 = 9223372036854775783ULL;  // 2^63 - 25
constexpr UINT64 P61 = 2305843009213693951ULL;  // 2^61 - 1
constexpr int kVars = 6, kDeg = 12;

struct Fixture {
    host::Heap h;
    DAG f;
    int t;
    std::vector<UINT64> alpha, beta;
    explicit Fixture(int terms) : t(terms) {
        std::mt19937_64 gen(777 + terms);
        std::vector<host::Word> vars;
        for (int v = 1; v <= kVars; ++v) vars.push_back(h.var("x" + std::to_string(v)));
        std::vector<host::Term> ts;
        ts.reserve(t);
        for (int i = 0; i < t; ++i) {
            std::vector<unsigned long long> e(kVars);
            for (auto &x : e) x = gen() % (kDeg + 1);
            ts.push_back({e, host::Word((long long)(gen() >> 2))});
        }
        f = h.poly(vars, ts);
        for (int v = 0; v < kVars; ++v) alpha.push_back(gen() % P63), beta.push_back(gen() % P63);
    }
};

// One fixture per term count, built on first use.
Fixture &fixture(int t) {
    static std::map<int, std::unique_ptr<Fixture>> all;
    auto &slot = all[t];
    if (!slot) slot.reset(new Fixture(t));
    return *slot;
}

void per_term(benchmark::State &st, int t) {
    st.counters["time_per_term"] =
        benchmark::Counter((double)t, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// getdilatedsupport64s (Dilated) or getsupport64s, modulo P (the point's
// words reduced modulo P).
template <bool Dilated, UINT64 P>
void BM_support(benchmark::State &st) {
    Fixture &fx = fixture((int)st.range(0));
    std::vector<int> C(kDeg + 1);
    std::vector<UINT64> A(fx.t), M(fx.t), alpha(fx.alpha), beta(fx.beta);
    for (auto &x : alpha) x %= P;
    for (auto &x : beta) x %= P;
    for (auto _ : st) {
        if (Dilated)
            getdilatedsupport64s(fx.f, fx.t, alpha.data(), beta.data(), kVars, 1, kDeg, C.data(), A.data(), M.data(), P);
        else
            getsupport64s(fx.f, fx.t, alpha.data(), kVars, 1, kDeg, C.data(), A.data(), M.data(), P);
        benchmark::DoNotOptimize(A.data());
        benchmark::ClobberMemory();
    }
    per_term(st, fx.t);
}
BENCHMARK_TEMPLATE(BM_support, true, P63)->Name("BM_getdilatedsupport64s")->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_support, true, P61)->Name("BM_getdilatedsupport64s_p61")->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_support, false, P63)->Name("BM_getsupport64s")->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

void BM_evaldeg64s(benchmark::State &st) {
    Fixture &fx = fixture((int)st.range(0));
    std::vector<UINT64> E(kDeg + 1);
    for (auto _ : st) benchmark::DoNotOptimize(evaldeg64s(fx.f, fx.t, E.data(), kDeg, fx.alpha.data(), kVars, 1, P63));
    per_term(st, fx.t);
}
BENCHMARK(BM_evaldeg64s)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

// One step of the known-support pass: evaladd64s, then evalnext64s.
void BM_pass_step(benchmark::State &st) {
    Fixture &fx = fixture((int)st.range(0));
    std::vector<int> C(kDeg + 1);
    std::vector<UINT64> A(fx.t), M(fx.t), S(kDeg + 1);
    getdilatedsupport64s(fx.f, fx.t, fx.alpha.data(), fx.beta.data(), kVars, 1, kDeg, C.data(), A.data(), M.data(), P63);
    for (auto _ : st) {
        benchmark::DoNotOptimize(evaladd64s(A.data(), 0, C.data(), kDeg, S.data(), P63));
        evalnext64s(A.data(), M.data(), fx.t, P63);
        benchmark::ClobberMemory();
    }
    per_term(st, fx.t);
}
BENCHMARK(BM_pass_step)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
