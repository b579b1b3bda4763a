/*
 * black_box_determinant.h -- the determinant of an m x m matrix of random
 * linear forms in v variables, as a black box (black_box_determinant.c).
 *
 * Entry (i, j) is the homogeneous form c[i][j][0] x1 + ... + c[i][j][v-1] xv
 * with small integer coefficients in [-9, 9] drawn from a seed, so the
 * determinant is a homogeneous polynomial of degree m, of degree at most m in
 * each variable, with at most C(m + v - 1, v - 1) terms (all of them, for
 * coefficients in general position), and its cost per point (m^3 / 3
 * products by elimination) does not depend on its number of terms. The same
 * (m, v, seed) gives the same polynomial everywhere.
 *
 * Plain C (C99 and later, also valid C++).
 */
#ifndef BLACK_BOX_DETERMINANT_H
#define BLACK_BOX_DETERMINANT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Largest m and v accepted. */
enum { DETERMINANT_MAX_SIZE = 1000, DETERMINANT_MAX_VARS = 1000 };

/* Largest absolute value of a coefficient of the linear forms. */
enum { DETERMINANT_RANGE = 9 };

typedef struct determinant_box {
    int m, v;
    /* coef[(i * m + j) * v + k]: the coefficient of x(k+1) in entry (i, j),
       rows and columns counted from 0. */
    signed char *coef;
} determinant_box;

/* Reads "M,V,SEED" (M in [1, DETERMINANT_MAX_SIZE], V in [1,
 * DETERMINANT_MAX_VARS], SEED in [0, 2^63)): NULL when it is one, else a
 * message of what is expected. */
const char *determinant_parse(const char *text, int *m, int *v, uint64_t *seed);

/* Draws the matrix of (m, v, seed) into d: 0, or -1 when out of memory (d
 * then holds no matrix). The coefficients come from splitmix64 started at
 * seed, one output per coefficient in the order of coef: the output z gives
 * (z >> 32) % 19 - 9. */
int determinant_make(determinant_box *d, int m, int v, uint64_t seed);

/* Releases what determinant_make took (d may hold no matrix). */
void determinant_free(determinant_box *d);

/* The black box of libsparseinterp (SPARSEINTERP_BOX): values[k] = the
 * determinant at the k-th point (v residues mod p) modulo the prime p < 2^63,
 * ctx the determinant_box. Reentrant. Returns 0, or -1 when out of memory. */
int determinant_values(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p);

/* The plug-in's entry (sparse-interp --black-box): determinant_values with
 * the matrix of the environment variable SPARSE_INTERP_DET="M,V,SEED"
 * (default "4,4,1"), drawn at the first call; ctx is not used. */
int black_box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p);

#ifdef __cplusplus
}
#endif

#endif
