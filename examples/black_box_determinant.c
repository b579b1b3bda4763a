/*
 * black_box_determinant.c -- a compiled black box for sparse-interp and
 * libsparseinterp: the determinant of a 4 x 4 matrix of linear forms in
 * x1 .. x4, by Gaussian elimination modulo p at each point, never expanded.
 *
 *   cc -O2 -shared -fPIC -o black_box_determinant.so black_box_determinant.c
 *   sparse-interp --black-box ./black_box_determinant.so --vars 4 --degree 4
 *
 * Entry (i, j) of the matrix is (i + 1) * x[(i + j) % 4] + (j - i) * x[j] + i - j
 * (rows and columns counted from 0), so the determinant has total degree at
 * most 4, and at most 4 in each variable.
 */
#include <stdint.h>

#define N 4

typedef unsigned __int128 wide;

static uint64_t mulmod(uint64_t a, uint64_t b, uint64_t p) { return (uint64_t)((wide)a * b % p); }
static uint64_t addmod(uint64_t a, uint64_t b, uint64_t p) { return a >= p - b ? a - (p - b) : a + b; }

/* a^(p-2) mod p: the inverse of a non-zero a modulo the prime p. */
static uint64_t inverse(uint64_t a, uint64_t p) {
    uint64_t r = 1, e = p - 2;
    for (; e; e >>= 1, a = mulmod(a, a, p))
        if (e & 1) r = mulmod(r, a, p);
    return r;
}

/* n mod p for a small signed n. */
static uint64_t small(long long n, uint64_t p) { return n >= 0 ? (uint64_t)n % p : p - (uint64_t)(-n) % p; }

static uint64_t determinant(const uint64_t *x, uint64_t p) {
    uint64_t a[N][N], det = 1;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            a[i][j] = addmod(addmod(mulmod(small(i + 1, p), x[(i + j) % N], p), mulmod(small(j - i, p), x[j], p), p),
                             small(i - j, p), p);
    for (int c = 0; c < N; ++c) {
        int r = c;
        while (r < N && a[r][c] == 0) ++r;
        if (r == N) return 0;
        if (r != c) {
            for (int j = 0; j < N; ++j) {
                uint64_t t = a[r][j];
                a[r][j] = a[c][j];
                a[c][j] = t;
            }
            det = p - det;  /* a row swap changes the sign (det != 0 here) */
        }
        det = mulmod(det, a[c][c], p);
        const uint64_t inv = inverse(a[c][c], p);
        for (int i = c + 1; i < N; ++i) {
            const uint64_t f = mulmod(a[i][c], inv, p);
            for (int j = c; j < N; ++j) a[i][j] = addmod(a[i][j], p - mulmod(f, a[c][j], p), p) % p;
        }
    }
    return det;
}

/* The black box: the signature sparse-interp --black-box loads. */
int black_box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    (void)ctx;
    for (long k = 0; k < count; ++k) values[k] = determinant(points + k * N, p);
    return 0;
}
