// Monomial evaluation sequences and packed-polynomial evaluation next to
// FLINT (nmod_mul, nmod_mpoly_evaluate_all_ui) and NTL (MulMod, for p below
// 2^NTL_SP_NBITS) on the same inputs and prime (p = 2^63 - 25 unless a row
// says otherwise), in one run. Prints one row
// per operation: the time of each side, the ratio ours / peer and the target.
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <flint/flint.h>
#include <flint/nmod_mpoly.h>
#include <flint/nmod_vec.h>

#include "harness.h"
#include "host.h"
#include "interp/evalnext.h"
#include "sparsemod.h"

namespace {

using namespace peers;

constexpr UINT64 P63 = 9223372036854775783ULL;  // 2^63 - 25
constexpr UINT64 P62 = 4611686018427387847ULL;  // a prime just below 2^62
constexpr UINT64 P61 = 2305843009213693951ULL;  // 2^61 - 1
constexpr UINT64 P50 = 1125899906842597ULL;     // 2^50 - 27

std::mt19937_64 gen(20261221);
const Timing timing{21, 2.0};

struct PeerRow {
    std::string name, peer;
    double ours, other, target;  // ns; target < 0: reported only
};
std::vector<PeerRow> rows;

// Times ours and the peer in alternation; `per` divides both times (per
// term rows).
void record(const std::string &name, const std::string &peer, double target, double per, const Fn &ours,
            const Fn &other) {
    std::vector<double> t = time_ns({ours, other}, timing);
    rows.push_back({name, peer, t[0] / per, t[1] / per, target});
}

void print_rows() {
    printf("%-64s %-34s %10s %10s %7s %7s\n", "row", "peer", "ours ns", "peer ns", "ratio", "target");
    for (const PeerRow &r : rows) {
        const double ratio = r.ours / r.other;
        char tgt[16];
        if (r.target >= 0)
            snprintf(tgt, sizeof tgt, "%7.2f", r.target);
        else
            snprintf(tgt, sizeof tgt, "%7s", "report");
        printf("%-64s %-34s %10.3f %10.3f %7.3f %s%s\n", r.name.c_str(), r.peer.c_str(), r.ours, r.other, ratio, tgt,
               r.target < 0 ? "" : ratio <= r.target ? "  met" : "  NOT MET");
    }
}

// Records a row from times measured together: ours against the best of the
// peers' times (each > 0; 0 leaves that peer out).
void record_best(const std::string &name, double target, double ours, double flint, double ntl) {
    const bool with_ntl = ntl > 0 && ntl < flint;
    rows.push_back({name, with_ntl ? "NTL MulMod loop" : "nmod_mul loop", ours, with_ntl ? ntl : flint, target});
}

// evalnext64s on t terms against FLINT's nmod_mul loop and (below
// 2^NTL_SP_NBITS) NTL's MulMod loop over the same arrays, and against the
// bare multiply-accumulate loop (the machine floor); beside it, in the same
// interleaved rounds, the library's kernels called directly (the scalar
// one, the four-lane AVX2 one for p, the eight-lane one where this
// processor has AVX-512), whichever evalnext64s takes here.
void evalnext_rows(int t, UINT64 p, const char *tag) {
    Vec V = random_vec(gen, t, p), Z = random_vec(gen, t, p), W = V;
    nmod_t mod;
    nmod_init(&mod, p);
    // Same words from one step of each.
    evalnext64s(W.data(), Z.data(), t, p);
    for (int j = 0; j < t; ++j)
        if (nmod_mul(V[j], Z[j], mod) != W[j]) {
            printf("MISMATCH evalnext64s %s\n", tag);
            break;
        }
    const RECIP R = recip1(p);
    using sparsemod::NextRoute;
    std::vector<std::pair<std::string, NextRoute>> kernels = {{"scalar", NextRoute::scalar}};
#ifdef SPARSEMOD_HAVE_X8
    if (sparsemod::has_x4_fma()) kernels.push_back({"four-lane AVX2", sparsemod::evalnext_route_x4(p)});
    if (sparsemod::has_x8()) kernels.push_back({"eight-lane AVX-512", NextRoute::x8});
#endif
    for (const auto &k : kernels) {
        Vec X = V;
        sparsemod::evalnext_run(k.second, X.data(), Z.data(), t, R);
        if (X != W) printf("MISMATCH evalnext kernel %s %s\n", k.first.c_str(), tag);
    }
    Vec Vf = V, Vn = V;
    std::vector<Fn> fns;
    fns.push_back([&] { evalnext64s(V.data(), Z.data(), t, p); sink = V[0]; });
    fns.push_back([&] {
        for (int j = 0; j < t; ++j) Vf[j] = nmod_mul(Vf[j], Z[j], mod);
        sink = Vf[0];
    });
    const bool ntl = p < (1ULL << NTL_SP_NBITS);
    const long np = (long)p;
    const NTL::mulmod_t ninv = ntl ? NTL::PrepMulMod(np) : NTL::mulmod_t();
    fns.push_back([&] {
        if (!ntl) return;
        for (int j = 0; j < t; ++j) Vn[j] = (UINT64)NTL::MulMod((long)Vn[j], (long)Z[j], np, ninv);
        sink = Vn[0];
    });
    fns.push_back([&] {
        UINT64 acc = 0;
        for (int j = 0; j < t; ++j) acc += V[j] * Z[j];
        sink = acc;
    });
    std::vector<Vec> Vk(kernels.size(), V);
    for (size_t k = 0; k < kernels.size(); ++k)
        fns.push_back([&, k] {
            sparsemod::evalnext_run(kernels[k].second, Vk[k].data(), Z.data(), t, R);
            sink = Vk[k][0];
        });
    const std::vector<double> ns = time_ns(fns, timing);
    const double ntl_ns = ntl ? ns[2] : 0;
    const std::string name = std::string("evalnext64s ") + std::to_string(t) + " " + tag;
    record_best(name, 0.7, ns[0], ns[1], ntl_ns);
    rows.push_back({name, "bare multiply-accumulate (floor)", ns[0], ns[3], -1});
    for (size_t k = 0; k < kernels.size(); ++k) {
        record_best(name + ", " + kernels[k].first + " kernel", 0.7, ns[4 + k], ns[1], ntl_ns);
        rows.push_back({name + ", " + kernels[k].first + " kernel", "bare multiply-accumulate (floor)", ns[4 + k],
                        ns[3], -1});
    }
}

// A POLY of t distinct terms in 6 variables, every exponent at most 12,
// immediate coefficients, built with the host, and the same polynomial in
// FLINT.
struct Fixture {
    static constexpr int kVars = 6;
    host::Heap h;
    DAG f;
    nmod_mpoly_ctx_t ctx;
    nmod_mpoly_t F;
    std::vector<UINT64> alpha, beta;

