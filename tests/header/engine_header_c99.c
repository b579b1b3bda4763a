/* The engine's header as a plain C99 program sees it: a small recovery
 * through the C interface, with a black box written in C. */
#include <stdio.h>
#include <string.h>
#include "sparseinterp.h"

__extension__ typedef unsigned __int128 wide;

/* 3*x^2*y - 5 mod p (points: x, y). */
static int box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    long k;
    (void)ctx;
    for (k = 0; k < count; ++k) {
        wide x = points[2 * k], y = points[2 * k + 1];
        values[k] = (uint64_t)(((3 * (x * x % p) % p) * y + p - 5) % p);
    }
    return 0;
}

int main(void) {
    const long long degree[2] = {2, 1};
    SPARSEINTERP *job = sparseinterp_new(2, degree);
    int ok;
    if (!job) return 1;
    ok = sparseinterp_run(job, box, NULL) == SPARSEINTERP_OK && sparseinterp_terms(job) == 2 &&
         strcmp(sparseinterp_coefficient(job, 0), "3") == 0 && sparseinterp_exponents(job, 0)[0] == 2 &&
         sparseinterp_exponents(job, 0)[1] == 1 && strcmp(sparseinterp_coefficient(job, 1), "-5") == 0 &&
         sparseinterp_exponents(job, 1)[0] == 0 && strcmp(sparseinterp_error(job), "") == 0;
    sparseinterp_free(job);
    puts(ok ? "ok" : "failed");
    return ok ? 0 : 1;
}
