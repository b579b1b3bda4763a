/* Compiled black boxes for sparse-interp --black-box in the tests: a
 * polynomial with rational coefficients, and boxes that fail. */
#include <stdint.h>

#include "sparseinterp.h"

__extension__ typedef unsigned __int128 wide;

static uint64_t inverse(uint64_t a, uint64_t p) {
    uint64_t r = 1, e = p - 2;
    for (; e; e >>= 1, a = (uint64_t)((wide)a * a % p))
        if (e & 1) r = (uint64_t)((wide)r * a % p);
    return r;
}

/* x1/3 - x2/7 mod p. */
int black_box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    const uint64_t third = inverse(3, p), seventh = inverse(7, p);
    long k;
    (void)ctx;
    for (k = 0; k < count; ++k)
        values[k] = (uint64_t)(((wide)points[2 * k] * third + (wide)(p - points[2 * k + 1]) * seventh) % p);
    return 0;
}

/* Fails at once, with its own message. */
int failing_box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    (void)ctx, (void)points, (void)count, (void)values, (void)p;
    sparseinterp_box_error("the device is not ready");
    return 7;
}
