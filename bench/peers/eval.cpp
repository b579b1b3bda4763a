// Evaluation of a packed polynomial at one point next to FLINT's
// nmod_mpoly_evaluate_all_ui: a POLY of 10^3, 10^4 and 10^5 terms in 6
// variables (every exponent at most 12), p = 2^63 - 25, by eval64s (power
// tables built within every call, so included in the time), by evalPOLY64s,
// and by FLINT on the same terms. The three are timed in alternation and
// reported per term; the target for eval64s is at most 0.25 of FLINT and no
// slower than evalPOLY64s. Also evalSUM64s per term on a flat SUM of 10^4
// terms in x and 5 other variables (reported only).
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <flint/flint.h>
#include <flint/nmod_mpoly.h>

#include "harness.h"
#include "host.h"
#include "sparsemod.h"

namespace {

using namespace peers;

constexpr UINT64 P63 = 9223372036854775783ULL;  // 2^63 - 25
constexpr int kVars = 6;
constexpr unsigned kMaxExp = 12;

std::mt19937_64 gen(20261221);

// Batches of about 2 ms, the best of 15 rounds.
const Timing timing{15, 2.0};

void poly_row(int terms) {
    host::Heap h;
    std::vector<std::string> names;
    std::vector<host::Word> vars, values, bounds;
    std::vector<UINT64> a(kVars + 1, 0);
    for (int i = 0; i < kVars; ++i) {
        names.push_back("x" + std::to_string(i));
        vars.push_back(h.var(names.back()));
        a[i + 1] = gen() % (1ULL << 62);
        values.push_back(host::Word((long long)a[i + 1]));
        bounds.push_back(host::Word((long long)kMaxExp));
    }
    nmod_mpoly_ctx_t ctx;
    nmod_mpoly_ctx_init(ctx, kVars, ORD_LEX, P63);
    nmod_mpoly_t fl;
    nmod_mpoly_init(fl, ctx);
    std::vector<host::Term> ts;
    for (int t = 0; t < terms; ++t) {
        std::vector<unsigned long long> e(kVars);
        ulong fe[kVars];
        for (int i = 0; i < kVars; ++i) fe[i] = e[i] = gen() % (kMaxExp + 1);
        const UINT64 c = gen() % (1ULL << 62);
        ts.push_back({e, host::Word((long long)c)});
        nmod_mpoly_push_term_ui_ui(fl, c, fe, ctx);
    }
    nmod_mpoly_sort_terms(fl, ctx);
    nmod_mpoly_combine_like_terms(fl, ctx);
    DAG f = h.poly(vars, ts);
    DAG X = h.list(vars), alpha = h.list(values), D = h.list(bounds);
    DAG Xs = (DAG)(uintptr_t)X[1];
    const RECIP P = recip1(P63);
    std::vector<ulong> fv(a.begin() + 1, a.end());

    const long long ours = eval64s(host::ref(f), X, alpha, D, P63);
    const UINT64 list = evalPOLY64s(f, Xs, a.data(), P63, P);
    const ulong flint = nmod_mpoly_evaluate_all_ui(fl, fv.data(), ctx);
    if (ours != (long long)list || list != flint) printf("MISMATCH %d terms: %lld %llu %lu\n", terms, ours, list, flint);

    std::vector<Fn> fns = {
        [&] { sink = (UINT64)eval64s(host::ref(f), X, alpha, D, P63); },
        [&] { sink = evalPOLY64s(f, Xs, a.data(), P63, P); },
        [&] { sink = nmod_mpoly_evaluate_all_ui(fl, fv.data(), ctx); },
    };
    std::vector<double> ns = time_ns(fns, timing);
    const double n = terms;
    const double r_flint = ns[0] / ns[2], r_list = ns[0] / ns[1];
    printf("%-22s %9.2f %12.2f %9.2f %10.3f %12.3f %s\n", ("POLY " + std::to_string(terms)).c_str(), ns[0] / n,
           ns[1] / n, ns[2] / n, r_flint, r_list, r_flint <= 0.25 && r_list <= 1.0 ? "  met" : "  NOT MET");
    nmod_mpoly_clear(fl, ctx);
    nmod_mpoly_ctx_clear(ctx);
}

void sum_row(int terms) {
    host::Heap h;
    std::vector<std::string> names;
    std::vector<host::Word> values;
    for (int i = 1; i < kVars; ++i) {
        names.push_back("x" + std::to_string(i));
        values.push_back(host::Word((long long)(gen() % (1ULL << 62))));
    }
    DAG x = h.var("x0");
    std::string text;
    for (int t = 0; t < terms; ++t) {
        text += (t ? " + " : "") + std::to_string(gen() % (1ULL << 62)) + "*x0^" + std::to_string(gen() % (kMaxExp + 1));
        for (const std::string &v : names) text += "*" + v + "^" + std::to_string(gen() % (kMaxExp + 1));
    }
    DAG f = h.parse_sum(text);
    DAG X = h.vars(names), alpha = h.list(values);
    std::vector<UINT64> F(kMaxExp + 1);
    std::vector<Fn> fns = {[&] { sink = (UINT64)evalSUM64s(f, X, alpha, x, (int)kMaxExp, F.data(), P63); }};
    std::vector<double> ns = time_ns(fns, timing);
    printf("%-22s %9.2f ns per term (reported only)\n", ("evalSUM64s SUM " + std::to_string(terms)).c_str(),
           ns[0] / terms);
}

}  // namespace

int main() {
    printf("FLINT %s, p = 2^63 - 25, %d variables, exponents 0..%u; ns per term\n", FLINT_VERSION, kVars, kMaxExp);
    printf("%-22s %9s %12s %9s %10s %12s\n", "row", "eval64s", "evalPOLY64s", "flint", "vs flint", "vs evalPOLY");
    for (int terms : {1000, 10000, 100000}) poly_row(terms);
    sum_row(10000);
    return 0;
}
