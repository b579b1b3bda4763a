// The support of a POLY at a point: every term's coefficient and monomial
// value, grouped by the degree in a main variable (a stable counting sort)
// or kept in term order and counted by total degree.
#include "packed/packed_x4.h"
#include "packed/packed_x8.h"

using namespace sparsemod;

namespace {

#ifdef SPARSEMOD_HAVE_X8

// The terms of f from 0 on placed as sorted_support places them, sixteen at
// a time: M and the dilated A computed in vector lanes, the places taken in
// term order. Returns the first term not placed: sixteen terms holding a
// coefficient that is not immediate are left, with all that follows, to the
// term-by-term loop.
template <bool Dilated>
SPARSEMOD_X8 long long place_terms_x8(DAG f, long long t, int *C, UINT64 *A, UINT64 *M, const PackedTerms &P,
                                      const PointPowers &Pa, const PointPowers &Pb, UINT64 p) {
    TermsX8 T;
    terms_x8(P, p, &T);
    PointX8 Xa, Xb;
    point_x8(Pa, &Xa);
    if (Dilated) point_x8(Pb, &Xb);
    alignas(64) UINT64 a[16], m[16], deg[16];
    long long j = 0;
    for (; j + 16 <= t; j += 16) {
        __m512i w[2], c[2], va[2], vm[2] = {_mm512_set1_epi64(1), _mm512_set1_epi64(1)};
        if (!load_terms_x8(f + 2 + 2 * j, w, c)) break;
        times_monomials_x8(w, T, Xa, vm);
        if (Dilated) {
            coefficient_times_monomials_x8(w, c, T, Xb, va);
        } else {
            va[0] = immediate_values_x8(c[0]);
            va[1] = immediate_values_x8(c[1]);
        }
        for (int b = 0; b < 2; ++b) {
            _mm512_store_si512(a + 8 * b, va[b]);
            _mm512_store_si512(m + 8 * b, vm[b]);
            _mm512_store_si512(deg + 8 * b, main_degree_x8(w[b], T));
        }
        for (int i = 0; i < 16; ++i) {
            const int pos = C[deg[i]]++;
            A[pos] = a[i];
            M[pos] = m[i];
        }
    }
    return j;
}

// As place_terms_x8, with AVX2 and the lane product L (processors without
// AVX-512).
template <bool Dilated, class Lanes>
SPARSEMOD_X4 long long place_terms_x4(DAG f, long long t, int *C, UINT64 *A, UINT64 *M, const PackedTerms &P,
                                      const PointPowers &Pa, const PointPowers &Pb, const Lanes &L) {
    const PointX4 Xa(P, Pa);
    const PointX4 Xb(P, Pb);  // no groups for the plain support
    const Recip4 K(P.R);
    alignas(32) UINT64 a[kX4Terms], m[kX4Terms], deg[kX4Terms];
    long long j = 0;
    for (; j + kX4Terms <= t; j += kX4Terms) {
        __m256i w[kX4Blocks], c[kX4Blocks], va[kX4Blocks], vm[kX4Blocks];
        if (!load_terms_x4(f + 2 + 2 * j, w, c)) break;
        Xa.monomials(w, L, vm);
        if (Dilated)
            Xb.coefficient_times_monomials(w, c, K, L, va);
        else
            for (int b = 0; b < kX4Blocks; ++b) va[b] = immediate_values_x4(c[b]);
        for (int b = 0; b < kX4Blocks; ++b) {
            _mm256_store_si256((__m256i *)(a + 4 * b), va[b]);
            _mm256_store_si256((__m256i *)(m + 4 * b), vm[b]);
            _mm256_store_si256((__m256i *)(deg + 4 * b), Xa.main_degree(w[b]));
        }
        for (int i = 0; i < kX4Terms; ++i) {
            const int pos = C[deg[i]]++;
            A[pos] = a[i];
            M[pos] = m[i];
        }
    }
    return j;
}

#endif

// Terms j .. j + K - 1 of f placed one by one, each after its coefficient
// test. Their M and A are computed first, as independent chains of
// products: a product of any words is harmless and reads table entries
// within their bounds only, so computing before the test changes nothing
// that can be seen. The dilated coefficient starts the beta product at
// c mod p: the same residue as c mod p times the monomial value, one product
// less.
template <int K, bool Dilated>
void place_terms(DAG f, long long j, int *C, UINT64 *A, UINT64 *M, const PackedTerms &P, const PointPowers &Pa,
                 const PointPowers &Pb, UINT64 p) {
    const UINT64 s = P.R.shift;
    UINT64 w[K], cw[K], m[K], a[K];
    for (int i = 0; i < K; ++i) {
        w[i] = term_monomial(f, j + i);
        cw[i] = term_coefficient(f, j + i);
        m[i] = (UINT64)1 << s;
        a[i] = reduce_immediate(cw[i], p, P.R) << s;
    }
    Pa.products<K>(w, m, P);
    if (Dilated) Pb.products<K>(w, a, P);
    for (int i = 0; i < K; ++i) {
        const long long c = immediate_coefficient(cw[i]);
        const int pos = C[P.main_degree(w[i])]++;
        A[pos] = Dilated ? a[i] >> s : (UINT64)c;
        M[pos] = m[i] >> s;
    }
}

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
    const PointPowers Pa(P, alpha, t);
    const PointPowers Pb(P, Dilated ? beta : nullptr, t);  // at beta for the dilated form only

    int start = 0;
    for (long long d = 0; d <= dx; ++d) {
        const int c = C[d];
        C[d] = start;
        start += c;
    }
    long long j = 0;
#ifdef SPARSEMOD_HAVE_X8
    if (t >= 16 && has_x8())
        j = place_terms_x8<Dilated>(f, t, C, A, M, P, Pa, Pb, p);
    else if (t >= kX4Terms && has_x4_fma())
        j = with_lanes4(lanes4_for(p), P.R,
                        [&](const auto &L) { return place_terms_x4<Dilated>(f, t, C, A, M, P, Pa, Pb, L); });
#endif
    for (; j + 4 <= t; j += 4) place_terms<4, Dilated>(f, j, C, A, M, P, Pa, Pb, p);
    for (; j < t; ++j) place_terms<1, Dilated>(f, j, C, A, M, P, Pa, Pb, p);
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
        UINT64 m = (UINT64)1 << s;
        W.products<1>(&w, &m, P);
        m >>= s;
        const UINT64 e = P.L.total_degree(w);
        if (D < 0 || e > (UINT64)D) fatal("deg too small");
        A[i] = (UINT64)c;
        M[i] = m;
        C[e] += 1;
    }
}

}  // extern "C"
