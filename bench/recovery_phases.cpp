// The steps of the recovery after the probes, alone, up to millions of
// terms: the sequence a_i = sum_j c_j m_j^i (i < 2T + 8) of T random terms
// is made without a black box, as the series N(x) / rev(Lambda)(x) (N up a
// product tree, then one power series division), m_j = omega^(e_j) with
// distinct random Kronecker exponents below 2^s and p = c*2^k + 1 as the
// engine draws it; then the engine's own steps run on it as the recovery
// modulo one prime runs them: the feedback polynomial, the roots (Graeffe's
// squarings down to the subgroup of order 2^s first) and their logarithms,
// the Vandermonde solve, and the result is checked against the terms.
//
//     bench_recovery_phases [--threads N] [--quadratic] [--seed S] [--sparsity B] T...
//
// One markdown row per T: seconds per phase, their sum, the peak resident
// memory of the phases (VmHWM, reset before them through clear_refs; where
// that is refused, getrusage's max RSS of the whole run) and that peak in
// words per term beyond the memory before the phases (the values, the
// terms). --quadratic: the library's quadratic kernels at every step
// (BerlekampMassey64s, polroots64s after the splitting, the quadratic
// solve). s = ceil(log2 T) + B (B = 10 by default), at most 40.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "fastpoly.h"
#include "feedback.h"
#include "field.h"
#include "interp.h"
#include "roots.h"

namespace {

using namespace sparse_interp;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Resident memory in bytes: the current (VmRSS) or the peak (VmHWM).
long long status_bytes(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atoll(line.c_str() + n + 1) * 1024;
    return -1;
}

// Resets the peak to the current resident size; false where refused.
bool reset_peak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return (bool)out;
}

long long max_rss_bytes() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (long long)u.ru_maxrss * 1024;
}

// sum_j c_j / (1 - m_j x) over a range of terms as A / D, D = prod (1 - m_j x)
// of len + 1 words, A of len.
struct Fraction {
    std::vector<UINT64> A, D;
};

Fraction fraction(const PolyRing &R, const UINT64 *m, const UINT64 *c, size_t len) {
    const UINT64 p = R.p();
    if (len == 1) return {{c[0]}, {1, neg64s(m[0], p)}};
    const size_t h = len / 2;
    Fraction l = fraction(R, m, c, h), r = fraction(R, m + h, c + h, len - h);
    Fraction f;
    f.D.resize(len + 1);
    R.mul(l.D.data(), l.D.size(), r.D.data(), r.D.size(), f.D.data());
    std::vector<UINT64> x(len), y(len);
    R.mul(l.A.data(), l.A.size(), r.D.data(), r.D.size(), x.data());
    R.mul(r.A.data(), r.A.size(), l.D.data(), l.D.size(), y.data());
    f.A.resize(len);
    for (size_t i = 0; i < len; ++i) f.A[i] = add64s(x[i], y[i], p);
    return f;
}

struct Terms {
    UINT64 p = 0;
    int s = 0, k = 0;
    std::vector<UINT64> e, c, a;
    std::mt19937_64 field_rng;  // the state that draws the field's omega
};

Terms make_terms(size_t T, int sparsity, uint64_t seed, int threads) {
    std::mt19937_64 rng(seed + 1000003 * T);
    Terms in;
    in.s = std::min(40, ceil_log2(T) + sparsity);
    // As the engine: the point's order 2^k, k = s + 20 up to 40, and p - 1
    // with the 2-part for transforms of 8T words.
    in.k = std::max(in.s, std::min(in.s + 20, 40));
    std::set<UINT64> used;
    in.p = draw_prime(rng, std::max(in.k, ceil_log2(8 * (UINT64)T)), used);
    in.field_rng = rng;
    const Field F(in.p, rng, 1ULL << in.k);
    std::unordered_set<UINT64> seen;
    seen.reserve(2 * T);
    while (in.e.size() < T) {
        const UINT64 e = rng() & ((1ULL << in.s) - 1);
        if (seen.insert(e).second) in.e.push_back(e);
    }
    seen = {};
    in.c.resize(T);
    for (auto &x : in.c) x = 1 + rng() % (in.p - 1);
    std::vector<UINT64> m(T);
    parallel_for(threads, (long)T, 4096, [&](long b, long e) {
        for (long j = b; j < e; ++j) m[j] = F.pow(F.omega(), in.e[j]);
    });
    const PolyRing R(in.p, threads);
    Fraction f = fraction(R, m.data(), in.c.data(), T);
    m = {};
    const size_t n = 2 * T + 8;
    std::vector<UINT64> q(n), prod(T + n - 1);
    R.inverse(f.D.data(), f.D.size(), n, q.data());
    f.D = {};
    R.mul(f.A.data(), T, q.data(), n, prod.data());
    in.a.assign(prod.begin(), prod.begin() + n);
    return in;
}

