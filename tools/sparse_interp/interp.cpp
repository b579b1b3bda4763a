#include "interp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "field.h"
#include "roots.h"

namespace sparse_interp {

int check_points(UINT64 q, long double D) {
    if (D < 1) return 3;
    const long double bits = std::log2((long double)q / D);
    if (bits <= 40.0L / 64) return 0;
    return std::max(3, (int)std::ceil(40 / bits));
}

void parallel_for(int threads, long count, long chunk, const std::function<void(long, long)> &body) {
    if (count <= 0) return;
    if (chunk < 1) chunk = 1;
    long chunks = (count + chunk - 1) / chunk;
    int workers = (int)std::max<long>(1, std::min<long>(threads, chunks));
    std::atomic<long> next{0};
    std::exception_ptr error;
    std::mutex error_lock;
    auto work = [&] {
        for (;;) {
            long c = next++;
            if (c >= chunks) return;
            try {
                body(c * chunk, std::min(count, (c + 1) * chunk));
            } catch (...) {
                std::lock_guard<std::mutex> lock(error_lock);
                if (!error) error = std::current_exception();
                next = chunks;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < workers; ++i) pool.emplace_back(work);
    work();
    for (std::thread &t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Monomial x1^e1 ... xn^en  <->  e1 + (d1+1)*(e2 + (d2+1)*(e3 + ...)): one
// exponent per monomial, below size = (d1+1)...(dn+1).
struct Kronecker {
    std::vector<long long> degree;
    std::vector<UINT64> radix;  // (d1+1)...(d_{v-1}+1) for variable v
    UINT64 size = 1;

    explicit Kronecker(const std::vector<long long> &d) : degree(d) {
        for (long long dv : d) {
            radix.push_back(size);
            unsigned __int128 s = (unsigned __int128)size * (UINT64)(dv + 1);
            if (dv < 0 || s >= ((unsigned __int128)1 << 62))
                throw Failure("degree bound too large for a 63-bit prime: the product of (bound + 1) over the "
                              "variables must stay below 2^62");
            size = (UINT64)s;
        }
    }
    std::vector<long long> decode(UINT64 e) const {
        std::vector<long long> exps(degree.size());
        for (size_t v = 0; v < degree.size(); ++v) {
            exps[v] = (long long)(e % (UINT64)(degree[v] + 1));
            e /= (UINT64)(degree[v] + 1);
        }
        return exps;
    }
};

// The point alpha of a field: alpha_v = omega^radix_v.
std::vector<UINT64> kronecker_point(const Field &F, const Kronecker &K) {
    std::vector<UINT64> alpha;
    for (UINT64 r : K.radix) alpha.push_back(F.pow(F.omega(), r));
    return alpha;
}

// out[i - from] = f(alpha^i) for from <= i < to.
void draw_values(const BlackBox &f, const Field &F, const std::vector<UINT64> &alpha, long from, long to, UINT64 *out,
                 int threads, Progress *progress) {
    const size_t n = alpha.size();
    parallel_for(threads, to - from, 64, [&](long begin, long end) {
        std::vector<UINT64> power(n), points(n * (size_t)(end - begin) + 1);
        for (size_t v = 0; v < n; ++v) power[v] = F.pow(alpha[v], (UINT64)(from + begin));
        for (long i = begin; i < end; ++i)
            for (size_t v = 0; v < n; ++v) {
                points[(size_t)(i - begin) * n + v] = power[v];
                power[v] = F.mul(power[v], alpha[v]);
            }
        f.evaluate(points.data(), (int)(end - begin), out + begin, F.p());
        if (progress) progress->done += end - begin;
    });
}

// The c_j with a_i = sum_j c_j m_j^i for i < t (m distinct and non-zero).
// With Lambda = prod (x - m_j): sum_i a_i * coeff_i(Lambda / (x - m_j)) =
// c_j * Lambda'(m_j), and the left side is P(m_j) for P = the coefficients
// t .. 2t-1 of Lambda(x) * sum_i a_i x^(t-1-i). So c_j = P(m_j) / Lambda'(m_j):
// one product and two multipoint evaluations, O(t^2).
std::vector<UINT64> transposed_vandermonde(const UINT64 *a, const std::vector<UINT64> &m, UINT64 p, int threads) {
    const int t = (int)m.size();
    if (t == 0) return {};
    std::vector<UINT64> lambda(t + 1), scratch(t), arev(t), product(2 * t), dlambda(t), num(t), den(t);
    polLambda64s(m.data(), t, lambda.data(), scratch.data(), p);
    for (int i = 0; i < t; ++i) arev[i] = a[t - 1 - i];
    polmul64s(lambda.data(), arev.data(), product.data(), t, t - 1, p);
    const UINT64 *P = product.data() + t;
    int dd = poldiff64s(lambda.data(), t, dlambda.data(), p);
    parallel_for(threads, t, 256, [&](long b, long e) {
        polmultieval64s(P, t - 1, m.data() + b, num.data() + b, (int)(e - b), p);
        polmultieval64s(dlambda.data(), dd, m.data() + b, den.data() + b, (int)(e - b), p);
    });
    RECIP R = recip1(p);
    std::vector<UINT64> c(t);
    for (int j = 0; j < t; ++j) {
        if (den[j] == 0) throw Failure("internal error: repeated monomial value");
        c[j] = mulrec64(num[j], modinv64s((long long)den[j], (long long)p), R);
    }
    return c;
}

// The support and its coefficients modulo the prime of F.
struct Support {
    std::vector<UINT64> exponent;  // Kronecker exponents
    std::vector<UINT64> residue;   // coefficients mod p
};

Support first_prime(const BlackBox &f, const Field &F, const Kronecker &K, const Settings &s, Phases &times) {
    const UINT64 p = F.p();
    const std::vector<UINT64> alpha = kronecker_point(F, K);
    // Values in growing batches until the feedback polynomial's degree t leaves
    // a margin of unused values (N >= 2t + margin), or N >= 2 * size, where
    // every sequence of at most `size` geometric terms is settled.
    const long margin = 8, cap = (long)std::min<UINT64>(2 * K.size, 1L << 28);
    std::vector<UINT64> a, L, W;
    long N = 0, target = std::min<long>(32, cap);
    int t;
    for (;;) {
        a.resize(target);
        auto t0 = Clock::now();
        if (s.progress) s.progress->start("evaluation", target - N);
        draw_values(f, F, alpha, N, target, a.data() + N, s.threads, s.progress);
        times.evaluation += seconds_since(t0);
        times.values += target - N;
        N = target;
        t0 = Clock::now();
        if (s.progress) s.progress->start("Berlekamp-Massey", 0);
        L.assign(N / 2 + 1, 0);
        W.assign(6 * (N / 2) + 3, 0);
        t = BerlekampMassey64s(a.data(), (int)N, L.data(), W.data(), p);
        times.berlekamp_massey += seconds_since(t0);
        if (t >= 0 && (N >= 2 * t + margin || N >= cap)) break;
        if (N >= cap) throw Failure("too many terms: more than 2^27");
        target = std::min(cap, std::max(N + N / 2, 2L * std::max(t, 0) + margin));
    }
    Support sup;
    if (t == 0) return sup;
    auto t0 = Clock::now();
    if (s.progress) s.progress->start("roots", 0);
    std::vector<UINT64> roots = feedback_roots(L, t, F, s.threads);
    times.roots += seconds_since(t0);
    const int count = (int)roots.size();
    if (count != t || std::count(roots.begin(), roots.end(), 0ULL))
        throw Failure("the values are not those of a polynomial within the degree bounds (a feedback polynomial "
                      "of degree " + std::to_string(t) + " with " + std::to_string(count) +
                      " distinct roots)");
    t0 = Clock::now();
    if (s.progress) s.progress->start("logarithms", t);
    sup.exponent.resize(t);
    parallel_for(s.threads, t, 64, [&](long b, long e) {
        for (long j = b; j < e; ++j) {
            sup.exponent[j] = F.log(roots[j]);
            if (sup.exponent[j] >= K.size)
                throw Failure("the values are not those of a polynomial within the degree bounds (a monomial "
                              "found lies outside them)");
        }
        if (s.progress) s.progress->done += e - b;
    });
    times.logarithms += seconds_since(t0);
    t0 = Clock::now();
    if (s.progress) s.progress->start("solve", 0);
    sup.residue = transposed_vandermonde(a.data(), roots, p, s.threads);
    times.solve += seconds_since(t0);
    return sup;
}

// Coefficients modulo the prime of F for a known support: t values, one solve.
std::vector<UINT64> known_support(const BlackBox &f, const Field &F, const Kronecker &K,
                                  const std::vector<UINT64> &exponent, int threads, Progress *progress,
                                  double &eval_time, double &solve_time) {
    const long t = (long)exponent.size();
    std::vector<UINT64> a(t), m(t);
    auto t0 = Clock::now();
    draw_values(f, F, kronecker_point(F, K), 0, t, a.data(), threads, progress);
    eval_time = seconds_since(t0);
    t0 = Clock::now();
    parallel_for(threads, t, 256, [&](long b, long e) {
        for (long j = b; j < e; ++j) m[j] = F.pow(F.omega(), exponent[j]);
    });
    std::vector<UINT64> c = transposed_vandermonde(a.data(), m, F.p(), threads);
    solve_time = seconds_since(t0);
    return c;
}

UINT64 reduce(const mpz_class &c, UINT64 q) { return mpz_fdiv_ui(c.get_mpz_t(), q); }

mpz_class symmetric(const mpz_class &c, const mpz_class &M, const mpz_class &half) {
    return c > half ? mpz_class(c - M) : c;
}

// The integer coefficients: residues modulo further primes, combined by
// Garner's method in the symmetric range, until one more prime changes none.
std::vector<mpz_class> integer_coefficients(const BlackBox &f, const Kronecker &K, const Support &sup, UINT64 p1,
                                            std::set<UINT64> &used, SmoothPrimes &family, std::mt19937_64 &rng,
                                            const Problem &problem, const Settings &s, Phases &times) {
    const size_t t = sup.exponent.size();
    std::vector<mpz_class> C(t), S(t);
    mpz_class M = (unsigned long)p1, half = M / 2;
    for (size_t j = 0; j < t; ++j) S[j] = C[j] = (unsigned long)sup.residue[j];
    for (size_t j = 0; j < t; ++j) S[j] = symmetric(C[j], M, half);
    ++times.primes;
    if (t == 0) return S;
    // Primes exceed 2^62: a bound B on the coefficients needs 2B < M, about
    // (log2 B + 1) / 62 primes, and one more to see nothing change.
    long batch = problem.log2_coeff >= 0 ? (long)std::ceil((problem.log2_coeff + 1) / 62.0) : 1;
    batch = std::max(1L, std::min(batch, 256L));
    for (;;) {
        std::vector<std::unique_ptr<Field>> fields;
        for (long b = 0; b < batch; ++b) {
            const UINT64 q = family.next(used);
            fields.emplace_back(new Field(q, rng, working_order(q, K.size)));
        }
        std::vector<std::vector<UINT64>> residues(batch);
        std::vector<double> eval_time(batch), solve_time(batch);
        const int outer = (int)std::min<long>(batch, s.threads), inner = std::max(1, s.threads / outer);
        auto t0 = Clock::now();
        if (s.progress) s.progress->start("further primes", batch * (long)t);
        parallel_for(outer, batch, 1, [&](long b, long) {
            residues[b] = known_support(f, *fields[b], K, sup.exponent, inner, s.progress, eval_time[b],
                                        solve_time[b]);
        });
        // Wall time of the batch, split between the two phases as they took.
        double wall = seconds_since(t0), ev = 0, so = 0;
        for (long b = 0; b < batch; ++b) ev += eval_time[b], so += solve_time[b];
        times.evaluation += ev + so > 0 ? wall * ev / (ev + so) : 0;
        times.solve += ev + so > 0 ? wall * so / (ev + so) : 0;
        times.values += batch * (long)t;
        t0 = Clock::now();
        for (long b = 0; b < batch; ++b) {
            const UINT64 q = fields[b]->p();
            bool changed = false;
            for (size_t j = 0; j < t && !changed; ++j) {
                changed = reduce(S[j], q) != residues[b][j];
            }
            if (!changed) {
                ++times.primes;  // the one that confirmed
                times.reconstruction += seconds_since(t0);
                return S;
            }
            const UINT64 minv = modinv64s((long long)mpz_fdiv_ui(M.get_mpz_t(), q), (long long)q);
            for (size_t j = 0; j < t; ++j) {
                UINT64 cm = mpz_fdiv_ui(C[j].get_mpz_t(), q);
                UINT64 u = mulmod64(sub64s(residues[b][j], cm, q), minv, q);
                mpz_addmul_ui(C[j].get_mpz_t(), M.get_mpz_t(), u);
            }
            M *= (unsigned long)q;
            half = M / 2;
            for (size_t j = 0; j < t; ++j) S[j] = symmetric(C[j], M, half);
            ++times.primes;
        }
        times.reconstruction += seconds_since(t0);
        batch = std::min(batch * 2, 256L);
    }
}

// f and the terms agree at random points modulo q.
void check(const BlackBox &f, const std::vector<Term> &terms, int nvars, UINT64 q, int npoints,
           std::mt19937_64 &rng, const Settings &s) {
    RECIP R = recip1(q);
    std::vector<UINT64> points((size_t)nvars * npoints + 1), values(npoints);
    for (int k = 0; k < nvars * npoints; ++k) points[k] = rng() % q;
    f.evaluate(points.data(), npoints, values.data(), q);
    for (int k = 0; k < npoints; ++k) {
        const UINT64 *x = points.data() + (size_t)k * nvars;
        std::vector<UINT64> part(terms.size());
        parallel_for(s.threads, (long)terms.size(), 1024, [&](long b, long e) {
            for (long j = b; j < e; ++j) {
                UINT64 v = reduce(terms[j].coeff, q);
                for (int i = 0; i < nvars; ++i)
                    if (terms[j].exps[i]) v = mulrec64(v, powmodP64s(x[i], terms[j].exps[i], q, R), R);
                part[j] = v;
            }
        });
        UINT64 sum = 0;
        for (UINT64 v : part) sum = add64s(sum, v, q);
        if (sum != values[k])
            throw Failure("check failed: the recovered polynomial differs from the black box at a random point "
                          "modulo " + std::to_string(q) + " (are the degree bounds too small?)");
    }
}

}  // namespace

std::vector<Term> interpolate(const BlackBox &f, const Problem &problem, const Settings &s, Phases &times) {
    Kronecker K(problem.degree);
    std::mt19937_64 rng(s.seed);
    std::set<UINT64> used;
    SmoothPrimes family;
    // Modulo a given prime, work in it directly when its group admits the
    // Kronecker map and cheap logarithms, and is large enough against the
    // degree for a check there; otherwise recover the integer polynomial and
    // reduce it.
    long double total_degree = 0;
    for (long long d : problem.degree) total_degree += d;
    bool direct = false;
    if (s.modular) {
        used.insert(s.modulus);
        direct = s.modulus - 1 > K.size && !smooth_factors(s.modulus - 1, kSmoothLimit).empty() &&
                 check_points(s.modulus, total_degree) > 0;
    }
    // A term whose coefficient the first prime divides is invisible there,
    // and the check fails. Over the integers the next attempts start from
    // other primes and keep the union of the supports found (such a term's
    // residue at a prime that missed it is 0); modulo a given prime they
    // draw another omega. Three attempts, then the last failure stands.
    std::vector<UINT64> support;  // Kronecker exponents found so far
    for (int attempt = 0;; ++attempt) {
        try {
            const UINT64 p1 = direct ? s.modulus : family.next(used);
            Field F1(p1, rng, working_order(p1, K.size));
            Support sup = first_prime(f, F1, K, s, times);
            if (!direct && attempt > 0) {
                std::vector<std::pair<UINT64, UINT64>> found;
                for (size_t j = 0; j < sup.exponent.size(); ++j) found.push_back({sup.exponent[j], sup.residue[j]});
                std::sort(found.begin(), found.end());
                for (auto &e : found)
                    if (std::find(support.begin(), support.end(), e.first) == support.end()) support.push_back(e.first);
                sup.residue.clear();
                for (UINT64 e : support) {
                    auto it = std::lower_bound(found.begin(), found.end(), std::make_pair(e, (UINT64)0));
                    sup.residue.push_back(it != found.end() && it->first == e ? it->second : 0);
                }
                sup.exponent = support;
            } else if (!direct) {
                support = sup.exponent;
            }
            const size_t t = sup.exponent.size();
            std::vector<Term> terms, whole;  // the result; the integer polynomial behind it
            if (direct) {
                ++times.primes;
                for (size_t j = 0; j < t; ++j)
                    terms.push_back({K.decode(sup.exponent[j]), mpz_class((unsigned long)sup.residue[j])});
            } else {
                std::vector<mpz_class> c = integer_coefficients(f, K, sup, F1.p(), used, family, rng, problem, s, times);
                for (size_t j = 0; j < t; ++j)
                    if (c[j] != 0) whole.push_back({K.decode(sup.exponent[j]), c[j]});  // else from another attempt
                if (s.modular) {
                    for (const Term &w : whole)
                        if (UINT64 r = reduce(w.coeff, s.modulus)) terms.push_back({w.exps, mpz_class((unsigned long)r)});
                } else {
                    terms = whole;
                }
            }
            times.terms = (int)terms.size();
            auto t0 = Clock::now();
            if (s.progress) s.progress->start("check", 0);
            // Worked modulo the given prime, the check can only be made there;
            // otherwise the integer polynomial is checked at a fresh prime, which
            // also covers its reduction (a check modulo a small prime alone would
            // miss, say, x^P - x).
            if (direct)
                check(f, terms, problem.nvars, s.modulus, check_points(s.modulus, total_degree), rng, s);
            else {
                const UINT64 q = random_prime(rng, used);
                const int n = check_points(q, total_degree);
                check(f, whole, problem.nvars, q, n ? n : 64, rng, s);
            }
            times.check += seconds_since(t0);
            return terms;
        } catch (const Failure &) {
            if (attempt == 2) throw;
        }
    }
}

}  // namespace sparse_interp
