#include "interp.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "fastpoly.h"
#include "feedback.h"
#include "field.h"
#include "roots.h"

namespace sparse_interp {

int check_points(UINT64 q, long double D) {
    if (D < 1) return 3;
    const long double bits = std::log2((long double)q / D);
    if (bits <= 40.0L / 64) return 0;
    return std::max(3, (int)std::ceil(40 / bits));
}

namespace {
// Terms from which the solve takes the product tree of the m_j, by
// transforms (bench_fastpoly, one thread, p in (2^62, 2^63)); the library's
// quadratic kernels below, and for a p (a given modulus) whose p - 1 lacks
// the 2-part for transforms of 2t words.
constexpr int kTreeSolve = 256;  // measured: even at about 250


}  // namespace

double solve_work(double t, bool transforms) {
    // 3 t^2 by the library's kernels; the tree route from its crossover
    // (some 10 t log2(t)^2 measured with the tree built).
    return transforms ? quasi_linear_work(t, kTreeSolve, 3) : 3 * t * t;
}

double estimated_work(double t, double log2_coeff, int shifts, bool modular, bool transforms) {
    const double primes = modular ? 0 : log2_coeff >= 0 ? std::ceil((log2_coeff + 1) / 62) + 1 : 2;
    // Berlekamp-Massey on 2t values (4 t^2 below its crossover), the roots
    // at the first prime 23 t^2 by the splitting (some 50 t log2(t)^2 by the
    // tangent transforms, measured), and the solves.
    const double roots = transforms ? std::min(23 * t * t, 50 * t * std::pow(std::log2(std::max(t, 2.0)), 2))
                                    : 23 * t * t;
    // The Chinese remaindering: per coefficient and prime, a reduction and
    // a step of Garner's on numbers of up to `primes` words.
    return (transforms ? feedback_work(2 * t) : 4 * t * t) + roots + solve_work(t, transforms) * (1 + primes + shifts) +
           t * primes * primes;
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

// Throws Cancelled once the run has been asked to stop.
void poll(const Settings &s) {
    if (s.cancel && s.cancel->load(std::memory_order_relaxed)) throw Cancelled();
}

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Monomial x1^e1 ... xn^en  <->  e1 + (d1+1)*(e2 + (d2+1)*(e3 + ...)): one
// exponent per monomial, below size = (d1+1)...(dn+1), when that product
// stays below 2^62 (fits); else the random route below is taken.
struct Kronecker {
    std::vector<long long> degree;
    std::vector<UINT64> radix;  // (d1+1)...(d_{v-1}+1) for variable v
    UINT64 size = 1;
    bool fits = true;

    explicit Kronecker(const std::vector<long long> &d) : degree(d) {
        for (long long dv : d) {
            radix.push_back(size);
            unsigned __int128 s = (unsigned __int128)size * (UINT64)(dv + 1);
            if (s >= ((unsigned __int128)1 << 62)) {
                fits = false;
                radix.clear();
                size = 0;
                return;
            }
            size = (UINT64)s;
        }
    }
};

// The number of monomials within the bounds, saturating far above any
// sequence length.
long double monomials_within(const std::vector<long long> &d) {
    long double n = 1;
    for (long long dv : d) n = std::min(n * (long double)(dv + 1), 1e30L);
    return n;
}

// The terms found at one prime: exponent vectors (t * nvars, row j for
// term j) and their coefficients modulo that prime.
struct Support {
    int nvars = 0;
    std::vector<long long> exps;
    std::vector<UINT64> residue;
    size_t size() const { return residue.size(); }
    const long long *row(size_t j) const { return exps.data() + j * (size_t)nvars; }
};

// At a point alpha_v = omega^(s_v) the monomial x^e takes the value
// omega^(sum_v s_v e_v mod N): the Kronecker map is s = radix (exact, the
// sum below N), the random route draws s.
UINT64 monomial_exponent(const std::vector<UINT64> &s, const long long *e, UINT64 N) {
    unsigned __int128 sum = 0;
    for (size_t v = 0; v < s.size(); ++v)
        if (e[v]) sum = (sum + (unsigned __int128)s[v] * (UINT64)e[v]) % N;
    return (UINT64)sum;
}

std::vector<UINT64> point_of(const Field &F, const std::vector<UINT64> &s) {
    std::vector<UINT64> alpha;
    for (UINT64 sv : s) alpha.push_back(F.pow(F.omega(), sv));
    return alpha;
}

}  // namespace

void probe_range(const BlackBox &f, UINT64 p, const UINT64 *alpha, const UINT64 *shift, size_t n, long from, long to,
                 UINT64 *out, int threads, const Settings &s) {
    const RECIP R = recip1(p);
    Progress *progress = s.progress;
    parallel_for(threads, to - from, 64, [&](long begin, long end) {
        poll(s);
        std::vector<UINT64> power(n), points(n * (size_t)(end - begin) + 1);
        for (size_t v = 0; v < n; ++v) {
            power[v] = powmodP64s(alpha[v], from + begin, p, R);
            if (shift) power[v] = mulrec64(power[v], shift[v], R);
        }
        for (long i = begin; i < end; ++i)
            for (size_t v = 0; v < n; ++v) {
                points[(size_t)(i - begin) * n + v] = power[v];
                power[v] = mulrec64(power[v], alpha[v], R);
            }
        f.evaluate(points.data(), (int)(end - begin), out + begin, p);
        if (progress) progress->done += end - begin;
    });
}

namespace {

// The probes of the recovery: in place, or where Settings::probes draws them.
void draw_values(const BlackBox &f, const Field &F, const std::vector<UINT64> &alpha, const UINT64 *shift, long from,
                 long to, UINT64 *out, int threads, const Settings &s) {
    if (s.probes)
        s.probes->draw(f, F.p(), alpha, shift, from, to, out, threads, s);
    else
        probe_range(f, F.p(), alpha.data(), shift, alpha.size(), from, to, out, threads, s);
}

}  // namespace

// Terms from which the tree and its products take the threads: below, the
// threads started for each level cost more than they save. The quadratic
// solve spreads its evaluations over the threads, so on h of them the tree
// takes over from about kTreeSolve * h terms (recovery_phases on 8 threads:
// even at about 3000 terms, the tree twice as fast at 10^4).
constexpr int kTreeThreads = 1 << 14;
static int tree_from(int threads) { return kTreeSolve * std::max(1, std::min(threads, 8)); }

Vandermonde::Vandermonde(const std::vector<UINT64> &m, UINT64 p, int threads, const std::vector<UINT64> *L,
                         Route route)
    : m_(m), p_(p), threads_(threads), t_((int)m.size()) {
    if (t_ == 0) return;
    std::vector<UINT64> dlambda(t_);
    const bool tree = route == Route::tree || (route == Route::measured && t_ >= tree_from(threads) &&
                                               ceil_log2(2 * (UINT64)t_) <= two_adic(p - 1));
    if (!tree) {
        std::vector<UINT64> scratch(t_);
        lambda_.resize(t_ + 1);
        polLambda64s(m.data(), t_, lambda_.data(), scratch.data(), p);
    } else {
        ring_.reset(new PolyRing(p, t_ >= kTreeThreads ? threads : 1));
        tree_.reset(new ProductTree(*ring_, m.data(), m.size()));
        lambda_ = tree_->product();
    }
    if (L && !std::equal(lambda_.begin(), lambda_.end(), L->begin()))
        throw Failure("the values are not those of a polynomial within the degree bounds (the feedback "
                      "polynomial is no product of monomial values)");
    const int dd = poldiff64s(lambda_.data(), t_, dlambda.data(), p);
    inverse_.resize(t_);
    if (tree_) tree_->evaluate(dlambda.data(), (size_t)dd + 1, inverse_.data());
    parallel_for(threads, t_, 256, [&](long b, long e) {
        if (!tree_) polmultieval64s(dlambda.data(), dd, m.data() + b, inverse_.data() + b, (int)(e - b), p);
        for (long j = b; j < e; ++j) {
            if (inverse_[j] == 0) throw Failure("internal error: repeated monomial value");
            inverse_[j] = modinv64s((long long)inverse_[j], (long long)p);
        }
    });
}

Vandermonde::~Vandermonde() = default;

std::vector<UINT64> Vandermonde::solve(const UINT64 *a, std::atomic<long> *done) const {
    const int t = t_;
    if (t == 0) return {};
    // P: the high half of Lambda rev(a), the rest freed before the evaluation.
    std::vector<UINT64> high(t), c(t);
    {
        Words arev(t), product(2 * t);
        for (int i = 0; i < t; ++i) arev[i] = a[t - 1 - i];
        if (tree_)
            ring_->mul(lambda_.data(), t + 1, arev.data(), t, product.data());
        else
            polmul64s(lambda_.data(), arev.data(), product.data(), t, t - 1, p_);
        std::copy(product.begin() + t, product.end(), high.begin());
    }
    const UINT64 *P = high.data();
    if (tree_) tree_->evaluate(P, t, c.data());
    const RECIP R = recip1(p_);
    parallel_for(threads_, t, 256, [&](long b, long e) {
        if (!tree_) polmultieval64s(P, t - 1, m_.data() + b, c.data() + b, (int)(e - b), p_);
        for (long j = b; j < e; ++j) c[j] = mulrec64(c[j], inverse_[j], R);
        if (done) *done += e - b;
    });
    return c;
}

namespace {

std::string sci(double x) {
    char buf[32];
    snprintf(buf, sizeof buf, x < 1e7 ? "%.0f" : "%.2g", x);
    return buf;
}

// x rounded up to two significant digits, so that sci() of it is >= x.
double round_up(double x) {
    const double unit = std::pow(10.0, std::floor(std::log10(x)) - 1);
    return std::ceil(x / unit) * unit;
}

// Stops a job whose estimated work has passed the limit.
void limit_work(double work, const std::string &what, const Settings &s) {
    if (work > s.max_work)
        throw Stop("out of reach: " + what + ", about " + sci(work) + " word operations, above --max-work " +
                      sci(s.max_work));
}

// s = ceil(log2 size), at least 1: an element of order 2^s keeps the
// Kronecker exponents distinct.
int size_bits(const Kronecker &K) { return std::max(1, ceil_log2(K.size)); }

// log2 of the order of the first prime's point, 2^k with k = s + 20 up to 40
// (and never below s): values drawn, a few times t, stay far below a period,
// and a dense polynomial's values do not vanish in a pattern. Every 2 bits
// of k beyond s cost Graeffe about one squaring of the feedback polynomial;
// and k <= 40 leaves at least 2^22 values of c in c*2^k + 1 (for s <= 40),
// some 10^5 primes a seed may draw: a coefficient that every one of them
// divides has millions of bits (far more for small sizes). It also leaves
// p - 1 the 2-part the transforms need for every t the size or the term
// limit allows (transform_bits: k >= s + 3 for s <= 37, else k >= 40 with
// t <= 2^29).
int first_order_bits(const Kronecker &K) { return std::max(size_bits(K), std::min(size_bits(K) + 20, 40)); }

// The random route. The first prime's order 2^k, k = 50 (or the bits of the
// largest bound + 1 when more): t monomial values meet with probability
// about t^2 / 2^51 (10^-7 for t = 10^4), every group of variables whose
// product of (bound + 1) stays below 2^50 shares one shifted sequence, and
// c*2^50 + 1 still leaves a few hundred primes to draw.
constexpr int kRandomOrderBits = 50;
// The order of a point of a further prime, where the support is known and
// the monomial values are computed and checked for repeats: 2^k with k =
// 2 log2 t + 2 (a repeat with probability below 1/8, then other exponents),
// at least 40 (some 10^5 primes c*2^40 + 1), at most 56.
int further_order_bits(size_t t) { return std::min(56, std::max(40, 2 * ceil_log2(t) + 2)); }
// Orders below this do not serve the random route modulo a given prime.
constexpr int kRandomModulusBits = 40;

// log2 of the transform length that t terms take at a prime: four times
// the longest product of the steps after the probes (2t words, the solve's).
int transform_bits(size_t t) { return ceil_log2(8 * (UINT64)std::max<size_t>(t, 1)); }

// The estimated work of a recovery of t terms found at the prime of F.
double work_of(const Field &F, double t, double log2_coeff, int shifts, const Settings &s) {
    return estimated_work(t, log2_coeff, shifts, s.modular && F.p() == s.modulus,
                          two_adic(F.p() - 1) >= transform_bits((size_t)t));
}

// A fresh prime and the order of the point used there: a prime c*2^j + 1,
// j = max(k, transform) (c drawn), with the order 2^k (its subgroup of the
// 2^j: the transforms take 2^transform); for k beyond 61 or with no prime of
// that form left, a prime c*2^j + 1 (j at least 24) with p - 1 smooth and
// order p - 1 (> 2^62).
std::pair<UINT64, UINT64> draw_field(std::mt19937_64 &rng, int k, std::set<UINT64> &used, int transform = 0) {
    if (k <= 61)
        if (UINT64 p = draw_prime(rng, std::max(k, transform), used)) return {p, 1ULL << k};
    for (;;) {
        UINT64 p = draw_prime(rng, std::max(24, transform), used);
        if (!smooth_factors(p - 1, kSmoothLimit).empty()) return {p, p - 1};
    }
}

// The field of the next further prime for a support of t terms.
Field *further_field(std::mt19937_64 &rng, std::set<UINT64> &used, const Kronecker &K, size_t t) {
    const std::pair<UINT64, UINT64> q =
        draw_field(rng, K.fits ? size_bits(K) : further_order_bits(t), used, transform_bits(t));
    return new Field(q.first, rng, q.second);
}

// The exponents of a further prime's point on the random route.
void draw_exponents(std::mt19937_64 &local, const Field &F, std::vector<UINT64> &spoint) {
    for (UINT64 &sv : spoint) sv = local() % F.order();
}

// The sequence of a further prime as known_support draws it first: at
// omega^radix under the Kronecker map, else at the first exponents drawn
// from the prime's seed.
ProbeSequence further_sequence(const Field &F, uint64_t seed, const Kronecker &K, int nvars) {
    std::vector<UINT64> spoint = K.radix;
    if (!K.fits) {
        std::mt19937_64 local(seed);
        spoint.resize(nvars);
        draw_exponents(local, F, spoint);
    }
    return ProbeSequence{F.p(), point_of(F, spoint)};
}

// The first further prime's sequence as coefficients() will draw it, with
// rng and used as they are after the first prime's field (the random route
// draws the exponents of the first prime's point next, n words).
std::function<ProbeSequence(long)> further_guess(const std::mt19937_64 &rng, const std::set<UINT64> &used,
                                                 const Kronecker &K, int nvars) {
    return [rng, used, K, nvars](long t) {
        std::mt19937_64 r = rng;
        std::set<UINT64> u = used;
        if (!K.fits) r.discard(nvars);
        const std::unique_ptr<Field> F(further_field(r, u, K, (size_t)std::max(t, 1L)));
        return further_sequence(*F, K.fits ? 0 : r(), K, nvars);
    };
}

// The order to work with modulo a given prime P, or 0 when none serves.
// Under the Kronecker map: the 2-part of P - 1 when it covers the size, else
// P - 1 when smooth and large enough. On the random route: the 2-part when
// of at least kRandomModulusBits bits and above every bound, else P - 1
// when smooth and as large.
UINT64 order_modulo(UINT64 P, const Kronecker &K, long long dmax) {
    const int k = two_adic(P - 1);
    const UINT64 need = K.fits ? K.size : std::max<UINT64>((UINT64)dmax + 1, 1ULL << kRandomModulusBits);
    if (k < 63 && (1ULL << k) >= need) return 1ULL << k;
    if (P - 1 >= need && !smooth_factors(P - 1, kSmoothLimit).empty()) return P - 1;
    return 0;
}

// Values f(alpha^i) in growing batches until the feedback polynomial's
// degree t leaves a margin of unused values.
struct Sequence {
    std::vector<UINT64> a, L;
    int t = 0;
};

Sequence feedback(const BlackBox &f, const Field &F, const std::vector<UINT64> &alpha, long double size,
                  const Settings &s, Phases &times) {
    const UINT64 p = F.p();
    // Berlekamp-Massey drops trailing zeros (and then an odd last value), so
    // what counts is the length n it uses: settled when n >= 2t + margin, or
    // n >= 2 * size, where every sequence of at most `size` geometric terms
    // is. Such a sequence, unless zero, has fewer than `size` zeros in a row,
    // so 3 * size + 2 values always reach that; a zero sequence is taken as
    // zero after the first batch (the check confirms it).
    const long margin = 8;
    // Beyond 2 * max_terms + 4 * margin values the degree passes max_terms,
    // unless the sequence settles first.
    const long cap = (long)std::min<long double>(3 * size + 2, 2 * (long double)s.max_terms + 4 * margin);
    Sequence q;
    std::vector<UINT64> &a = q.a, &L = q.L;
    // Each batch runs Berlekamp-Massey on all values so far, quasi-linear in
    // their number from the crossover on; the batches grow by half at least,
    // so the total stays within a few times the last one.
    const PolyRing R(p, s.threads);
    long N = 0, target = std::min<long>(32, cap);
    int &t = q.t;
    for (;;) {
        a.resize(target);
        auto t0 = Clock::now();
        if (s.progress) s.progress->set("evaluation", N, target);
        draw_values(f, F, alpha, nullptr, N, target, a.data() + N, s.threads, s);
        times.evaluation += seconds_since(t0);
        times.values += target - N;
        N = target;
        long zeros = 0;
        while (zeros < N && a[N - 1 - zeros] == 0) ++zeros;
        const long used = (N - zeros) & ~1L;
        limit_work(feedback_work((double)used), "Berlekamp-Massey on " + std::to_string(used) + " values", s);
        t0 = Clock::now();
        if (s.progress) s.progress->set("Berlekamp-Massey", 0, N);
        L.assign(N / 2 + 1, 0);
        t = feedback_polynomial(R, a.data(), (size_t)N, L.data(), [&](size_t settled) {
            if (s.progress) s.progress->done = (long)settled;
            poll(s);
        });
        if (s.progress) s.progress->done = N;
        times.berlekamp_massey += seconds_since(t0);
        if (t > s.max_terms)
            throw Stop("too many terms: the values show more than " + std::to_string(s.max_terms) +
                          " (--max-terms " + std::to_string(s.max_terms) + ")");
        if (zeros == N || (t >= 0 && (used >= 2L * t + margin || (long double)used >= 2 * size))) break;
        if (N >= cap)
            throw Failure("the values are not those of a polynomial within the degree bounds (no feedback "
                          "polynomial settles)");
        target = std::min(cap, std::max(N + N / 2, zeros + 2L * std::max(t, 0) + margin + 1));
    }
    if (t < 0) t = 0;
    return q;
}

// The degree from which the roots come by tangent Graeffe transforms.
int tangent_from(const Settings &s) { return s.quadratic ? INT_MAX : kTangentFrom; }

// The roots of the feedback polynomial, t distinct non-zero ones, else a failure.
void expect_roots(const std::vector<UINT64> &roots, int t) {
    const int count = (int)roots.size();
    if (count != t || std::count(roots.begin(), roots.end(), 0ULL))
        throw Failure("the values are not those of a polynomial within the degree bounds (a feedback polynomial "
                      "of degree " + std::to_string(t) + " with " + std::to_string(count) +
                      " distinct roots)");
}

std::string terms_text(int t, double log2_coeff) {
    return std::to_string(t) + " terms" +
           (log2_coeff >= 0 ? " with coefficients of up to " + sci(std::ceil(log2_coeff)) + " bits" : "");
}

// The support modulo the prime of F under the Kronecker map: the monomial
// values are powers of omega whose logarithms are the Kronecker exponents.
Support first_prime_kronecker(const BlackBox &f, const Field &F, const Kronecker &K, double log2_coeff,
                              const Settings &s, Phases &times) {
    const UINT64 p = F.p();
    Sequence q = feedback(f, F, point_of(F, K.radix), (long double)K.size, s, times);
    const int t = q.t;
    Support sup;
    sup.nvars = (int)K.degree.size();
    if (t == 0) return sup;
    limit_work(work_of(F, t, log2_coeff, 0, s), terms_text(t, log2_coeff), s);
    auto t0 = Clock::now();
    poll(s);
    if (s.progress) s.progress->start("roots", t);
    // With the order 2^a beyond 2^s, Graeffe's squarings first bring the roots
    // omega^E down to the subgroup of order 2^s, where they stay distinct
    // (E < size <= 2^s) and where the splitting by the low bits of E needs
    // s, not a, squarings; the logarithms there are E themselves.
    const UINT64 N1 = F.order();
    const int bits = size_bits(K);
    const bool squaring = (N1 & (N1 - 1)) == 0 && N1 > (1ULL << bits);
    const Field Fs = squaring ? F.sub(1ULL << bits) : F;
    FoundRoots found = find_roots(squaring ? graeffe(q.L, t, two_adic(N1) - bits, p, s.threads) : q.L, t, Fs,
                                  s.threads, s.progress ? &s.progress->done : nullptr, tangent_from(s));
    std::vector<UINT64> &roots = found.roots;
    times.roots += seconds_since(t0);
    expect_roots(roots, t);
    t0 = Clock::now();
    poll(s);
    if (s.progress) s.progress->start("logarithms", t);
    const std::vector<UINT64> logs = root_logs(found, Fs, s.threads, s.progress ? &s.progress->done : nullptr);
    sup.exps.resize((size_t)t * sup.nvars);
    parallel_for(s.threads, t, 64, [&](long b, long e) {
        for (long j = b; j < e; ++j) {
            UINT64 E = logs[j];
            if (E >= K.size)
                throw Failure("the values are not those of a polynomial within the degree bounds (a monomial "
                              "found lies outside them)");
            if (squaring) roots[j] = F.pow(F.omega(), E);
            for (int v = 0; v < sup.nvars; ++v) {
                sup.exps[(size_t)j * sup.nvars + v] = (long long)(E % (UINT64)(K.degree[v] + 1));
                E /= (UINT64)(K.degree[v] + 1);
            }
        }
    });
    times.logarithms += seconds_since(t0);
    t0 = Clock::now();
    poll(s);
    if (s.progress) s.progress->start("solve", t);
    sup.residue = Vandermonde(roots, p, s.threads, &q.L, route_of(s)).solve(q.a.data(), s.progress ? &s.progress->done : nullptr);
    times.solve += seconds_since(t0);
    return sup;
}

// Variables sharing one shifted sequence: x_v times zeta^(radix_v), zeta of
// an order `order` >= size = the product of their (bound + 1), so that the
// logarithm of zeta^(sum radix_v e_v) gives their exponents as a Kronecker
// exponent within the group.
struct Group {
    std::vector<int> vars;
    std::vector<UINT64> radix;
    UINT64 size = 1, order = 0;
};

// Variables of bound 0 need none; the others are packed in order while the
// product of (bound + 1) stays within N (the order of omega), each group's
// order the least power of two above its size when N is one, else N.
std::vector<Group> shift_groups(const std::vector<long long> &degree, UINT64 N) {
    std::vector<Group> groups;
    const bool two_power = (N & (N - 1)) == 0;
    for (size_t v = 0; v < degree.size(); ++v) {
        const UINT64 d1 = (UINT64)degree[v] + 1;
        if (d1 == 1) continue;
        if (groups.empty() || (unsigned __int128)groups.back().size * d1 > N) groups.emplace_back();
        Group &g = groups.back();
        g.vars.push_back((int)v);
        g.radix.push_back(g.size);
        g.size *= d1;
    }
    for (Group &g : groups) g.order = two_power ? std::max<UINT64>(2, 1ULL << ceil_log2(g.size)) : N;
    return groups;
}

// The support modulo the prime of F on the random route: alpha_v =
// omega^(s_v) with s_v drawn, one Berlekamp-Massey, the roots (monomial
// values with no logarithm to take) and one solve for the coefficients;
// then per group of variables one sequence of t values at the shifted
// points, one solve with the same monomial values, whose ratios to the
// coefficients are the powers of zeta that carry the exponents. A monomial
// value met twice shows as a ratio that is no such power, exponents beyond
// the bounds, or exponents whose value at alpha is not the root: a failure,
// and the next attempt draws other exponents (and another prime).
Support first_prime_random(const BlackBox &f, const Field &F, const std::vector<long long> &degree,
                           std::mt19937_64 &rng, double log2_coeff, const Settings &s, Phases &times) {
    const UINT64 p = F.p(), N = F.order();
    const int n = (int)degree.size();
    std::vector<UINT64> spoint(n);
    for (UINT64 &sv : spoint) sv = rng() % N;
    if (n >= 2 && times.attempts <= s.colliding_draws) spoint[1] = spoint[0];
    const std::vector<UINT64> alpha = point_of(F, spoint);
    Sequence q = feedback(f, F, alpha, monomials_within(degree), s, times);
    const int t = q.t;
    Support sup;
    sup.nvars = n;
    if (t == 0) return sup;
    const std::vector<Group> groups = shift_groups(degree, N);
    limit_work(work_of(F, t, log2_coeff, (int)groups.size(), s), terms_text(t, log2_coeff), s);
    auto t0 = Clock::now();
    poll(s);
    if (s.progress) s.progress->start("roots", t);
    std::vector<UINT64> roots = find_roots(q.L, t, F, s.threads, s.progress ? &s.progress->done : nullptr, tangent_from(s)).roots;
    times.roots += seconds_since(t0);
    expect_roots(roots, t);
    t0 = Clock::now();
    poll(s);
    if (s.progress) s.progress->start("solve", t);
    const Vandermonde V(roots, p, s.threads, &q.L, route_of(s));
    sup.residue = V.solve(q.a.data(), s.progress ? &s.progress->done : nullptr);
    const std::string mismatch =
        "the values are not those of a polynomial within the degree bounds, or two of its monomials took one value "
        "at the random point (a monomial found does not match its value)";
    std::vector<UINT64> inverse(t);
    for (int j = 0; j < t; ++j) {
        if (sup.residue[j] == 0) throw Failure(mismatch);  // no root of a minimal feedback polynomial has one
        inverse[j] = modinv64s((long long)sup.residue[j], (long long)p);
    }
    times.solve += seconds_since(t0);
    sup.exps.assign((size_t)t * n, 0);
    std::vector<UINT64> shift(n, 1), b(t);
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group &G = groups[g];
        const Field Fz = F.sub(G.order);
        for (size_t i = 0; i < G.vars.size(); ++i) shift[G.vars[i]] = Fz.pow(Fz.omega(), G.radix[i]);
        t0 = Clock::now();
        if (s.progress) s.progress->set("values at shifted points", (long)g * t, (long)groups.size() * t);
        draw_values(f, F, alpha, shift.data(), 0, t, b.data(), s.threads, s);
        for (int v : G.vars) shift[v] = 1;
        times.evaluation += seconds_since(t0);
        times.values += t;
        times.shifted_values += t;
        t0 = Clock::now();
        const std::vector<UINT64> c = V.solve(b.data());
        times.solve += seconds_since(t0);
        t0 = Clock::now();
        poll(s);
        parallel_for(s.threads, t, 64, [&](long lo, long hi) {
            for (long j = lo; j < hi; ++j) {
                UINT64 E = Fz.log(F.mul(c[j], inverse[j]));
                if (E >= G.size) throw Failure(mismatch);
                for (size_t i = 0; i < G.vars.size(); ++i) {
                    const UINT64 d1 = (UINT64)degree[G.vars[i]] + 1;
                    sup.exps[(size_t)j * n + G.vars[i]] = (long long)(E % d1);
                    E /= d1;
                }
            }
        });
        times.logarithms += seconds_since(t0);
    }
    t0 = Clock::now();
    parallel_for(s.threads, t, 256, [&](long lo, long hi) {
        for (long j = lo; j < hi; ++j)
            if (F.pow(F.omega(), monomial_exponent(spoint, sup.row(j), N)) != roots[j]) throw Failure(mismatch);
    });
    times.logarithms += seconds_since(t0);
    return sup;
}

// Coefficients modulo the prime of F for a known support: t values at the
// point omega^(spoint), one solve. The monomial values must be distinct:
// false when two meet (the caller draws other exponents).
bool known_support(const BlackBox &f, const Field &F, const std::vector<UINT64> &spoint, const Support &sup,
                   int threads, const Settings &s, std::vector<UINT64> &c, double &eval_time, double &solve_time) {
    const long t = (long)sup.size();
    std::vector<UINT64> a(t), m(t);
    auto t0 = Clock::now();
    parallel_for(threads, t, 256, [&](long b, long e) {
        for (long j = b; j < e; ++j) m[j] = F.pow(F.omega(), monomial_exponent(spoint, sup.row(j), F.order()));
    });
    std::vector<UINT64> sorted = m;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
    solve_time += seconds_since(t0);
    t0 = Clock::now();
    draw_values(f, F, point_of(F, spoint), nullptr, 0, t, a.data(), threads, s);
    eval_time += seconds_since(t0);
    t0 = Clock::now();
    c = Vandermonde(m, F.p(), threads, nullptr, route_of(s)).solve(a.data());
    solve_time += seconds_since(t0);
    return true;
}

UINT64 reduce(const mpz_class &c, UINT64 q) { return mpz_fdiv_ui(c.get_mpz_t(), q); }

mpz_class symmetric(const mpz_class &c, const mpz_class &M, const mpz_class &half) {
    return c > half ? mpz_class(c - M) : c;
}

// n / d mod q, or ~0 when q divides d.
UINT64 reduce(const mpz_class &n, const mpz_class &d, UINT64 q) {
    const UINT64 dq = reduce(d, q);
    if (dq == 0) return ~0ULL;
    return mulmod64(reduce(n, q), modinv64s((long long)dq, (long long)q), q);
}

}  // namespace