    Fixture(int t, UINT64 p) {
        nmod_mpoly_ctx_init(ctx, kVars, ORD_LEX, p);
        nmod_mpoly_init(F, ctx);
        std::vector<host::Word> vars;
        for (int v = 1; v <= kVars; ++v) vars.push_back(h.var("x" + std::to_string(v)));
        std::set<std::vector<unsigned long long>> seen;
        std::vector<host::Term> terms;
        while ((int)terms.size() < t) {
            std::vector<unsigned long long> e(kVars);
            for (auto &x : e) x = gen() % 13;
            if (!seen.insert(e).second) continue;
            const long long c = (long long)(gen() % (1ULL << 62));
            terms.push_back({e, host::Word(c)});
            ulong ue[kVars];
            for (int v = 0; v < kVars; ++v) ue[v] = e[v];
            nmod_mpoly_push_term_ui_ui(F, (ulong)c % p, ue, ctx);
        }
        nmod_mpoly_sort_terms(F, ctx);
        nmod_mpoly_combine_like_terms(F, ctx);
        f = h.poly(vars, terms);
        alpha = random_vec(gen, kVars, p);
        beta = random_vec(gen, kVars, p);
    }
    ~Fixture() {
        nmod_mpoly_clear(F, ctx);
        nmod_mpoly_ctx_clear(ctx);
    }
};

// One step of the known-support pass, evaladd64s then evalnext64s, per
// term; evaldeg64s in all variables but x1 per term; the one-point
// evalPOLY64s per term: each against FLINT's evaluation at one point.
void pass_rows(int t, UINT64 p, const char *tag = "") {
    Fixture fx(t, p);
    const int dx = 12;
    std::vector<int> C(dx + 1);
    Vec A(t), M(t), S(dx + 1), E(dx + 1);
    getdilatedsupport64s(fx.f, t, fx.alpha.data(), fx.beta.data(), Fixture::kVars, 1, dx, C.data(), A.data(),
                         M.data(), p);
    // Check: the pass at step 0 is f at beta in x2..x6, evaldeg64s there.
    evaladd64s(A.data(), 0, C.data(), dx, S.data(), p);
    evaldeg64s(fx.f, t, E.data(), dx, fx.beta.data(), Fixture::kVars, 1, p);
    if (S != E) printf("MISMATCH pass step 0 / evaldeg64s, %d terms\n", t);
    Vec point = fx.alpha;
    const UINT64 want = nmod_mpoly_evaluate_all_ui(fx.F, (const mp_limb_t *)point.data(), fx.ctx);
    // evaldeg64s in x2..x6 at alpha, then E at alpha_1: f at alpha.
    evaldeg64s(fx.f, t, E.data(), dx, fx.alpha.data(), Fixture::kVars, 1, p);
    if (poleval64s(E.data(), dx, fx.alpha[0], p) != want) printf("MISMATCH evaldeg64s / FLINT, %d terms\n", t);

    Fn flint = [&] { sink = nmod_mpoly_evaluate_all_ui(fx.F, (const mp_limb_t *)fx.alpha.data(), fx.ctx); };
    Fn step = [&] {
        sink = evaladd64s(A.data(), 0, C.data(), dx, S.data(), p);
        evalnext64s(A.data(), M.data(), t, p);
    };
    Fn deg = [&] { sink = evaldeg64s(fx.f, t, E.data(), dx, fx.alpha.data(), Fixture::kVars, 1, p); };
    host::Heap &h = fx.h;
    DAG X = h.seq({h.var("x1"), h.var("x2"), h.var("x3"), h.var("x4"), h.var("x5"), h.var("x6")});
    Vec a(Fixture::kVars + 1, 0);
    for (int v = 0; v < Fixture::kVars; ++v) a[v + 1] = fx.alpha[v];
    const RECIP R = recip1(p);
    if (evalPOLY64s(fx.f, X, a.data(), p, R) != want) printf("MISMATCH evalPOLY64s / FLINT, %d terms\n", t);
    Fn one = [&] { sink = evalPOLY64s(fx.f, X, a.data(), p, R); };
    const std::string n = std::to_string(t) + tag;
    // The step with evalnext64s's kernels called directly, as in
    // evalnext_rows, in the same interleaved rounds.
    const RECIP R1 = recip1(p);
    using sparsemod::NextRoute;
    std::vector<std::pair<std::string, NextRoute>> kernels = {{"scalar", NextRoute::scalar}};
#ifdef SPARSEMOD_HAVE_X8
    if (sparsemod::has_x4_fma()) kernels.push_back({"four-lane AVX2", sparsemod::evalnext_route_x4(p)});
#endif
    std::vector<Fn> fns = {step, flint};
    for (const auto &k : kernels)
        fns.push_back([&, k] {
            sink = evaladd64s(A.data(), 0, C.data(), dx, S.data(), p);
            sparsemod::evalnext_run(k.second, A.data(), M.data(), t, R1);
        });
    const std::vector<double> ns = time_ns(fns, timing);
    rows.push_back({"pass step per term, " + n + " terms", "nmod_mpoly_evaluate_all_ui", ns[0] / t, ns[1] / t, 0.05});
    for (size_t k = 0; k < kernels.size(); ++k)
        rows.push_back({"pass step per term, " + n + " terms, " + kernels[k].first + " kernel",
                        "nmod_mpoly_evaluate_all_ui", ns[2 + k] / t, ns[1] / t, 0.05});
    record("evaldeg64s per term, " + n + " terms", "nmod_mpoly_evaluate_all_ui", 0.25, t, deg, flint);
    record("evalPOLY64s per term, " + n + " terms", "nmod_mpoly_evaluate_all_ui", -1, t, one, flint);
}

}  // namespace

int main() {
    printf("FLINT %s\n", FLINT_VERSION);
    evalnext_rows(100000, P63, "p63");
    evalnext_rows(100000, P62, "p62");
    evalnext_rows(100000, P61, "p61");
    evalnext_rows(100000, P50, "p50");
    evalnext_rows(1000, P63, "p63");
    for (int t : {1000, 10000, 100000}) pass_rows(t, P63);
    pass_rows(100000, P61, " p61");
    print_rows();
    return 0;
}
