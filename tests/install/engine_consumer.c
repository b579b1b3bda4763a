/* Links against an installed libsparseinterp and recovers x*y - 2. */
#include <stdio.h>
#include <sparseinterp.h>

static int box(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    long k;
    (void)ctx;
    /* Widening before the multiplication keeps the full product. Adding p first keeps the unsigned
       subtraction from wrapping: a product of 0 with p = 101 gives 99. */
    for (k = 0; k < count; ++k) values[k] = (uint64_t)((__extension__(unsigned __int128)points[2 * k] * points[2 * k + 1] + p - 2) % p);
    return 0;
}

int main(void) {
    const long long degree[2] = {1, 1};
    SPARSEINTERP *job = sparseinterp_new(2, degree);
    /* A failed allocation becomes a status, so the && below never queries a null job. */
    int status = job ? sparseinterp_run(job, box, NULL) : SPARSEINTERP_NO_MEMORY;
    int ok = status == SPARSEINTERP_OK && sparseinterp_terms(job) == 2;
    if (ok) printf("%s*x*y %s\n", sparseinterp_coefficient(job, 0), sparseinterp_coefficient(job, 1));
    else fprintf(stderr, "%s\n", job ? sparseinterp_error(job) : "out of memory");
    sparseinterp_free(job);
    return ok ? 0 : 1;
}