bool rational_reconstruction(const mpz_class &c, const mpz_class &M, mpz_class &n, mpz_class &d) {
    mpz_class bound = M / 2;
    mpz_sqrt(bound.get_mpz_t(), bound.get_mpz_t());
    mpz_class r0 = M, r1 = c, t0 = 0, t1 = 1, q, x;
    while (r1 > bound) {
        mpz_fdiv_qr(q.get_mpz_t(), x.get_mpz_t(), r0.get_mpz_t(), r1.get_mpz_t());
        r0.swap(r1);
        r1.swap(x);
        x = t0 - q * t1;
        t0.swap(t1);
        t1.swap(x);
    }
    if (abs(t1) > bound || t1 == 0) return false;
    mpz_gcd(x.get_mpz_t(), r1.get_mpz_t(), t1.get_mpz_t());
    if (x != 1) return false;
    n = t1 < 0 ? mpz_class(-r1) : r1;
    d = abs(t1);
    return true;
}

namespace {

// The coefficients, num[j] / den[j]: residues modulo further primes,
// combined by Garner's method, until one more prime changes none of the
// integers in the symmetric range, or (when rationals are looked for) agrees
// with all the rational reconstructions. Rationals are looked for in rational
// and modular mode, and otherwise once no integer within a known coefficient
// bound fits, or when there is no bound: a reconstruction with a
// denominator, confirmed by the next prime where the integers are not, is a
// rational polynomial, a failure without the setting. One more prime than
// needed is the margin of either result; the final check covers both. The
// reconstructions are tried at the first prime of each batch only (batches
// double), one coefficient after another until one disagrees, so that they
// cost about what the Chinese remaindering does.
void coefficients(const BlackBox &f, const Kronecker &K, const Support &sup, UINT64 p1, std::set<UINT64> &used,
                  std::mt19937_64 &rng, const Problem &problem, const Settings &s, Phases &times,
                  std::vector<mpz_class> &num, std::vector<mpz_class> &den) {
    const size_t t = sup.size();
    std::vector<mpz_class> C(t), S(t);
    mpz_class M = (unsigned long)p1, half = M / 2;
    for (size_t j = 0; j < t; ++j) C[j] = (unsigned long)sup.residue[j];
    for (size_t j = 0; j < t; ++j) S[j] = symmetric(C[j], M, half);
    ++times.primes;
    num = S;
    den.assign(t, 1);
    if (t == 0) return;
    // Primes exceed 2^62: a bound B on the coefficients needs 2B < M, about
    // (log2 B + 1) / 62 primes, and one more to see nothing change.
    const bool bounded = problem.log2_coeff >= 0;
    long batch = bounded ? (long)std::ceil((problem.log2_coeff + 1) / 62.0) : 1;
    batch = std::max(1L, std::min(batch, 256L));
    // The progress counts the values drawn at the further primes against t
    // for each prime the bound asks for (and the confirming one); without a
    // bound, for each prime drawn so far.
    const long expected = bounded ? batch + 1 : 0;
    // Integers within the bound have settled after this many bits of M and
    // the margin prime; without rationals, no more primes can help then.
    const double settled_bits = bounded ? problem.log2_coeff + 1 + 3 * 63 : 0;
    const long most_primes = 4096;
    const bool rational = s.rational || s.modular;
    std::vector<mpz_class> rn(t), rd(t);
    long done = 0;
    for (;;) {
        poll(s);
        limit_work(solve_work((double)t) * (double)(done + batch),
                   std::to_string(t) + " terms with coefficients of more than " + sci(62.0 * done) + " bits", s);
        if (done >= most_primes || (!rational && bounded && (double)mpz_sizeinbase(M.get_mpz_t(), 2) > settled_bits))
            throw Stop("the values are not those of a polynomial with " +
                       std::string(rational ? "rational" : "integer") + " coefficients" +
                       (bounded && !rational ? " within the coefficient bound" : "") + " (the coefficients do not settle over " +
                       std::to_string(times.primes) + " primes)");
        // Primes c*2^s + 1, c drawn: under the Kronecker map an element of
        // order 2^s >= size keeps the monomial values distinct; on the random
        // route, exponents drawn (from a generator of each prime's own, the
        // primes being served on several threads) until they are. No
        // logarithm is taken here.
        std::vector<std::unique_ptr<Field>> fields;
        std::vector<uint64_t> seeds;
        for (long b = 0; b < batch; ++b) {
            fields.emplace_back(further_field(rng, used, K, t));
            if (!K.fits) seeds.push_back(rng());
        }
        if (s.probes) {
            std::vector<ProbeSequence> next;
            for (long b = 0; b < batch; ++b)
                next.push_back(further_sequence(*fields[b], K.fits ? 0 : seeds[b], K, sup.nvars));
            s.probes->batch(next, (long)t);
        }
        std::vector<std::vector<UINT64>> residues(batch);
        std::vector<double> eval_time(batch), solve_time(batch);
        const int outer = (int)std::min<long>(batch, s.threads), inner = std::max(1, s.threads / outer);
        auto t0 = Clock::now();
        if (s.progress)
            s.progress->set("values at further primes", done * (long)t, std::max(expected, done + batch) * (long)t);
        parallel_for(outer, batch, 1, [&](long b, long) {
            const Field &F = *fields[b];
            if (K.fits) {
                known_support(f, F, K.radix, sup, inner, s, residues[b], eval_time[b], solve_time[b]);
                return;
            }
            std::mt19937_64 local(seeds[b]);
            std::vector<UINT64> spoint(sup.nvars);
            for (int draw = 0;; ++draw) {
                if (draw == 16) throw Failure("internal error: monomial values keep meeting at further primes");
                draw_exponents(local, F, spoint);
                if (known_support(f, F, spoint, sup, inner, s, residues[b], eval_time[b], solve_time[b])) return;
            }
        });
        done += batch;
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
            for (size_t j = 0; j < t && !changed; ++j) changed = reduce(S[j], q) != residues[b][j];
            if (!changed) {
                ++times.primes;  // the one that confirmed
                times.reconstruction += seconds_since(t0);
                num = S;
                return;
            }
            const bool look =
                b == 0 && (rational || !bounded || (double)mpz_sizeinbase(M.get_mpz_t(), 2) > problem.log2_coeff + 1);
            if (look) {
                bool agree = true;
                for (size_t j = 0; j < t && agree; ++j)
                    agree = rational_reconstruction(C[j], M, rn[j], rd[j]) && reduce(rn[j], rd[j], q) == residues[b][j];
                if (agree) {
                    ++times.primes;
                    times.reconstruction += seconds_since(t0);
                    if (!rational) {
                        size_t j = 0;
                        while (rd[j] == 1) ++j;  // some denominator, else the integers had agreed
                        throw Stop("the coefficients are rational, not integers (such as " + rn[j].get_str() + "/" +
                                   rd[j].get_str() + "): recover with rational coefficients (--rational)");
                    }
                    num = rn;
                    den = rd;
                    return;
                }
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
    const size_t words = (size_t)nvars * npoints;
    std::vector<UINT64> points(words + 1), values(npoints);
    for (size_t k = 0; k < words; ++k) points[k] = rng() % q;
    poll(s);
    f.evaluate(points.data(), npoints, values.data(), q);
    if (s.progress) s.progress->start("check", npoints);
    std::vector<UINT64> coeff(terms.size());
    for (size_t j = 0; j < terms.size(); ++j)
        if ((coeff[j] = reduce(terms[j].coeff, terms[j].den, q)) == ~0ULL)
            throw Failure("check failed: the prime " + std::to_string(q) + " of the check divides a denominator");
    for (int k = 0; k < npoints; ++k) {
        poll(s);
        const UINT64 *x = points.data() + (size_t)k * nvars;
        std::vector<UINT64> part(terms.size());
        parallel_for(s.threads, (long)terms.size(), 1024, [&](long b, long e) {
            for (long j = b; j < e; ++j) {
                UINT64 v = coeff[j];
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
        if (s.progress) ++s.progress->done;
    }
}

}  // namespace

std::vector<Term> interpolate(const BlackBox &f, const Problem &problem, const Settings &s, Phases &times) {
    // Each variable's bound + 1 must be the order of some element of a
    // field below 2^63: below 2^62, as for the Kronecker map of one variable.
    for (size_t v = 0; v < problem.degree.size(); ++v)
        if (problem.degree[v] < 0 || problem.degree[v] >= (1LL << 62) - 1)
            throw Refusal("degree bound too large for a 63-bit prime: each bound + 1 must stay below 2^62 (variable " +
                          std::to_string(v) + " has " + std::to_string(problem.degree[v]) + ")");
    Kronecker K(problem.degree);
    if (!s.kronecker) K.fits = false;
    long long dmax = 0;
    for (long long d : problem.degree) dmax = std::max(dmax, d);
    std::mt19937_64 rng(s.seed);
    std::set<UINT64> used;
    // Modulo a given prime, work in it directly when its group admits the
    // Kronecker map (or the random route) and cheap logarithms, and is large
    // enough against the degree for a check there; otherwise recover the
    // integer polynomial and reduce it.
    long double total_degree = 0;
    for (long long d : problem.degree) total_degree += d;
    UINT64 direct_order = 0;
    if (s.modular) {
        used.insert(s.modulus);
        if (check_points(s.modulus, total_degree) > 0) direct_order = order_modulo(s.modulus, K, dmax);
    }
    const bool direct = direct_order != 0;
    if (problem.term_bound >= 0) {
        const double T = (double)std::min<long double>(problem.term_bound, monomials_within(problem.degree));
        if (T > (double)s.max_terms)
            throw Refusal("too many terms: the polynomial may have up to " + sci(T) + " terms, above --max-terms " +
                          std::to_string(s.max_terms));
        const int shifts = K.fits ? 0 : (int)shift_groups(problem.degree, 1ULL << kRandomOrderBits).size();
        const double work = estimated_work(T, problem.log2_coeff, shifts, direct,
                                           !direct || two_adic(s.modulus - 1) >= transform_bits((size_t)T));
        if (work > s.max_work)
            throw Refusal("out of reach: the polynomial may have up to " + sci(T) + " terms" +
                          (problem.log2_coeff >= 0
                               ? " with coefficients of up to " + sci(std::ceil(problem.log2_coeff)) + " bits"
                               : std::string()) +
                          ", about " + sci(work) + " word operations (some 10^9 a second per thread); --max-work " +
                          sci(round_up(work)) + " lifts this limit");
    }
    const int first_bits = K.fits ? first_order_bits(K) : std::max(kRandomOrderBits, ceil_log2((UINT64)dmax + 1));
    // A term whose coefficient the first prime divides is invisible there,
    // and the check fails; on the random route two monomials may also take
    // one value at the point. Over the integers the next attempts start from
    // other primes (and other points) and keep the union of the supports
    // found (such a term's residue at a prime that missed it is 0); modulo a
    // given prime they draw another omega (and other points). Three attempts,
    // then the last failure stands.
    Support support;  // the exponent vectors found so far
    support.nvars = problem.nvars;
    for (int attempt = 0;; ++attempt) {
        try {
            ++times.attempts;
            const std::pair<UINT64, UINT64> first =
                direct ? std::make_pair(s.modulus, direct_order) : draw_field(rng, first_bits, used);
            Field F1(first.first, rng, first.second);
            if (s.probes && !direct) s.probes->ahead(further_guess(rng, used, K, problem.nvars));
            Support sup = K.fits ? first_prime_kronecker(f, F1, K, problem.log2_coeff, s, times)
                                 : first_prime_random(f, F1, problem.degree, rng, problem.log2_coeff, s, times);
            const int n = problem.nvars;
            if (!direct && attempt > 0) {
                // Rows of the union, then the residues of this attempt's terms on them.
                auto row_less = [n](const long long *a, const long long *b) {
                    return std::lexicographical_compare(a, a + n, b, b + n);
                };
                std::vector<size_t> order(sup.size());
                for (size_t j = 0; j < order.size(); ++j) order[j] = j;
                std::sort(order.begin(), order.end(),
                          [&](size_t a, size_t b) { return row_less(sup.row(a), sup.row(b)); });
                auto find = [&](const long long *row) -> long {
                    auto it = std::lower_bound(order.begin(), order.end(), row,
                                               [&](size_t a, const long long *r) { return row_less(sup.row(a), r); });
                    return it != order.end() && !row_less(row, sup.row(*it)) ? (long)*it : -1;
                };
                std::vector<char> known(sup.size(), 0);
                for (size_t j = 0; j < support.size(); ++j) {
                    const long k = find(support.row(j));
                    if (k >= 0) known[k] = 1;
                }
                for (size_t j : order)
                    if (!known[j]) {
                        support.exps.insert(support.exps.end(), sup.row(j), sup.row(j) + n);
                        support.residue.push_back(0);
                    }
                for (size_t j = 0; j < support.size(); ++j) {
                    const long k = find(support.row(j));
                    support.residue[j] = k >= 0 ? sup.residue[k] : 0;
                }
                sup = support;
            } else if (!direct) {
                support = sup;
            }
            const size_t t = sup.size();
            auto exps_of = [&](size_t j) { return std::vector<long long>(sup.row(j), sup.row(j) + n); };
            std::vector<Term> terms, whole;  // the result; the integer polynomial behind it
            if (direct) {
                ++times.primes;
                for (size_t j = 0; j < t; ++j)
                    terms.push_back({exps_of(j), mpz_class((unsigned long)sup.residue[j])});
            } else {
                std::vector<mpz_class> num, den;
                coefficients(f, K, sup, F1.p(), used, rng, problem, s, times, num, den);
                for (size_t j = 0; j < t; ++j)
                    if (num[j] != 0) whole.push_back({exps_of(j), num[j], den[j]});  // else from another attempt
                if (s.modular) {
                    for (const Term &w : whole) {
                        const UINT64 r = reduce(w.coeff, w.den, s.modulus);
                        if (r == ~0ULL)
                            throw Stop("the prime " + std::to_string(s.modulus) + " divides the denominator " +
                                       w.den.get_str() + " of a coefficient");
                        if (r) terms.push_back({w.exps, mpz_class((unsigned long)r)});
                    }
                } else {
                    terms = whole;
                }
            }
            times.terms = (int)terms.size();
            auto t0 = Clock::now();
            // Worked modulo the given prime, the check can only be made there;
            // otherwise the integer polynomial is checked at a fresh prime, which
            // also covers its reduction (a check modulo a small prime alone would
            // miss, say, x^P - x).
            if (direct) {
                times.check_prime = s.modulus;
                times.check_points = check_points(s.modulus, total_degree);
                check(f, terms, problem.nvars, s.modulus, times.check_points, rng, s);
            } else {
                times.check_prime = random_prime(rng, used);
                const int n = check_points(times.check_prime, total_degree);
                times.check_points = n ? n : 64;
                check(f, whole, problem.nvars, times.check_prime, times.check_points, rng, s);
            }
            times.check += seconds_since(t0);
            return terms;
        } catch (const Stop &) {
            throw;
        } catch (const Failure &) {
            if (attempt == 2) throw;
        }
    }
}

}  // namespace sparse_interp
