// A POLY at a point in all variables but one: a dense polynomial in x_k.
#include "packed/packed.h"

using namespace sparsemod;

extern "C" {

// A term whose degree in x_k exceeds dE (any term when dE < 0) has no place
// in E: it ends the process with "dE too small: d=%d  dE=%d\n", in the same
// per-term order as the coefficient test (a term's coefficient is tested
// first), so nothing is written outside E[0..dE].
int evaldeg64s(DAG f, int t, UINT64 *E, int dE, const UINT64 *alpha, int n, int k, UINT64 p) {
    require_poly(f, "evaldeg64s: input must be a POLY DAG");
    const long long entries = (long long)node_length(word_node(f[1])) - 1;
    if (entries != n) fatal_printf("evaldeg64s: input has %d variables not %d\n", (int)entries, n);
    if (n > kMaxPackedVars) fatal("too many variables");
    if (k < 1 || k > n) fatal("x out of range");

    const PackedTerms P(f, t, n, k, p);
    const UINT64 s = P.R.shift;
    const PointPowers W(P, alpha);

    for (long long d = 0; d <= dE; ++d) E[d] = 0;
    for (long long j = 0; j < t; ++j) {
        const UINT64 w = term_monomial(f, j), cw = term_coefficient(f, j);
        immediate_coefficient(cw);
        const UINT64 d = P.main_degree(w);
        if (dE < 0 || d > (UINT64)dE) fatal_printf("dE too small: d=%d  dE=%d\n", (int)d, dE);
        // The product starts at the reduced coefficient, shifted.
        const UINT64 v = W.product(w, reduce_immediate(cw, p, P.R) << s, P) >> s;
        E[d] = addmod(E[d], v, p);
    }
    if (dE < 0) return dE;
    int deg = dE;
    while (deg >= 0 && E[deg] == 0) --deg;
    return deg;
}

}  // extern "C"
