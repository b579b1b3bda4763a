/* A compiled black box of a chosen cost, for the tests and the benchmark of
 * sparse-interp-mpi: a random polynomial, each point taking at least a set
 * time (the rest spent spinning), as an expensive black box would.
 *
 *   SPARSE_INTERP_SLOW=T,N,D,SEED,MICROSECONDS sparse-interp --black-box slow_box.so --vars N --degree D
 *
 * T terms in x1..xN of degree <= D in each variable (exponents and
 * coefficients below 2^40 in size drawn from SEED; a monomial drawn twice
 * has the sum of its coefficients). */
#define _POSIX_C_SOURCE 199309L
#include <inttypes.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "sparseinterp.h"

__extension__ typedef unsigned __int128 wide;

static long terms, vars, degree, micros;
static long long *exps;   /* terms * vars */
static int64_t *coeffs;   /* terms */
static int ready;
static pthread_once_t once = PTHREAD_ONCE_INIT;

static uint64_t next(uint64_t *s) { /* splitmix64 */
    uint64_t z = (*s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

static void setup(void) {
    const char *text = getenv("SPARSE_INTERP_SLOW");
    uint64_t seed = 0;
    long t, k;
    if (!text || sscanf(text, "%ld,%ld,%ld,%" SCNu64 ",%ld", &terms, &vars, &degree, &seed, &micros) != 5 || terms < 0 ||
        vars < 1 || degree < 0 || micros < 0)
        return;
    exps = malloc(sizeof *exps * (size_t)(terms * vars + 1));
    coeffs = malloc(sizeof *coeffs * (size_t)(terms + 1));
    if (!exps || !coeffs) return;
    for (t = 0; t < terms; ++t) {
        for (k = 0; k < vars; ++k) exps[t * vars + k] = (long long)(next(&seed) % (uint64_t)(degree + 1));
        coeffs[t] = (int64_t)(next(&seed) % (1ULL << 41)) - (int64_t)(1ULL << 40);
        if (coeffs[t] == 0) coeffs[t] = 1;
    }
    ready = 1;
}

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

int slow_box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    long i, t, k, e;
    uint64_t *power;
    (void)ctx;
    pthread_once(&once, setup);
    if (!ready) {
        sparseinterp_box_error("SPARSE_INTERP_SLOW must be T,N,D,SEED,MICROSECONDS");
        return 1;
    }
    power = malloc(sizeof *power * (size_t)(vars * (degree + 1)));
    if (!power) return 2;
    for (i = 0; i < count; ++i) {
        const double start = now();
        const uint64_t *x = points + i * vars;
        uint64_t sum = 0;
        for (k = 0; k < vars; ++k) {
            power[k * (degree + 1)] = 1 % p;
            for (e = 1; e <= degree; ++e)
                power[k * (degree + 1) + e] = (uint64_t)((wide)power[k * (degree + 1) + e - 1] * x[k] % p);
        }
        for (t = 0; t < terms; ++t) {
            const int64_t c = coeffs[t];
            uint64_t v = c < 0 ? p - (uint64_t)(-c) % p : (uint64_t)c % p;
            for (k = 0; k < vars; ++k) v = (uint64_t)((wide)v * power[k * (degree + 1) + exps[t * vars + k]] % p);
            sum = (uint64_t)(((wide)sum + v) % p);
        }
        values[i] = sum;
        while (now() - start < 1e-6 * (double)micros) {
        }
    }
    free(power);
    return 0;
}

/* slow_box, but failing at the points whose first coordinate is 0 mod m,
 * with its own message: a device lost part-way through a run, at the same
 * points in every run of a seed. */
static int failing_at(long m, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    long i;
    pthread_once(&once, setup);
    for (i = 0; ready && i < count; ++i)
        if (points[i * vars] % (uint64_t)m == 0) {
            sparseinterp_box_error("the device was lost");
            return 5;
        }
    return slow_box(NULL, points, count, values, p);
}

/* One point in 32: a run fails early. */
int failing_slow_box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    (void)ctx;
    return failing_at(32, points, count, values, p);
}

/* One point in 128: with seed 1 the run of sparse-interp needs none of them,
 * and sparse-interp-mpi may meet some only in units it looks ahead. */
int rarely_failing_slow_box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    (void)ctx;
    return failing_at(128, points, count, values, p);
}
