// The support of a POLY at a point: every term's coefficient and monomial
// value, grouped by the degree in a main variable (a stable counting sort)
// or kept in term order and counted by total degree.
#include "packed/packed.h"

using namespace sparsemod;

namespace {

// getsupport64s (Dilated false: A = c) and getdilatedsupport64s (Dilated
// true: A = c mod p times the monomial at beta). The counts of getterms64s
// become the start of each group in C itself (exclusive prefix sums), C[d]
// is then the next free place of group d, and once every term is placed
// C[d] is the end of group d, from which the counts come back by
// differences. The same placement as with a separate array of starts,
// without allocating one.
template <bool Dilated>
void sorted_support(DAG f, int t, const UINT64 *alpha, const UINT64 *beta, int n, int k, int dx, int *C, UINT64 *A,
                    UINT64 *M, UINT64 p) {
    getterms64s(f, t, C, dx, k, n);
    if (n > kMaxPackedVars) fatal("too many variables");
    if (k < 1 || k > n) fatal_printf("x=%d out of range\n", k);
    require_poly(f, "getdeg64s: input is not a POLY DAG");

    const PackedTerms P(f, t, n, k, p);
    const UINT64 s = P.R.shift;
    const PointPowers Pa(P, alpha, t);
    const PointPowers Pb(P, Dilated ? beta : nullptr, t);  // at beta for the dilated form only

    int start = 0;
    for (long long d = 0; d <= dx; ++d) {
        const int c = C[d];
        C[d] = start;
        start += c;
    }
    for (long long j = 0; j < t; ++j) {
        const UINT64 w = term_monomial(f, j), cw = term_coefficient(f, j);
        const long long c = immediate_coefficient(cw);
        const UINT64 d = P.main_degree(w);
        const UINT64 m = Pa.product(w, (UINT64)1 << s, P) >> s;
        const int pos = C[d]++;
        // The dilated coefficient starts the beta product at c mod p: the
        // same residue as c mod p times the monomial value, one product less.
        A[pos] = Dilated ? Pb.product(w, reduce_immediate(cw, p, P.R) << s, P) >> s : (UINT64)c;
        M[pos] = m;
    }
    for (int d = dx; d >= 1; --d) C[d] -= C[d - 1];
}

}  // namespace

extern "C" {

void getsupport64s(DAG f, int t, const UINT64 *alpha, int n, int k, int dx, int *C, UINT64 *A, UINT64 *M,
                   UINT64 p) {
    sorted_support<false>(f, t, alpha, nullptr, n, k, dx, C, A, M, p);
}

void getdilatedsupport64s(DAG f, int t, const UINT64 *alpha, const UINT64 *beta, int n, int k, int dx, int *C,
                          UINT64 *A, UINT64 *M, UINT64 p) {
    sorted_support<true>(f, t, alpha, beta, n, k, dx, C, A, M, p);
}

void getsupporthomo64s(DAG f, int t, const UINT64 *alpha, int n, int D, int *C, UINT64 *A, UINT64 *M, UINT64 p) {
    if (n > kMaxPackedVars) fatal("too many variables");
    require_poly(f, "getdeg64s: input is not a POLY DAG");
    const PackedTerms P(f, t, n, 0, p);
    const UINT64 s = P.R.shift;
    const PointPowers W(P, alpha, t);
    for (long long d = 0; d <= D; ++d) C[d] = 0;
    for (long long i = 0; i < t; ++i) {
        const UINT64 w = term_monomial(f, i);
        const long long c = immediate_coefficient(term_coefficient(f, i));
        printf("c=%lld  z=%llu\n", c, w);
        const UINT64 m = W.product(w, (UINT64)1 << s, P) >> s;
        const UINT64 e = P.L.total_degree(w);
        if (D < 0 || e > (UINT64)D) fatal("deg too small");
        A[i] = (UINT64)c;
        M[i] = m;
        C[e] += 1;
    }
}

}  // extern "C"