struct Row {
    double bm = 0, roots = 0, logs = 0, solve = 0;
    long long peak = 0, before = 0;
    int peak_phase = -1;  // where the peak was, when known
    bool ok = false;
};

Row run(const Terms &in, int threads, bool quadratic) {
    Row row;
    const size_t N = in.a.size();
    std::mt19937_64 rng = in.field_rng;
    const Field F(in.p, rng, 1ULL << in.k);  // the omega of the terms
    malloc_trim(0);
    const bool reset = reset_peak();
    row.before = status_bytes("VmRSS:");
    // After each phase: its peak, then the count anew.
    auto mark = [&](int phase) {
        if (!reset) return;
        const long long peak = status_bytes("VmHWM:");
        if (peak > row.peak) row.peak = peak, row.peak_phase = phase;
        reset_peak();
    };
    auto t0 = Clock::now();
    const PolyRing R(in.p, threads);
    std::vector<UINT64> L(N / 2 + 1);
    int t;
    if (quadratic) {
        std::vector<UINT64> W(6 * (N / 2) + 3);
        t = BerlekampMassey64s(in.a.data(), (int)N, L.data(), W.data(), in.p);
    } else {
        t = feedback_polynomial(R, in.a.data(), N, L.data());
    }
    L.resize(t + 1);
    row.bm = since(t0);
    mark(0);
    t0 = Clock::now();
    const Field Fs = F.sub(1ULL << in.s);
    const bool squaring = in.k > in.s;
    FoundRoots found = find_roots(squaring ? graeffe(L, t, in.k - in.s, in.p, threads) : L, t, Fs, threads,
                                  nullptr, quadratic ? INT_MAX : kTangentFrom);
    row.roots = since(t0);
    mark(1);
    t0 = Clock::now();
    std::vector<UINT64> logs = root_logs(found, Fs, threads);
    // The roots as the engine keeps them: powers of the first omega.
    std::vector<UINT64> roots(t);
    parallel_for(threads, t, 4096, [&](long b, long e) {
        for (long j = b; j < e; ++j) roots[j] = F.pow(F.omega(), logs[j]);
    });
    row.logs = since(t0);
    mark(2);
    t0 = Clock::now();
    std::vector<UINT64> c;
    try {
        c = Vandermonde(roots, in.p, threads, &L,
                        quadratic ? Vandermonde::Route::quadratic : Vandermonde::Route::measured)
                .solve(in.a.data());
    } catch (const Failure &) {
        c.clear();
    }
    row.solve = since(t0);
    mark(3);
    if (!reset) row.peak = max_rss_bytes(), row.before = 0;
    // The check: the same (exponent, coefficient) pairs.
    if ((int)c.size() == t && (size_t)t == in.e.size()) {
        std::vector<std::pair<UINT64, UINT64>> got(t), want(t);
        for (int j = 0; j < t; ++j) got[j] = {logs[j], c[j]}, want[j] = {in.e[j], in.c[j]};
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        row.ok = got == want;
    }
    return row;
}

}  // namespace

int main(int argc, char **argv) {
    int threads = 8, sparsity = 10;
    bool quadratic = false;
    uint64_t seed = 1;
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (a == "--sparsity" && i + 1 < argc) sparsity = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--quadratic") quadratic = true;
        else if (a[0] >= '0' && a[0] <= '9') sizes.push_back((size_t)std::atof(a.c_str()));
        else {
            fprintf(stderr, "usage: %s [--threads N] [--quadratic] [--seed S] [--sparsity B] T...\n", argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {10000, 100000, 1000000};
    printf("| route | T | threads | make | Berlekamp-Massey | roots | logarithms | solve | after probes | peak MiB | "
           "words/term | peak in | check |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (size_t T : sizes) {
        auto t0 = Clock::now();
        Terms in = make_terms(T, sparsity, seed, threads);
        const double make = since(t0);
        const Row r = run(in, threads, quadratic);
        const double after = r.bm + r.roots + r.logs + r.solve;
        static const char *const names[] = {"Berlekamp-Massey", "roots", "logarithms", "solve"};
        printf("| %s | %zu | %d | %.2f | %.3f | %.3f | %.3f | %.3f | %.3f | %.0f | %.1f | %s | %s |\n",
               quadratic ? "quadratic (phases)" : "fast (phases)", T, threads, make, r.bm, r.roots, r.logs, r.solve,
               after,
               r.peak / 1048576.0, (r.peak - r.before) / 8.0 / (double)T, r.peak_phase < 0 ? "?" : names[r.peak_phase],
               r.ok ? "ok" : "WRONG");
        fflush(stdout);
    }
    return 0;
}
