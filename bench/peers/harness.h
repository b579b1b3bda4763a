// The harness shared by the peer comparisons (one program per file in this
// folder): random inputs, conversion to FLINT's nmod_poly and NTL's zz_pX,
// the alternating timer, and the table of rows with its printing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <flint/nmod_poly.h>

#include <NTL/lzz_pX.h>

#include "sparsemod.h"

namespace peers {

typedef std::vector<UINT64> Vec;
typedef std::function<void()> Fn;

// Stores results of the timed calls so that the compiler keeps them.
inline volatile UINT64 sink;

// n words drawn uniformly below p from gen (each program seeds its own).
inline Vec random_vec(std::mt19937_64 &gen, int n, UINT64 p) {
    Vec v(n);
    for (auto &w : v) w = gen() % p;
    return v;
}

// A random polynomial of degree exactly d: d + 1 draws, a zero leading
// coefficient replaced by 1.
inline Vec random_poly(std::mt19937_64 &gen, int d, UINT64 p) {
    Vec v = random_vec(gen, d + 1, p);
    if (v[d] == 0) v[d] = 1;
    return v;
}

// f must be initialised with the modulus; v's entries must be below it.
inline void to_flint(nmod_poly_t f, const Vec &v) {
    for (size_t i = 0; i < v.size(); i++) nmod_poly_set_coeff_ui(f, i, v[i]);
}
// zz_p's modulus must be set; v's entries must be below it.
inline void to_ntl(NTL::zz_pX &f, const Vec &v) {
    f.SetLength(v.size());
    for (size_t i = 0; i < v.size(); i++) f[i] = NTL::to_zz_p((long)v[i]);
    f.normalize();
}

// How a program times its rows: the best of `rounds` rounds, each call
// repeated in batches of at least `batch_ms` milliseconds.
struct Timing {
    int rounds;
    double batch_ms;
};

// Calls per batch so that one batch of fn takes more than batch_ms.
inline long batch_size(const Fn &fn, double batch_ms) {
    using clk = std::chrono::steady_clock;
    long iters = 1;
    for (;;) {
        auto t0 = clk::now();
        for (long i = 0; i < iters; i++) fn();
        if (std::chrono::duration<double, std::milli>(clk::now() - t0).count() > batch_ms) return iters;
        iters *= 2;
    }
}

// Nanoseconds per call of each function: the best batch over the rounds,
// the functions interleaved within every round so that a change in the
// machine's speed during the run (a slow phase of a shared machine) touches
// every library alike.
inline std::vector<double> time_ns(const std::vector<Fn> &fns, const Timing &timing) {
    using clk = std::chrono::steady_clock;
    std::vector<long> iters;
    for (const auto &fn : fns) iters.push_back(batch_size(fn, timing.batch_ms));
    std::vector<double> best(fns.size(), 1e300);
    for (int round = 0; round < timing.rounds; round++)
        for (size_t k = 0; k < fns.size(); k++) {
            auto t0 = clk::now();
            for (long i = 0; i < iters[k]; i++) fns[k]();
            double el = std::chrono::duration<double, std::nano>(clk::now() - t0).count();
            best[k] = std::min(best[k], el / iters[k]);
        }
    return best;
}

struct Row {
    std::string name;
    double ours, flint, ntl;  // ntl < 0: NTL not in this row
    double target;            // < 0: reported only
};

// The rows of one program, in the order they are recorded.
struct Table {
    Timing timing;
    std::vector<Row> rows;

    // Times ours, FLINT's and (when ntl is given) NTL's form of one
    // operation in alternation and appends the row.
    void record(const std::string &name, double target, const Fn &ours, const Fn &flint, const Fn *ntl) {
        std::vector<Fn> fns = {ours, flint};
        if (ntl) fns.push_back(*ntl);
        std::vector<double> t = time_ns(fns, timing);
        rows.push_back({name, t[0], t[1], ntl ? t[2] : -1.0, target});
    }

    // The header line and one line per row: times in ns per call, the ratio
    // ours / best peer and, where there is a target, whether it is met.
    void print(int name_width) const {
        printf("%-*s %12s %12s %12s %8s %8s\n", name_width, "row", "ours", "flint", "ntl", "ratio", "target");
        for (const Row &r : rows) {
            double best = r.flint;
            if (r.ntl >= 0) best = std::min(best, r.ntl);
            char ntl[32], tgt[32];
            if (r.ntl >= 0)
                snprintf(ntl, sizeof ntl, "%12.0f", r.ntl);
            else
                snprintf(ntl, sizeof ntl, "%12s", "-");
            if (r.target >= 0)
                snprintf(tgt, sizeof tgt, "%8.2f", r.target);
            else
                snprintf(tgt, sizeof tgt, "%8s", "report");
            const double ratio = r.ours / best;
            const char *verdict = r.target < 0 ? "" : ratio <= r.target ? "  met" : "  NOT MET";
            printf("%-*s %12.0f %12.0f %s %8.2f %s%s\n", name_width, r.name.c_str(), r.ours, r.flint, ntl, ratio,
                   tgt, verdict);
        }
    }
};

}  // namespace peers
