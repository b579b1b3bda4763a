/*
 * black_box_determinant.c -- a compiled black box for sparse-interp and
 * libsparseinterp: the determinant of an m x m matrix of random linear forms
 * in x1 .. xv (see black_box_determinant.h), by Gaussian elimination modulo
 * p at each point, never expanded. sparse-interp --det M,V,SEED runs the same
 * code built into the tool.
 *
 *   cc -O2 -shared -fPIC -o black_box_determinant.so black_box_determinant.c
 *   SPARSE_INTERP_DET=6,4,1 sparse-interp --black-box ./black_box_determinant.so --vars 4 --degree 6
 *
 * The plug-in cannot see the number of variables the tool was given: --vars
 * must be the V of SPARSE_INTERP_DET (default 4,4,1: --vars 4 --degree 4).
 */
#include "black_box_determinant.h"

#include <stdlib.h>
#include <string.h>

typedef unsigned __int128 wide;

/* ---- arithmetic modulo p, in Montgomery form (R = 2^64) for an odd p ---- */

typedef struct {
    uint64_t p, neg_inv; /* neg_inv = -1/p mod 2^64 */
    uint64_t one, r3;    /* R mod p and R^3 mod p */
    int odd;             /* 0 for p = 2, where residues are bits */
} field;

static field make_field(uint64_t p) {
    field f;
    f.p = p;
    f.odd = (int)(p & 1);
    if (!f.odd) {
        f.neg_inv = 0;
        f.one = f.r3 = 1;
        return f;
    }
    uint64_t inv = p; /* Newton's iteration doubles the correct low bits: 3, 6, 12, 24, 48, 96 */
    for (int i = 0; i < 5; ++i) inv *= 2 - p * inv;
    f.neg_inv = 0 - inv;
    f.one = (0 - p) % p;
    const uint64_t r2 = (uint64_t)((wide)f.one * f.one % p);
    f.r3 = (uint64_t)((wide)r2 * f.one % p);
    return f;
}

/* t / R mod p, for t < p * 2^64. */
static inline uint64_t redc(const field *f, wide t) {
    const uint64_t q = (uint64_t)t * f->neg_inv;
    const uint64_t u = (uint64_t)((t + (wide)q * f->p) >> 64);
    return u >= f->p ? u - f->p : u;
}

static inline uint64_t fmul(const field *f, uint64_t a, uint64_t b) {
    return f->odd ? redc(f, (wide)a * b) : a & b;
}

static inline uint64_t fsub(const field *f, uint64_t a, uint64_t b) { return a >= b ? a - b : a + (f->p - b); }

/* The Montgomery form of t mod p, any t < 2^127. */
static inline uint64_t from_wide(const field *f, wide t) {
    if (!f->odd) return (uint64_t)t & 1;
    const uint64_t hi = (uint64_t)(t >> 64);
    if (hi >= f->p) t = ((wide)(hi % f->p) << 64) | (uint64_t)t;
    return fmul(f, redc(f, t), f->r3); /* t / R * R^3 / R */
}

/* a^e in Montgomery form. */
static uint64_t fpow(const field *f, uint64_t a, uint64_t e) {
    uint64_t r = f->one;
    for (; e; e >>= 1, a = fmul(f, a, a))
        if (e & 1) r = fmul(f, r, a);
    return r;
}

/* ---- the matrix ---- */

static uint64_t splitmix64(uint64_t *state) {
    uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int determinant_make(determinant_box *d, int m, int v, uint64_t seed) {
    const size_t n = (size_t)m * m * v;
    d->m = m;
    d->v = v;
    d->coef = (signed char *)malloc(n);
    if (!d->coef) return -1;
    uint64_t state = seed;
    for (size_t k = 0; k < n; ++k)
        d->coef[k] = (signed char)((int)((splitmix64(&state) >> 32) % (2 * DETERMINANT_RANGE + 1)) - DETERMINANT_RANGE);
    return 0;
}

void determinant_free(determinant_box *d) {
    free(d->coef);
    d->coef = NULL;
}

/* A decimal field of text from *at to the next ',' (or the end when last),
 * at most hi: 0 and *at past it, or -1. */
static int field_number(const char **at, int last, uint64_t hi, uint64_t *out) {
    const char *s = *at;
    uint64_t x = 0;
    if (*s < '0' || *s > '9') return -1;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (x > (hi - (uint64_t)(*s - '0')) / 10) return -1;
        x = x * 10 + (uint64_t)(*s - '0');
    }
    if (last ? *s != 0 : *s != ',') return -1;
    *at = last ? s : s + 1;
    *out = x;
    return 0;
}

