// interp.h -- black-box sparse interpolation of a multivariate polynomial
// with integer or rational coefficients: Ben-Or/Tiwari at powers of a point,
// under a Kronecker map when the product of the (degree bound + 1) fits a
// 63-bit prime, else at a point of random exponents with the exponents of
// each group of variables read off sequences at shifted points; then the
// coefficients by Chinese remaindering over further primes with the
// support known (and rational reconstruction). The engine's own C++ form,
// behind the C interface of sparseinterp.h.
#ifndef SPARSE_INTERP_INTERP_H
#define SPARSE_INTERP_INTERP_H

#include <gmpxx.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sparsemod.h"

struct SPARSEINTERP;  // a job of the C interface (sparseinterp.h)

namespace sparse_interp {

// The polynomial to recover, seen only through its values modulo primes.
class BlackBox {
public:
    virtual ~BlackBox() = default;
    // values[k] = f(points[k*n], ..., points[k*n + n - 1]) mod p for k < count,
    // n the number of variables, p < 2^63 prime, points residues. Called from
    // several threads at once on disjoint arrays. Throws Failure when the
    // value cannot be computed.
    virtual void evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const = 0;
};

// A black box of the C interface: f(ctx, points, count, values, p), whose
// non-zero return is a BoxError with the message it gave
// (sparseinterp_box_error).
class CallbackBox : public BlackBox {
public:
    using Function = int (*)(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p);
    CallbackBox(Function f, void *ctx) : f_(f), ctx_(ctx) {}
    void evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const override;

private:
    Function f_;
    void *ctx_;
};

// Anything that stops the recovery, with the message for the user.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string &message) : std::runtime_error(message) {}
};

// A job refused before any value is drawn: a degree bound no 63-bit prime
// can serve, or more terms or work than the limits allow.
class Refusal : public Failure {
public:
    explicit Refusal(const std::string &message) : Failure(message) {}
};

// A failure that no further attempt (other primes, another point) can help:
// a limit reached, a rational result without the setting.
class Stop : public Failure {
public:
    explicit Stop(const std::string &message) : Failure(message) {}
};

// The black box's own failure, with its message.
class BoxError : public Stop {
public:
    explicit BoxError(const std::string &message) : Stop(message) {}
};

// The run was asked to stop.
class Cancelled : public Stop {
public:
    Cancelled() : Stop("cancelled") {}
};

// What is known of the polynomial beforehand.
struct Problem {
    int nvars = 0;
    std::vector<long long> degree;  // degree bound per variable, >= 0
    // log2 of a bound on the coefficients' absolute values, or a negative
    // number when none is known; only sizes the first batch of primes.
    double log2_coeff = -1;
    // A bound on the number of terms, or a negative number when none is
    // known; with it the job is refused at once when beyond the limits.
    double term_bound = -1;
};

// Where a long run is, for a progress line; written by the recovery, read by
// a monitor thread.
struct Progress {
    std::atomic<const char *> phase{"starting"};
    std::atomic<long> done{0}, total{0};
    void start(const char *name, long count) { set(name, 0, count); }
    void set(const char *name, long now, long count) {
        total = count;
        done = now;
        phase = name;
    }
};

struct Settings;

// A sequence of probes f(alpha^i) mod p, i = 0, 1, ...
struct ProbeSequence {
    UINT64 p = 0;
    std::vector<UINT64> alpha;
};

// Where the probes of a recovery are drawn, when not in place: elsewhere
// (other processes, other machines), or read back from an earlier run. A
// range of probes is given by words: the prime, the point and its shift, and
// the range of powers.
class Probes {
public:
    virtual ~Probes() = default;
    // As probe_range: out[i - from] = f(alpha^i * shift) mod p for from <= i
    // < to (shift NULL: all ones), threads the recovery's. Called from
    // several threads at once when the recovery serves primes in parallel.
    virtual void draw(const BlackBox &f, UINT64 p, const std::vector<UINT64> &alpha, const UINT64 *shift, long from,
                      long to, UINT64 *out, int threads, const Settings &s) = 0;
    // Before the probes of the first prime: the sequence of the first
    // further prime as it will be drawn once the first prime's steps are
    // done, for a support of `terms` terms (on the random route the order of
    // its point depends on that). A guess to probe it early, while those steps
    // run: should the recovery take another way (another attempt, no further
    // prime), these probes are never asked for. The function may be called
    // from any thread, any number of times, after this call returns.
    virtual void ahead(std::function<ProbeSequence(long terms)> further) { (void)further; }
    // A batch of further primes is about to be drawn: their sequences, terms
    // probes each (a point whose monomial values meet is drawn again, at
    // another point), so that one can be probed while another's values are
    // solved.
    virtual void batch(const std::vector<ProbeSequence> &next, long terms) { (void)next, (void)terms; }
};

struct Settings {
    int threads = 1;
    bool modular = false;  // recover modulo `modulus` instead of over the integers
    bool rational = false; // rational coefficients allowed (by rational reconstruction)
    UINT64 modulus = 0;    // prime, 2 <= modulus < 2^63
    uint64_t seed = 1;     // of the tool's own choices (primes, points, check points)
    long max_terms = 10000000;  // more terms than this: refused, or stopped; at most 2^29
    double max_work = 1e12;     // estimated word operations beyond this: refused, or stopped
    Progress *progress = nullptr;
    const std::atomic<bool> *cancel = nullptr;  // set: the run throws Cancelled soon
    bool kronecker = true;  // the Kronecker map when it fits; false: the random route always (comparisons)
    // The quadratic route after the probes at every size (tests, comparisons).
    bool quadratic = false;
    // Tests only: the first this many attempts of the random route give
    // variables 0 and 1 the same exponent, so that their monomials meet.
    int colliding_draws = 0;
    Probes *probes = nullptr;  // set: every range of probes is drawn there
};

