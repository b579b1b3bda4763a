// Speed of the one-word modular arithmetic at p = 2^63 - 25.
//
//   products:  the inline product by the RECIP record (sparsemod::mulrec) and
//              the exported mulrec64, against mul64s (one hardware division)
//              and against the floor: the same loop doing only the three word
//              multiplications of the product (a*b' and inv*u1 to 128 bits,
//              q1*d to 64 bits) without the corrections; also the inline
//              product and mul64s chained (each result the next factor);
//   powers:    powmodP64s against powmod64s with a 62-bit exponent;
//   inverses:  modinv64s against the plain signed extended Euclid, both on
//              independent inputs (throughput) and on a chain where each input
//              depends on the previous result (latency, as in a gcd loop).
//
// Every loop sums its results into a dependent accumulator that is passed to
// benchmark::DoNotOptimize, and memory is clobbered before each pass, so
// nothing can be dropped or hoisted. After the runs the program prints the
// time per operation and the ratios of interest.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "arith/euclid.h"
#include "arith/modmul.h"
#include "sparsemod.h"

namespace {

typedef unsigned __int128 u128;

constexpr UINT64 P = 9223372036854775783ULL;  // 2^63 - 25
constexpr size_t N_PRODUCTS = 100000;
constexpr size_t N_POWERS = 256;
constexpr size_t N_INVERSES = 4096;

// Elements handled per benchmark iteration, by benchmark name, for the summary.
std::map<std::string, double> &items_per_iteration() {
    static std::map<std::string, double> m;
    return m;
}

struct Inputs {
    RECIP R;
    std::vector<UINT64> a, b;  // residues for the products
    std::vector<UINT64> bases; // residues for the powers
    UINT64 exponent;           // 62 bits: bit 61 set
    std::vector<UINT64> units; // residues in [2, p - 2] for the inverses
    Inputs() : R(recip1(P)), a(N_PRODUCTS), b(N_PRODUCTS), bases(N_POWERS), units(N_INVERSES) {
        std::mt19937_64 gen(20240601);
        for (size_t i = 0; i < N_PRODUCTS; ++i) {
            a[i] = gen() % P;
            b[i] = gen() % P;
        }
        for (UINT64 &x : bases) x = gen() % P;
        exponent = (1ULL << 61) | (gen() >> 3);
        for (UINT64 &x : units) x = 2 + gen() % (P - 3);
    }
};

const Inputs &inputs() {
    static const Inputs in;
    return in;
}

// The baseline for the inverse: the plain signed extended Euclidean algorithm
// on words (one hardware division a step), kept out of line.
__attribute__((noinline)) UINT64 euclid_inverse(long long a, long long m) { return sparsemod::euclid_inverse(a, m); }

// ---- products over arrays of 10^5 residues ----------------------------------

void BM_mulrec_inline(benchmark::State &state) {
    const Inputs &in = inputs();
    const RECIP R = in.R;
    const UINT64 *a = in.a.data(), *b = in.b.data();
    for (auto _ : state) {
        benchmark::ClobberMemory();
        UINT64 acc = 0;
        for (size_t i = 0; i < N_PRODUCTS; ++i) acc += sparsemod::mulrec(a[i], b[i], R);
        benchmark::DoNotOptimize(acc);
    }
}

void BM_mulrec64(benchmark::State &state) {
    const Inputs &in = inputs();
    const RECIP R = in.R;
    const UINT64 *a = in.a.data(), *b = in.b.data();
    for (auto _ : state) {
        benchmark::ClobberMemory();
        UINT64 acc = 0;
        for (size_t i = 0; i < N_PRODUCTS; ++i) acc += mulrec64(a[i], b[i], R);
        benchmark::DoNotOptimize(acc);
    }
}

void BM_mul64s(benchmark::State &state) {
    const Inputs &in = inputs();
    const UINT64 *a = in.a.data(), *b = in.b.data();
    for (auto _ : state) {
        benchmark::ClobberMemory();
        UINT64 acc = 0;
        for (size_t i = 0; i < N_PRODUCTS; ++i) acc += mul64s(a[i], b[i], P);
        benchmark::DoNotOptimize(acc);
    }
}

// The floor of the product: its three multiplications and nothing else.
void BM_product_floor(benchmark::State &state) {
    const Inputs &in = inputs();
    const UINT64 s = in.R.shift, inv = in.R.inv, d = in.R.dlo;
    const UINT64 *a = in.a.data(), *b = in.b.data();
    for (auto _ : state) {
        benchmark::ClobberMemory();
        UINT64 acc = 0;
        for (size_t i = 0; i < N_PRODUCTS; ++i) {
            u128 u = (u128)a[i] * (b[i] << s);
            UINT64 q1 = (UINT64)(((u128)inv * (UINT64)(u >> 64)) >> 64);
            acc += (UINT64)u - q1 * d;
        }
        benchmark::DoNotOptimize(acc);
    }
}

// The same products chained, each result the first factor of the next (as in
// a Horner loop): latency rather than throughput.
void BM_mulrec_inline_chain(benchmark::State &state) {
    const Inputs &in = inputs();
    const RECIP R = in.R;
    const UINT64 *b = in.b.data();
    UINT64 x = in.a[0];
    for (auto _ : state) {
        benchmark::ClobberMemory();
        for (size_t i = 0; i < N_PRODUCTS; ++i) x = sparsemod::mulrec(x, b[i], R);
        benchmark::DoNotOptimize(x);
    }
}

void BM_mul64s_chain(benchmark::State &state) {
    const Inputs &in = inputs();
    const UINT64 *b = in.b.data();
    UINT64 x = in.a[0];
    for (auto _ : state) {
        benchmark::ClobberMemory();
        for (size_t i = 0; i < N_PRODUCTS; ++i) x = mul64s(x, b[i], P);
        benchmark::DoNotOptimize(x);
    }
}

// ---- powers with a 62-bit exponent ------------------------------------------

void BM_powmodP64s(benchmark::State &state) {
    const Inputs &in = inputs();
    const RECIP R = in.R;
    const long long n = (long long)in.exponent;
    for (auto _ : state) {
        benchmark::ClobberMemory();
        UINT64 acc = 0;
        for (UINT64 x : in.bases) acc += powmodP64s(x, n, P, R);
        benchmark::DoNotOptimize(acc);
    }
}

void BM_powmod64s(benchmark::State &state) {
    const Inputs &in = inputs();
    const long long n = (long long)in.exponent;
    for (auto _ : state) {
        benchmark::ClobberMemory();
        UINT64 acc = 0;
        for (UINT64 x : in.bases) acc += powmod64s((long long)x, n, P);
        benchmark::DoNotOptimize(acc);
    }
}

// ---- inverses at p -----------------------------------------------------------

template <UINT64 (*inverse)(long long, long long)>
void BM_inverse_throughput(benchmark::State &state) {
    const Inputs &in = inputs();
    for (auto _ : state) {
        benchmark::ClobberMemory();
        UINT64 acc = 0;
        for (UINT64 x : in.units) acc += inverse((long long)x, (long long)P);
        benchmark::DoNotOptimize(acc);
    }
}

// Each input is the next residue plus the low bit of the previous inverse, so
// one inverse cannot start before the previous one has finished.
template <UINT64 (*inverse)(long long, long long)>
void BM_inverse_latency(benchmark::State &state) {
    const Inputs &in = inputs();
    for (auto _ : state) {
        benchmark::ClobberMemory();
        UINT64 last = 0;
        for (UINT64 x : in.units) last = inverse((long long)(x + (last & 1)), (long long)P);
        benchmark::DoNotOptimize(last);
    }
}

UINT64 modinv_library(long long a, long long m) { return modinv64s(a, m); }

void register_all() {
    struct Entry {
        const char *name;
        void (*fn)(benchmark::State &);
        size_t items;
    };
    const Entry entries[] = {
        {"product/mulrec_inline", BM_mulrec_inline, N_PRODUCTS},
        {"product/mulrec64", BM_mulrec64, N_PRODUCTS},
        {"product/mul64s", BM_mul64s, N_PRODUCTS},
        {"product/floor", BM_product_floor, N_PRODUCTS},
        {"product_chain/mulrec_inline", BM_mulrec_inline_chain, N_PRODUCTS},
        {"product_chain/mul64s", BM_mul64s_chain, N_PRODUCTS},
        {"power62/powmodP64s", BM_powmodP64s, N_POWERS},
        {"power62/powmod64s", BM_powmod64s, N_POWERS},
        {"inverse/modinv64s", BM_inverse_throughput<modinv_library>, N_INVERSES},
        {"inverse/euclid", BM_inverse_throughput<euclid_inverse>, N_INVERSES},
        {"inverse_chain/modinv64s", BM_inverse_latency<modinv_library>, N_INVERSES},
        {"inverse_chain/euclid", BM_inverse_latency<euclid_inverse>, N_INVERSES},
    };
    for (const Entry &e : entries) {
        benchmark::RegisterBenchmark(e.name, e.fn)->Unit(benchmark::kMicrosecond);
        items_per_iteration()[e.name] = (double)e.items;
    }
}

// Console output as usual, plus the best time per element of every benchmark.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns_per_item;

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            std::string name = run.run_name.function_name;
            auto it = items_per_iteration().find(name);
            if (it == items_per_iteration().end()) continue;
            double ns = 1e9 * run.real_accumulated_time / ((double)run.iterations * it->second);
            auto best = ns_per_item.find(name);
            if (best == ns_per_item.end() || ns < best->second) ns_per_item[name] = ns;
        }
    }
};

