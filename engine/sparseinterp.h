/*
 * sparseinterp.h -- the public interface of libsparseinterp.
 *
 * Recovers a multivariate polynomial with integer (or rational)
 * coefficients, or with coefficients modulo a given prime, from its values
 * modulo primes at points of its choosing: a black box. Ben-Or/Tiwari sparse
 * interpolation on libsparsemod's kernels, under a Kronecker map when the
 * product of the (degree bound + 1) stays below 2^62, else at points of
 * random exponents with each variable's exponents read off sequences at
 * shifted points (any number of variables, any bound + 1 below 2^62);
 * discrete logarithms, a transposed Vandermonde solve, Chinese remaindering over
 * further primes (and rational reconstruction), then a check of the result
 * at fresh random points modulo a fresh prime.
 *
 * Plain C (C99 and later, also valid C++). Every function is exported under
 * its own unmangled name with the platform's standard calling convention.
 *
 * Use: make a job with sparseinterp_new, set what is known and how to work
 * with the sparseinterp_set_* calls, run it with sparseinterp_run on a black
 * box, read the result with sparseinterp_terms, sparseinterp_exponents,
 * sparseinterp_coefficient, sparseinterp_seconds and sparseinterp_count, and
 * release it with sparseinterp_free.
 *
 * Conventions used in the contracts below:
 *   - a status is one of the SPARSEINTERP_* codes; every status but
 *     SPARSEINTERP_OK comes with one line of text, sparseinterp_error;
 *   - the sparseinterp_set_* calls return SPARSEINTERP_OK, or
 *     SPARSEINTERP_REFUSED for a value out of range (the setting is then
 *     unchanged);
 *   - arrays passed in are owned by the caller and read during the call
 *     only; strings and arrays handed out belong to the job and stay valid
 *     until its next sparseinterp_run or sparseinterp_free;
 *   - nothing exits, aborts or throws across this interface; a failed
 *     allocation is the status SPARSEINTERP_NO_MEMORY;
 *   - one job is used by one thread at a time, except for
 *     sparseinterp_cancel and sparseinterp_progress, which any thread may
 *     call at any time while the job runs; different jobs are independent.
 */
#ifndef SPARSEINTERP_H
#define SPARSEINTERP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define SPARSEINTERP_API
#else
#define SPARSEINTERP_API __attribute__((visibility("default")))
#endif

/* Statuses. 1 and 2 match the exit statuses of sparse-interp. */
enum {
    SPARSEINTERP_OK = 0,
    SPARSEINTERP_FAILED = 1,    /* no result: the values are no polynomial within the bounds, the check
                                   failed, a rational result without the rational setting, or a limit
                                   passed during the run */
    SPARSEINTERP_REFUSED = 2,   /* bad input or settings, or a job refused before any value is drawn */
    SPARSEINTERP_CALLBACK = 3,  /* the black box returned non-zero (its message is the error text) */
    SPARSEINTERP_CANCELLED = 4, /* sparseinterp_cancel was called */
    SPARSEINTERP_NO_MEMORY = 5  /* an allocation failed */
};

/* Phases, for sparseinterp_seconds. */
enum {
    SPARSEINTERP_EVALUATION = 0,
    SPARSEINTERP_BERLEKAMP_MASSEY = 1,
    SPARSEINTERP_ROOTS = 2,
    SPARSEINTERP_LOGARITHMS = 3,
    SPARSEINTERP_SOLVE = 4,
    SPARSEINTERP_RECONSTRUCTION = 5,
    SPARSEINTERP_CHECK = 6
};

/* Counts, for sparseinterp_count. */
enum {
    SPARSEINTERP_VALUES = 0,       /* black-box values drawn, all primes */
    SPARSEINTERP_PRIMES = 1,       /* primes used for the coefficients */
    SPARSEINTERP_TERMS = 2,        /* terms of the result */
    SPARSEINTERP_CHECK_POINTS = 3, /* random points of the final check */
    SPARSEINTERP_CHECK_PRIME = 4,  /* the prime the check was made modulo */
    SPARSEINTERP_SHIFTED_VALUES = 5, /* of the values, those at shifted points that give the exponents
                                        (0 under the Kronecker map) */
    SPARSEINTERP_ATTEMPTS = 6      /* attempts at the first prime: more than 1 after two monomials met
                                      at a random point or a term the prime missed */
};

/* A recovery job: what is known of the polynomial, the settings, and after
 * a run its result or its error. */
typedef struct SPARSEINTERP SPARSEINTERP;

/* The black box: values[k] = f(points[k*n], ..., points[k*n + n - 1]) mod p
 * for 0 <= k < count, n the number of variables, p a prime below 2^63, the
 * points residues mod p. May be called from several threads at once, on
 * disjoint arrays, during sparseinterp_run only. Returns 0, or non-zero to
 * stop the run with status SPARSEINTERP_CALLBACK (the message given to
 * sparseinterp_box_error before returning, else a generic one). */
typedef int (*SPARSEINTERP_BOX)(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p);

/* A new job over nvars >= 0 variables (any number: memory is the limit,
 * some nvars words per value drawn) with degree[v] the degree bound in
 * variable v, 0 <= degree[v] < 2^62 - 1 (degree may be NULL when nvars is 0), the
 * defaults: over the integers, one thread, seed 1, at most 10000000 terms and
 * 1e12 word operations, no bounds known. NULL when out of memory only: bad
 * bounds give a job whose sparseinterp_run returns SPARSEINTERP_REFUSED. */
