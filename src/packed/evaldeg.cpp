// A POLY at a point in all variables but one: a dense polynomial in x_k.
#include "packed/packed_x4.h"
#include "packed/packed_x8.h"
#include "poly/dense.h"

using namespace sparsemod;

namespace {

#ifdef SPARSEMOD_HAVE_X8

// The terms of f from 0 on added into E[0..dE], dE >= 0, sixteen at a time,
// the values added in term order, so E gets the same words as term by term.
// Returns the first term not added: sixteen terms holding a coefficient
// that is not immediate or a degree beyond dE are left, with all that
// follows, to the term-by-term loop, which adds its terms up to the
// offending one and fails there as it would have.
SPARSEMOD_X8 long long add_terms_x8(DAG f, long long t, UINT64 *E, int dE, const PackedTerms &P, const PointPowers &W,
                                    UINT64 p) {
    TermsX8 T;
    terms_x8(P, p, &T);
    PointX8 X;
    point_x8(W, &X);
    const __m512i top = _mm512_set1_epi64(dE);
    alignas(64) UINT64 val[16], deg[16];
    long long j = 0;
    for (; j + 16 <= t; j += 16) {
        __m512i w[2], c[2], v[2];
        if (!load_terms_x8(f + 2 + 2 * j, w, c)) break;
        const __m512i d0 = main_degree_x8(w[0], T), d1 = main_degree_x8(w[1], T);
        if ((_mm512_cmpgt_epu64_mask(d0, top) | _mm512_cmpgt_epu64_mask(d1, top)) != 0) break;
        coefficient_times_monomials_x8(w, c, T, X, v);
        _mm512_store_si512(val, v[0]);
        _mm512_store_si512(val + 8, v[1]);
        _mm512_store_si512(deg, d0);
        _mm512_store_si512(deg + 8, d1);
        for (int i = 0; i < 16; ++i) E[deg[i]] = addmod(E[deg[i]], val[i], p);
    }
    return j;
}

#endif

// Terms j .. j + K - 1 of f added into E one by one, each after its
// coefficient and degree tests. Their values are computed first, as K
// independent chains of products: a product of any words is harmless and
// reads table entries within their bounds only, so computing a value before
// its term is tested changes nothing that can be seen. The product starts
// at the reduced coefficient, shifted.
template <int K>
void add_terms(DAG f, long long j, UINT64 *E, int dE, const PackedTerms &P, const PointPowers &W, UINT64 p) {
    const UINT64 s = P.R.shift;
    UINT64 w[K], cw[K], v[K];
    for (int i = 0; i < K; ++i) {
        w[i] = term_monomial(f, j + i);
        cw[i] = term_coefficient(f, j + i);
        v[i] = reduce_immediate(cw[i], p, P.R) << s;
    }
    W.products<K>(w, v, P);
    for (int i = 0; i < K; ++i) {
        immediate_coefficient(cw[i]);
        const UINT64 d = P.main_degree(w[i]);
        if (dE < 0 || d > (UINT64)dE) fatal_printf("dE too small: d=%d  dE=%d\n", (int)d, dE);
        E[d] = addmod(E[d], v[i] >> s, p);
    }
}

#ifdef SPARSEMOD_HAVE_X8

// As add_terms_x8, with AVX2 (processors without AVX-512): |c| times the
// first table by the lane product K, the other tables by L.
template <class First, class Lanes>
SPARSEMOD_X4 long long add_terms_x4(DAG f, long long t, UINT64 *E, int dE, const PackedTerms &P, const PointPowers &W,
                                    UINT64 p, const First &K, const Lanes &L) {
    const PointX4 X(P, W);
    const __m256i top = lanes_of((UINT64)dE);
    alignas(32) UINT64 val[kX4Terms], deg[kX4Terms];
    long long j = 0;
    for (; j + kX4Terms <= t; j += kX4Terms) {
        __m256i w[kX4Blocks], c[kX4Blocks], v[kX4Blocks], d[kX4Blocks];
        if (!load_terms_x4(f + 2 + 2 * j, w, c)) break;
        __m256i beyond = _mm256_setzero_si256();
        for (int b = 0; b < kX4Blocks; ++b) {
            d[b] = X.main_degree(w[b]);
            beyond = _mm256_or_si256(beyond, _mm256_cmpgt_epi64(d[b], top));
        }
        if (!_mm256_testz_si256(beyond, beyond)) break;
        X.coefficient_times_monomials(w, c, K, L, v);
        for (int b = 0; b < kX4Blocks; ++b) {
            _mm256_store_si256((__m256i *)(val + 4 * b), v[b]);
            _mm256_store_si256((__m256i *)(deg + 4 * b), d[b]);
        }
        for (int i = 0; i < kX4Terms; ++i) E[deg[i]] = addmod(E[deg[i]], val[i], p);
    }
    return j;
}

// The four-lane loop by the range of p. Below 2^50: |c| times the first
// table by Recip4, the other tables by the double-precision product. From
// 2^50 on (p odd), every product of a value's chain is Montgomery's (Mont4:
// fewer carries than the 2-by-1 step, and no range limit below 2^63), so
// each value added into E is the term's value times 2^(-64 g), g the
// length of the chain (one product per table, one with no table); E is
// multiplied by 2^(64 g) once after the loop, before the term-by-term loop
// adds anything. Then E holds exactly the terms' sums, the same words.
long long add_terms_lanes4(DAG f, long long t, UINT64 *E, int dE, const PackedTerms &P, const PointPowers &W,
                           UINT64 p) {
    if (p >= (1ULL << 50) && (p & 1)) {
        const Mont4 M(P.R);
        const long long j = add_terms_x4(f, t, E, dE, P, W, p, M, M);
        const UINT64 F = montgomery_factor(W.count() > 1 ? W.count() : 1, P.R);
        for (long long d = 0; d <= dE; ++d) E[d] = mulrec(E[d], F, P.R);
        return j;
    }
    const Recip4 K(P.R);
    return with_lanes4(lanes4_for(p), P.R, [&](const auto &L) { return add_terms_x4(f, t, E, dE, P, W, p, K, L); });
}

#endif

}  // namespace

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
    const PointPowers W(P, alpha, t);

    for (long long d = 0; d <= dE; ++d) E[d] = 0;
    long long j = 0;
#ifdef SPARSEMOD_HAVE_X8
    if (dE >= 0 && t >= 16 && has_x8())
        j = add_terms_x8(f, t, E, dE, P, W, p);
    else if (dE >= 0 && t >= kX4Terms && has_x4_fma())
        j = add_terms_lanes4(f, t, E, dE, P, W, p);
#endif
    for (; j + 4 <= t; j += 4) add_terms<4>(f, j, E, dE, P, W, p);
    for (; j < t; ++j) add_terms<1>(f, j, E, dE, P, W, p);
    return strip_degree(E, dE);
}

}  // extern "C"