void print_summary(const std::map<std::string, double> &t) {
    auto has = [&](const char *k) { return t.count(k) != 0; };
    std::printf("\nTime per operation at p = 2^63 - 25 (best run):\n");
    for (const auto &kv : t) std::printf("  %-28s %10.2f ns\n", kv.first.c_str(), kv.second);
    std::printf("\nRatios:\n");
    auto ratio = [&](const char *label, const char *num, const char *den, const char *target) {
        if (!has(num) || !has(den)) return;
        std::printf("  %-44s %6.2f   %s\n", label, t.at(num) / t.at(den), target);
    };
    ratio("mul64s / mulrec (inline)", "product/mul64s", "product/mulrec_inline", "(target >= 4)");
    ratio("mulrec (inline) / floor", "product/mulrec_inline", "product/floor", "(target <= 1.5)");
    ratio("mul64s / mulrec64 (exported call)", "product/mul64s", "product/mulrec64", "");
    ratio("mulrec64 (exported call) / floor", "product/mulrec64", "product/floor", "");
    ratio("mul64s / mulrec (inline), chained", "product_chain/mul64s", "product_chain/mulrec_inline", "");
    ratio("powmod64s / powmodP64s, 62-bit exponent", "power62/powmod64s", "power62/powmodP64s", "(target >= 3)");
    ratio("Euclid / modinv64s, independent inputs", "inverse/euclid", "inverse/modinv64s", "");
    ratio("Euclid / modinv64s, chained inputs", "inverse_chain/euclid", "inverse_chain/modinv64s", "");
}

}  // namespace

int main(int argc, char **argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    inputs();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter.ns_per_item);
    benchmark::Shutdown();
    return 0;
}