SPARSEINTERP_API SPARSEINTERP *sparseinterp_new(int nvars, const long long *degree);

/* Releases the job and everything it handed out. job may be NULL. */
SPARSEINTERP_API void sparseinterp_free(SPARSEINTERP *job);

/* log2 of a bound on the coefficients' absolute values (integer results),
 * or a negative number (the default) when none is known; only sizes the
 * first batch of primes and the work estimate. */
SPARSEINTERP_API int sparseinterp_set_coeff_bits(SPARSEINTERP *job, double log2_coeff);

/* A bound on the number of terms, or a negative number (the default) when
 * none is known; with it the run is refused at once (SPARSEINTERP_REFUSED)
 * when the job is beyond the limits. */
SPARSEINTERP_API int sparseinterp_set_term_bound(SPARSEINTERP *job, double terms);

/* Threads of the run, 1 to 1024 (the calling thread included). */
SPARSEINTERP_API int sparseinterp_set_threads(SPARSEINTERP *job, int threads);

/* Seed of the job's own random choices (primes, points, check points),
 * default 1. The result itself depends on neither seed nor threads. */
SPARSEINTERP_API int sparseinterp_set_seed(SPARSEINTERP *job, uint64_t seed);

/* Recover modulo the prime p (2 <= p < 2^63): coefficients are residues in
 * [1, p). 0 (the default) recovers over the integers (or rationals). Returns
 * SPARSEINTERP_REFUSED for a p that is not such a prime. */
SPARSEINTERP_API int sparseinterp_set_modulus(SPARSEINTERP *job, uint64_t p);

/* Non-zero: rational coefficients, by rational reconstruction, printed a/b
 * in lowest terms with b > 0 (an integer as a). 0 (the default): integer
 * coefficients only, and a rational polynomial is SPARSEINTERP_FAILED. */
SPARSEINTERP_API int sparseinterp_set_rational(SPARSEINTERP *job, int on);

/* At most this many terms (1 to 2^29): a term bound beyond it is refused,
 * a run whose values show more fails. */
SPARSEINTERP_API int sparseinterp_set_max_terms(SPARSEINTERP *job, long terms);

/* At most about this many word operations (>= 1): refused when the bounds
 * ask for more, failed when the terms found do. */
SPARSEINTERP_API int sparseinterp_set_max_work(SPARSEINTERP *job, double work);

/* Runs the recovery of the polynomial behind box (called with ctx) and
 * returns its status. On SPARSEINTERP_OK the result is the job's, after a
 * check at fresh random points modulo a fresh prime (modulo the given prime
 * when recovering modulo one). A run replaces the previous result. */
SPARSEINTERP_API int sparseinterp_run(SPARSEINTERP *job, SPARSEINTERP_BOX box, void *ctx);

/* For a black box, before it returns non-zero: the message of the failure
 * (copied; at most 1000 bytes kept). Only meaningful called on the thread
 * that runs the black box, during its call. */
SPARSEINTERP_API void sparseinterp_box_error(const char *message);

/* Asks the job's run to stop: it returns SPARSEINTERP_CANCELLED soon (at
 * the next batch of values or step of a phase). Any thread, any time; a
 * request made before the run starts cancels it at once; each run clears it
 * when it returns. */
SPARSEINTERP_API void sparseinterp_cancel(SPARSEINTERP *job);

/* Where the run is: returns the name of its phase (a static string, e.g.
 * "values", "roots", "check"), and sets *done and *total (either may be
 * NULL; *total is 0 when unknown). Any thread, any time. */
SPARSEINTERP_API const char *sparseinterp_progress(const SPARSEINTERP *job, long *done, long *total);

/* The text of the last failure (of a run or a setting), "" after success. */
SPARSEINTERP_API const char *sparseinterp_error(const SPARSEINTERP *job);

/* The number of terms of the result (0 for the zero polynomial, and
 * before or after a failed run). Terms come by total degree descending,
 * then by exponents descending, variable 0 first. */
SPARSEINTERP_API long sparseinterp_terms(const SPARSEINTERP *job);

/* The exponents of term k (0 <= k < terms): an array of nvars words.
 * NULL for k out of range. */
SPARSEINTERP_API const long long *sparseinterp_exponents(const SPARSEINTERP *job, long k);

/* The coefficient of term k as a decimal string, "a" or "a/b" (lowest
 * terms, b > 1), never zero; a residue in [1, p) modulo a given prime.
 * NULL for k out of range. */
SPARSEINTERP_API const char *sparseinterp_coefficient(const SPARSEINTERP *job, long k);

/* Seconds the last run spent in a phase (SPARSEINTERP_EVALUATION ...);
 * 0 for an unknown phase. */
SPARSEINTERP_API double sparseinterp_seconds(const SPARSEINTERP *job, int phase);

/* A count of the last run (SPARSEINTERP_VALUES ...); 0 for an unknown one. */
SPARSEINTERP_API uint64_t sparseinterp_count(const SPARSEINTERP *job, int which);

#ifdef __cplusplus
}
#endif

#endif
