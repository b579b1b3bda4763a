// Products of two-word residues modulo a two-word modulus: the record route
// (mulrec128, mulrec128i) and the long-division route (mulmod128,
// mulmod128i) against GMP's mpn_mul_n followed by mpn_tdiv_qr, on the same
// operands.
//
// The machine is shared, so each benchmark times its own batch and GMP's
// batch alternately within every iteration: both see the same conditions,
// and the ratio ours / GMP (counter "ratio", and the summary at the end) is
// steady even when the absolute times drift.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sparsemod.h"

#if SPARSEMOD_HAVE_GMP
#include <gmp.h>
#endif

namespace {

constexpr int kCount = 512;  // operand pairs per batch

typedef unsigned __int128 u128;

struct Operands {
    UINT64 D[2];
    u128 d;
    RECIP R;
    std::vector<UINT64> a, b;  // kCount two-word numbers each, below D
    std::vector<UINT64> z, zg;
};

// A modulus of `bits` bits (65 … 128) and kCount random pairs below it.
Operands make_operands(int bits) {
    std::mt19937_64 gen(0xb1d0 + bits);
    Operands o;
    u128 top = (u128)1 << (bits - 1);
    o.d = top | ((((u128)gen() << 64) | gen()) & (top - 1));
    o.D[0] = (UINT64)o.d;
    o.D[1] = (UINT64)(o.d >> 64);
    o.R = recip2(o.D);
    o.a.resize(2 * kCount);
    o.b.resize(2 * kCount);
    o.z.resize(2 * kCount);
    o.zg.resize(2 * kCount);
    for (int i = 0; i < kCount; ++i) {
        u128 x = (((u128)gen() << 64) | gen()) % o.d, y = (((u128)gen() << 64) | gen()) % o.d;
        o.a[2 * i] = (UINT64)x, o.a[2 * i + 1] = (UINT64)(x >> 64);
        o.b[2 * i] = (UINT64)y, o.b[2 * i + 1] = (UINT64)(y >> 64);
    }
    return o;
}

inline u128 at(const std::vector<UINT64> &v, int i) { return ((u128)v[2 * i + 1] << 64) | v[2 * i]; }
inline void put(std::vector<UINT64> &v, int i, u128 x) { v[2 * i] = (UINT64)x, v[2 * i + 1] = (UINT64)(x >> 64); }

void batch_mulrec128(Operands &o) {
    for (int i = 0; i < kCount; ++i) mulrec128(&o.z[2 * i], &o.a[2 * i], &o.b[2 * i], o.R);
}
void batch_mulrec128i(Operands &o) {
    for (int i = 0; i < kCount; ++i) put(o.z, i, mulrec128i(at(o.a, i), at(o.b, i), o.R));
}
void batch_mulmod128(Operands &o) {
    for (int i = 0; i < kCount; ++i) mulmod128(&o.z[2 * i], &o.a[2 * i], &o.b[2 * i], o.D);
}
void batch_mulmod128i(Operands &o) {
    for (int i = 0; i < kCount; ++i) put(o.z, i, mulmod128i(at(o.a, i), at(o.b, i), o.d));
}

#if SPARSEMOD_HAVE_GMP
void batch_gmp(Operands &o) {
    mp_limb_t p[4], q[3];
    for (int i = 0; i < kCount; ++i) {
        mpn_mul_n(p, (const mp_limb_t *)&o.a[2 * i], (const mp_limb_t *)&o.b[2 * i], 2);
        mpn_tdiv_qr(q, (mp_limb_t *)&o.zg[2 * i], 0, p, 4, (const mp_limb_t *)o.D, 2);
    }
}
#endif

using Clock = std::chrono::steady_clock;

template <void (*Ours)(Operands &)>
void BM_pair(benchmark::State &state) {
    Operands o = make_operands((int)state.range(0));
    double ours = 0, gmp = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Ours(o);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
#if SPARSEMOD_HAVE_GMP
        batch_gmp(o);
        benchmark::ClobberMemory();
#endif
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
        gmp += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    if (o.z != o.zg && gmp > 0) state.SkipWithError("results differ from GMP's");
    const double n = (double)state.iterations() * kCount;
    state.counters["ours_ns"] = ours / n;
    if (gmp > 0) {
        state.counters["gmp_ns"] = gmp / n;
        state.counters["ratio"] = ours / gmp;
    }
}

#define WIDE_SIZES Arg(128)->Arg(127)->Arg(100)->Arg(65)
BENCHMARK_TEMPLATE(BM_pair, batch_mulrec128)->Name("mulrec128")->WIDE_SIZES;
BENCHMARK_TEMPLATE(BM_pair, batch_mulrec128i)->Name("mulrec128i")->WIDE_SIZES;
BENCHMARK_TEMPLATE(BM_pair, batch_mulmod128)->Name("mulmod128")->WIDE_SIZES;
BENCHMARK_TEMPLATE(BM_pair, batch_mulmod128i)->Name("mulmod128i")->WIDE_SIZES;

// Console output as usual, then the ratios in one table (the median when
// repeated).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            // Single runs, and the median of repetitions (also when only
            // aggregates are reported).
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if ((r.run_type != Run::RT_Iteration && !median) || r.error_occurred) continue;
            auto c = r.counters.find("ratio");
            if (c == r.counters.end()) continue;
            const std::string name = r.run_name.str();
            if (median || repetitions_.count(name) == 0) ratios_[name] = c->second.value;
            if (median) repetitions_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        if (ratios_.empty()) return;
        std::printf("\nratio ours / GMP (mpn_mul_n + mpn_tdiv_qr), same operands, modulus bits after '/':\n");
        for (const auto &kv : ratios_) std::printf("  %-18s %5.2f\n", kv.first.c_str(), kv.second);
    }

  private:
    std::map<std::string, double> ratios_;
    std::set<std::string> repetitions_;  // names whose median has been seen
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
