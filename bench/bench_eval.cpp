// Recursive evaluation and sums in one main variable: eval64s on nested
// expressions built by parse_expr (sums of products of sums, integer powers
// of sums, POLYs inside sums), evalpoly64s on a large POLY with the caller's
// power tables, and evalSUM64s on a flat SUM, with the time per term (or per
// node of the expression) as a counter.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "host.h"

namespace {

constexpr UINT64 P63 = 9223372036854775783ULL;  // 2^63 - 25
constexpr int kVars = 6;

struct Point {
    host::Heap h;
    std::vector<std::string> names;
    std::vector<host::Word> values, bounds;
    DAG X, alpha, D;
    std::mt19937_64 gen{20261221};
    Point() {
        for (int i = 0; i < kVars; ++i) {
            names.push_back("x" + std::to_string(i));
            values.push_back(host::Word((long long)(gen() >> 2)));
            bounds.push_back(host::Word(8));
        }
        X = h.vars(names);
        alpha = h.list(values);
        D = h.list(bounds);
    }
    std::string var() { return names[gen() % kVars]; }
};

// A sum of n terms, each a product of a power of a variable, a power of a
// small sum and a small POLY: about 20 nodes and operands per term.
void BM_eval64s_nested(benchmark::State &state) {
    static Point pt;
    const int n = (int)state.range(0);
    std::string text;
    for (int t = 0; t < n; ++t) {
        text += (t ? " + " : "") + std::to_string(pt.gen() % 1000) + "*" + pt.var() + "^" + std::to_string(pt.gen() % 9) +
                "*(" + pt.var() + " - " + pt.var() + "*3 + 1)^" + std::to_string(pt.gen() % 5) + "*[" + pt.var() + "^2*" +
                pt.var() + " + 5]" + "*(" + pt.var() + " + 2)^-1";
    }
    const UINT64 f = pt.h.parse_expr(text).bits;
    for (auto _ : state) benchmark::DoNotOptimize(eval64s(f, pt.X, pt.alpha, pt.D, P63));
    state.counters["time_per_term"] =
        benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_eval64s_nested)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// evalpoly64s on a POLY of range(1) terms in range(0) variables, exponents
// 0 .. 12, with tables of the powers 0 .. 12 built once by the caller: the
// pair tables for 2 to 8 variables, the term-by-term loop for more.
void BM_evalpoly64s(benchmark::State &state) {
    const int nv = (int)state.range(0), n = (int)state.range(1);
    constexpr unsigned kTop = 12;
    host::Heap h;
    std::mt19937_64 gen(20270101);
    std::vector<host::Word> vars;
    std::vector<UINT64> value(nv + 1, 0);
    std::vector<std::vector<UINT64>> tables(nv + 1);
    std::vector<const UINT64 *> T(nv + 1, nullptr);
    for (int i = 1; i <= nv; ++i) {
        vars.push_back(h.var("x" + std::to_string(i)));
        value[i] = (gen() >> 2) % P63;
        tables[i].assign(kTop + 1, 1);
        for (unsigned e = 1; e <= kTop; ++e) tables[i][e] = (UINT64)((unsigned __int128)tables[i][e - 1] * value[i] % P63);
        T[i] = tables[i].data();
    }
    std::vector<host::Term> terms;
    for (int t = 0; t < n; ++t) {
        std::vector<unsigned long long> e(nv);
        for (auto &x : e) x = gen() % (kTop + 1);
        terms.push_back({e, host::Word((long long)(gen() >> 2))});
    }
    DAG f = h.poly(vars, terms);
    DAG Xs = (DAG)(uintptr_t)h.list(vars)[1];
    for (auto _ : state) benchmark::DoNotOptimize(evalpoly64s(f, Xs, value.data(), T.data(), P63));
    state.counters["time_per_term"] =
        benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_evalpoly64s)
    ->Args({2, 10000})
    ->Args({3, 10000})
    ->Args({6, 1000})
    ->Args({6, 100000})
    ->Args({8, 10000})
    ->Args({12, 10000})
    ->Unit(benchmark::kMicrosecond);

// evalSUM64s on a flat SUM of n terms in x and 5 other variables, exponents
// up to 12.
void BM_evalSUM64s(benchmark::State &state) {
    static Point pt;
    const int n = (int)state.range(0);
    std::string text;
    for (int t = 0; t < n; ++t) {
        text += (t ? " + " : "") + std::to_string(pt.gen() >> 2);
        for (int i = 0; i < kVars; ++i) text += "*" + pt.names[i] + "^" + std::to_string(pt.gen() % 13);
    }
    DAG f = pt.h.parse_sum(text);
    std::vector<std::string> others(pt.names.begin() + 1, pt.names.end());
    std::vector<host::Word> vals;
    for (int i = 1; i < kVars; ++i) vals.push_back(host::Word((long long)((pt.gen() >> 2) % P63)));
    DAG X = pt.h.vars(others), alpha = pt.h.list(vals), x = pt.h.var(pt.names[0]);
    std::vector<UINT64> F(13);
    for (auto _ : state) benchmark::DoNotOptimize(evalSUM64s(f, X, alpha, x, 12, F.data(), P63));
    state.counters["time_per_term"] =
        benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_evalSUM64s)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