const char *determinant_parse(const char *text, int *m, int *v, uint64_t *seed) {
    static const char expected[] =
        "needs M,V,SEED: the size M of the matrix in [1, 1000], its number of variables V in [1, 1000] and a "
        "seed in [0, 2^63)";
    uint64_t a, b, c;
    if (field_number(&text, 0, DETERMINANT_MAX_SIZE, &a) || field_number(&text, 0, DETERMINANT_MAX_VARS, &b) ||
        field_number(&text, 1, ~0ULL >> 1, &c) || a == 0 || b == 0)
        return expected;
    *m = (int)a;
    *v = (int)b;
    *seed = c;
    return NULL;
}

/* The determinant at x (v residues mod p) in normal form; a is m * m words. */
static uint64_t determinant_at(const determinant_box *d, const field *f, const uint64_t *x, uint64_t *a) {
    const int m = d->m, v = d->v;
    const uint64_t p = f->p;
    const signed char *c = d->coef;
    for (int e = 0; e < m * m; ++e, c += v) {
        wide t = 0; /* < 9 * v * 2^63 */
        for (int k = 0; k < v; ++k)
            t += c[k] >= 0 ? (wide)(uint64_t)c[k] * x[k] : (wide)(uint64_t)(-c[k]) * (p - x[k]);
        a[e] = from_wide(f, t);
    }
    uint64_t det = f->one;
    for (int col = 0; col < m; ++col) {
        int r = col;
        while (r < m && a[r * m + col] == 0) ++r;
        if (r == m) return 0;
        uint64_t *pivot = a + col * m;
        if (r != col) {
            uint64_t *row = a + r * m;
            for (int j = col; j < m; ++j) {
                const uint64_t t = row[j];
                row[j] = pivot[j];
                pivot[j] = t;
            }
            det = p - det; /* a swap changes the sign (det != 0 here) */
        }
        det = fmul(f, det, pivot[col]);
        const uint64_t inv = fpow(f, pivot[col], p - 2);
        for (int j = col + 1; j < m; ++j) pivot[j] = fmul(f, pivot[j], inv);
        for (int i = col + 1; i < m; ++i) {
            uint64_t *row = a + i * m;
            const uint64_t factor = row[col];
            if (factor)
                for (int j = col + 1; j < m; ++j) row[j] = fsub(f, row[j], fmul(f, factor, pivot[j]));
        }
    }
    return f->odd ? redc(f, det) : det;
}

int determinant_values(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    const determinant_box *d = (const determinant_box *)ctx;
    uint64_t *a = (uint64_t *)malloc((size_t)d->m * d->m * sizeof(uint64_t));
    if (!a) return -1;
    const field f = make_field(p);
    for (long k = 0; k < count; ++k) values[k] = determinant_at(d, &f, points + (size_t)k * d->v, a);
    free(a);
    return 0;
}

/* ---- the plug-in ---- */

/* The engine's, when the plug-in runs inside a program linked with it. */
extern void sparseinterp_box_error(const char *message) __attribute__((weak));

static determinant_box plugin_box;
static char plugin_error[300];
static int plugin_state; /* 0 not drawn, 1 being drawn, 2 drawn (plugin_error empty unless it failed) */

static void plugin_draw(void) {
    const char *text = getenv("SPARSE_INTERP_DET");
    int m = 4, v = 4;
    uint64_t seed = 1;
    if (text) {
        const char *bad = determinant_parse(text, &m, &v, &seed);
        if (bad) {
            strcpy(plugin_error, "SPARSE_INTERP_DET ");
            strncat(plugin_error, bad, sizeof plugin_error - strlen(plugin_error) - 1);
            return;
        }
    }
    if (determinant_make(&plugin_box, m, v, seed)) strcpy(plugin_error, "out of memory");
}

/* At unloading (dlclose, or the program's end). */
__attribute__((destructor)) static void plugin_release(void) { determinant_free(&plugin_box); }

int black_box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    (void)ctx;
    int state = __atomic_load_n(&plugin_state, __ATOMIC_ACQUIRE);
    if (state != 2) {
        int expected = 0;
        if (__atomic_compare_exchange_n(&plugin_state, &expected, 1, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
            plugin_draw();
            __atomic_store_n(&plugin_state, 2, __ATOMIC_RELEASE);
        } else {
            while (__atomic_load_n(&plugin_state, __ATOMIC_ACQUIRE) != 2) {
            }
        }
    }
    if (plugin_error[0]) {
        if (sparseinterp_box_error) sparseinterp_box_error(plugin_error);
        return -1;
    }
    return determinant_values(&plugin_box, points, count, values, p);
}