// Seconds spent per phase, and counts for the report.
struct Phases {
    double evaluation = 0, berlekamp_massey = 0, roots = 0, logarithms = 0, solve = 0, reconstruction = 0,
           check = 0;
    long values = 0;  // black-box values drawn, all primes
    long shifted_values = 0;  // of them, at shifted points for the exponents (random route)
    int attempts = 0;  // of the first prime (more after a failure there: a collision, a term it missed)
    int primes = 0;   // primes used for the coefficients
    int terms = 0;
    int check_points = 0;    // random points of the check
    UINT64 check_prime = 0;  // the prime it was made modulo
};

struct Term {
    std::vector<long long> exps;  // one exponent per variable
    mpz_class coeff;              // non-zero; in [0, modulus) in modular mode
    mpz_class den = 1;            // > 0, prime to coeff; 1 but for rational results
};

// Wang's rational reconstruction: the n/d with n = d*c mod M, |n| and
// 0 < d both at most sqrt(M/2), gcd(n, d) = 1; false when there is none.
// c in [0, M).
bool rational_reconstruction(const mpz_class &c, const mpz_class &M, mpz_class &n, mpz_class &d);

// The polynomial behind f, its terms in no particular order, after a check
// at fresh random points modulo a fresh prime (modulo the modulus in modular
// mode). Throws Refusal when a degree bound + 1 reaches 2^62 or
// the problem's bounds put the job beyond the settings' limits; Failure when
// the values do not come from a polynomial within the bounds, show more terms
// or work than the limits, the coefficients are rational without the
// setting, or the check fails; BoxError from f; Cancelled.
std::vector<Term> interpolate(const BlackBox &f, const Problem &problem, const Settings &settings, Phases &times);

// Estimated word operations of a recovery of t terms with coefficients of
// log2_coeff bits (negative: unknown): Berlekamp-Massey, the roots and one
// solve at the first prime, one more solve for each of `shifts` shifted
// sequences there and one at each further prime (none when `modular`: worked
// modulo a given prime), and the Chinese remaindering. Quasi-linear in t
// from the crossovers on where `transforms` (p - 1 has the 2-part for
// them), else O(t^2).
double estimated_work(double t, double log2_coeff, int shifts = 0, bool modular = false, bool transforms = true);

// Estimated word operations of one transposed Vandermonde solve of t terms
// (the solver built for it included).
double solve_work(double t, bool transforms = true);

// The number of random points for a check modulo q of a result of total
// degree at most D: a wrong result agrees with the black box at one point with
// probability at most D/q, so n points with (D/q)^n <= 2^-40, at least 3; 0
// when that would take more than 64.
int check_points(UINT64 q, long double D);

// out[i - from] = f(alpha^i * shift) mod p for from <= i < to, the powers and
// the product taken per variable of the n (shift NULL: all ones), on up to
// `threads` threads; counted in s.progress, stopped by s.cancel.
void probe_range(const BlackBox &f, UINT64 p, const UINT64 *alpha, const UINT64 *shift, size_t n, long from, long to,
                 UINT64 *out, int threads, const Settings &s);

// The job's probes drawn by `probes` from its next run on (NULL: in place);
// the job does not own them.
void set_probes(SPARSEINTERP *job, Probes *probes);

// Runs body(begin, end) over [0, count) in chunks on up to `threads` threads
// (the calling thread included) and waits for all; rethrows the first
// exception thrown by a chunk.
void parallel_for(int threads, long count, long chunk, const std::function<void(long, long)> &body);

class PolyRing;
class ProductTree;

// The c_j with a_i = sum_j c_j m_j^i for i < t (m distinct and non-zero),
// for any number of sequences a over the same m. With Lambda = prod (x - m_j):
// sum_i a_i * coeff_i(Lambda / (x - m_j)) = c_j * Lambda'(m_j), and the left
// side is P(m_j) for P = the coefficients t .. 2t-1 of Lambda(x) * sum_i a_i
// x^(t-1-i). So c_j = P(m_j) / Lambda'(m_j): one product and one multipoint
// evaluation per sequence, Lambda and 1 / Lambda'(m_j) once. O(t^2) by the
// library's kernels; from a crossover on (or as the route says), Lambda from the
// product tree of the m_j, the evaluations down it and the product by
// transforms, O(M(t) log t).
class Vandermonde {
public:
    // When L is given, it must be Lambda: else the m are not the roots of the
    // feedback polynomial, and the values not those of a polynomial within
    // the bounds. m must outlive the solver.
    enum class Route { measured, quadratic, tree };  // measured: by the crossover
    Vandermonde(const std::vector<UINT64> &m, UINT64 p, int threads, const std::vector<UINT64> *L = nullptr,
                Route route = Route::measured);
    ~Vandermonde();
    // Each solved coefficient is counted in *done, when given.
    std::vector<UINT64> solve(const UINT64 *a, std::atomic<long> *done = nullptr) const;

private:
    const std::vector<UINT64> &m_;
    UINT64 p_;
    int threads_, t_;
    std::vector<UINT64> lambda_, inverse_;
    std::unique_ptr<PolyRing> ring_;
    std::unique_ptr<ProductTree> tree_;
};

inline Vandermonde::Route route_of(const Settings &s) {
    return s.quadratic ? Vandermonde::Route::quadratic : Vandermonde::Route::measured;
}

}  // namespace sparse_interp

#endif
