// Evaluation of host expression lists: evalLIST64s on 100 POLYs of 1000
// terms in 6 variables, with the time per term as a counter.
//
// Heap allocations are counted by replacing malloc, calloc and realloc in
// this program with counting forwarders to glibc's allocator
// (tests/support/malloc_counter.h); every run reports allocs_per_call and
// fails (SkipWithError) if evaluation allocated.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "malloc_counter.h"
#include "arith/modmul.h"
#include "host.h"

namespace {

constexpr UINT64 P63 = 9223372036854775783ULL;  // 2^63 - 25
constexpr int kPolys = 100, kTerms = 1000, kVars = 6;

// A small fixed-seed generator, so every run builds the same fixture.
struct Rng {
    UINT64 s = 0x9e3779b97f4a7c15ULL;
    UINT64 next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    UINT64 below(UINT64 n) { return next() % n; }
};

struct Fixture {
    host::Heap h;
    DAG L, X;
    std::vector<UINT64> a;
    std::vector<DAG> polys;
    std::vector<std::vector<unsigned long long>> exps;  // for the baseline
    std::vector<UINT64> coeffs;

    // Exponents uniform below max_exp; coefficients immediates below 2^62,
    // or big integers of two to three limbs.
    Fixture(unsigned max_exp, bool big_coeffs, bool as_sum) {
        Rng r;
        std::vector<std::string> names;
        for (int i = 0; i < kVars; ++i) names.push_back("x" + std::to_string(i));
        std::vector<host::Word> vars;
        for (auto &n : names) vars.push_back(h.var(n));
        X = h.vars(names);
        for (int i = 0; i < kVars; ++i) a.push_back(r.below(P63));
        std::vector<host::Word> elements;
        for (int k = 0; k < kPolys; ++k) {
            std::vector<host::Term> terms;
            std::string text;
            for (int t = 0; t < kTerms; ++t) {
                std::vector<unsigned long long> e(kVars);
                for (auto &x : e) x = r.below(max_exp);
                UINT64 c = r.below(1ULL << 62);
                std::string cdec = std::to_string(c);
                if (big_coeffs) cdec += std::to_string(r.next()) + std::to_string(r.next());
                host::Word cw = big_coeffs ? host::Word(h.bigint(cdec)) : host::Word((long long)c);
                if (as_sum) {
                    text += (t ? " + " : "") + cdec;
                    for (int i = 0; i < kVars; ++i) text += "*" + names[i] + "^" + std::to_string(e[i]);
                }
                exps.push_back(e);
                coeffs.push_back(c);
                terms.push_back({e, cw});
            }
            DAG f = as_sum ? h.parse_sum(text) : h.poly(vars, terms);
            polys.push_back(f);
            elements.push_back(f);
        }
        L = h.list(elements);
    }
};

void run(benchmark::State &state, Fixture &fx) {
    if (!SPARSEMOD_COUNT_ALLOCATIONS) {
        state.SkipWithError("allocation counting is off under the address sanitizer");
        return;
    }
    std::vector<UINT64> out(kPolys);
    long before = allocation_count;
    for (auto _ : state) {
        evalLIST64s(fx.L, fx.X, fx.a.data(), out.data(), P63);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    long allocs = allocation_count - before;
    state.counters["allocs_per_call"] = benchmark::Counter((double)allocs / (double)state.iterations());
    state.counters["time_per_term"] =
        benchmark::Counter((double)kPolys * kTerms, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (allocs != 0) state.SkipWithError("evalLIST64s allocated on the heap");
}

// The hot case: POLYs, exponents below 10, immediate coefficients.
void BM_evalLIST64s_poly(benchmark::State &state) {
    static Fixture fx(10, false, false);
    run(state, fx);
}
BENCHMARK(BM_evalLIST64s_poly)->Unit(benchmark::kMicrosecond);

// Exponents below 100: most powers come from powmodP64s, not the table.
void BM_evalLIST64s_poly_exp100(benchmark::State &state) {
    static Fixture fx(100, false, false);
    run(state, fx);
}
BENCHMARK(BM_evalLIST64s_poly_exp100)->Unit(benchmark::kMicrosecond);

// Big-integer coefficients (two or three limbs each).
void BM_evalLIST64s_poly_bigcoeff(benchmark::State &state) {
    static Fixture fx(10, true, false);
    run(state, fx);
}
BENCHMARK(BM_evalLIST64s_poly_bigcoeff)->Unit(benchmark::kMicrosecond);

// The same polynomials as SUMs of PRODs (powmodP64s per factor).
void BM_evalLIST64s_sum(benchmark::State &state) {
    static Fixture fx(10, false, true);
    run(state, fx);
}
BENCHMARK(BM_evalLIST64s_sum)->Unit(benchmark::kMicrosecond);

// Baseline for the POLY loop: every power computed afresh with powmodP64s
// for every term, products by the record, on the same unpacked terms.
void BM_baseline_termwise_powmod(benchmark::State &state) {
    static Fixture fx(10, false, false);
    const RECIP R = recip1(P63);
    for (auto _ : state) {
        size_t idx = 0;
        for (int k = 0; k < kPolys; ++k) {
            UINT64 acc = 0;
            for (int t = 0; t < kTerms; ++t, ++idx) {
                UINT64 hval = 1;
                for (int i = 0; i < kVars; ++i)
                    if (fx.exps[idx][i]) hval = sparsemod::mulrec(hval, powmodP64s(fx.a[i], (long long)fx.exps[idx][i], P63, R), R);
                acc = sparsemod::addmod(acc, sparsemod::mulrec(hval, fx.coeffs[idx], R), P63);
            }
            benchmark::DoNotOptimize(acc);
        }
    }
    state.counters["time_per_term"] =
        benchmark::Counter((double)kPolys * kTerms, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_baseline_termwise_powmod)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
