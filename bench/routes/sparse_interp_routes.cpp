// Probes and phase times of the recovery on both of its routes: random
// sparse polynomials of T terms in n variables (coefficients below 2^60),
// recovered under the Kronecker map where the bounds let it fit, and at
// points of random exponents (forced where the map fits, the only route
// where it does not). One markdown row per run.
//   sparse_interp_routes [THREADS]        (default 1)
#include <gmpxx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "interp.h"

using namespace sparse_interp;

namespace {

// The terms evaluated one by one, powers by repeated squaring.
class TermsBox : public BlackBox {
public:
    TermsBox(int n, std::vector<Term> terms) : n_(n), terms_(std::move(terms)) {}
    void evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const override {
        const RECIP R = recip1(p);
        std::vector<UINT64> c(terms_.size());
        for (size_t j = 0; j < c.size(); ++j) c[j] = mpz_fdiv_ui(terms_[j].coeff.get_mpz_t(), p);
        for (int k = 0; k < count; ++k) {
            UINT64 sum = 0;
            for (size_t j = 0; j < terms_.size(); ++j) {
                UINT64 v = c[j];
                for (int i = 0; i < n_; ++i)
                    if (terms_[j].exps[i]) v = mulrec64(v, powmodP64s(points[k * n_ + i], terms_[j].exps[i], p, R), R);
                sum = add64s(sum, v, p);
            }
            values[k] = sum;
        }
    }

private:
    int n_;
    std::vector<Term> terms_;
};

std::vector<Term> random_terms(std::mt19937_64 &rng, long t, int n, long long degree) {
    std::set<std::vector<long long>> seen;
    std::vector<Term> terms;
    while ((long)terms.size() < t) {
        std::vector<long long> e(n);
        for (auto &x : e) x = (long long)(rng() % (UINT64)(degree + 1));
        if (!seen.insert(e).second) continue;
        mpz_class c = (unsigned long)(rng() >> 4);
        if (rng() & 1) c = -c;
        if (c != 0) terms.push_back({e, c});
    }
    return terms;
}

void row(long t, int n, long long degree, bool kronecker, int threads) {
    std::mt19937_64 rng(1000 * t + n);
    std::vector<Term> terms = random_terms(rng, t, n, degree);
    TermsBox box(n, terms);
    Problem pr;
    pr.nvars = n;
    pr.degree.assign(n, degree);
    pr.log2_coeff = 60;
    Settings s;
    s.threads = threads;
    s.kronecker = kronecker;
    Phases ph;
    auto t0 = std::chrono::steady_clock::now();
    std::vector<Term> got;
    try {
        got = interpolate(box, pr, s, ph);
    } catch (const Failure &f) {
        printf("| %ld | %d | %lld | %s | failed: %s |\n", t, n, degree, kronecker ? "Kronecker" : "random", f.what());
        return;
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    printf("| %ld | %d | %lld | %s | %ld | %ld | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |%s\n", t, n, degree,
           kronecker && !ph.shifted_values ? "Kronecker" : "random", ph.values, ph.shifted_values, ph.evaluation, ph.berlekamp_massey,
           ph.roots, ph.logarithms, ph.solve, ph.check, total, got.size() == terms.size() ? "" : " wrong count");
    fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    const int threads = argc > 1 ? atoi(argv[1]) : 1;
    printf("| T | n | degree | route | values | shifted | evaluation | BM | roots | logarithms | solve | check | total |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    // Degrees where the Kronecker map fits (both routes), and where it does not.
    struct Shape {
        int n;
        long long fits, beyond;
    };
    for (long t : {1000L, 10000L})
        for (Shape sh : {Shape{8, 100, 100000}, Shape{20, 7, 5000}, Shape{50, 1, 50}}) {
            row(t, sh.n, sh.fits, true, threads);
            row(t, sh.n, sh.fits, false, threads);
            row(t, sh.n, sh.beyond, true, threads);
        }
}
