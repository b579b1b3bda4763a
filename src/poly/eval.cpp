// Evaluation of a dense polynomial at one point or at many points.
#include "arith/modmul_x4.h"

using namespace sparsemod;

namespace {

// A(x) mod p, d >= 0, x < p. Horner's rule is one chain of dependent
// products; here the coefficients are split by index mod 4, A(x) =
// H0(x^4) + x*H1(x^4) + x^2*H2(x^4) + x^3*H3(x^4), and the four Horner chains
// in y = x^4 run side by side, so four products are in flight at once. The
// result is the residue of A(x), the same word as plain Horner's rule gives.
// Running values stay below 2p (a residue of the record product plus a
// coefficient) and are reduced once at the end; the record product takes any
// word as its first factor.
inline UINT64 horner(const UINT64 *A, int d, UINT64 x, UINT64 p, const RECIP &R) {
    const unsigned s = (unsigned)R.shift;
    const UINT64 xs = x << s;
    auto reduce = [p](UINT64 v) { return v >= p ? v - p : v; };
    if (d < 8) {
        UINT64 r = A[d];
        for (int i = d - 1; i >= 0; i--) r = A[i] + (mulrec_shifted(r, xs, R) >> s);
        return reduce(r);
    }
    // Indices 0 .. 4M-1 go to the four chains; the top d+1-4M coefficients
    // (at most three) are summed first and lead chain 0 (x^(4M) = y^M).
    const int M = (d + 1) / 4;
    UINT64 h0 = 0;
    for (int i = d; i >= 4 * M; i--) h0 = A[i] + (mulrec_shifted(h0, xs, R) >> s);
    const UINT64 x2 = mulrec_shifted(x, xs, R) >> s;
    const UINT64 y = mulrec_shifted(x2, x2 << s, R) >> s;
    const UINT64 ys = y << s;
    UINT64 h1 = 0, h2 = 0, h3 = 0;
    for (int j = M - 1; j >= 0; j--) {
        const UINT64 *a = A + 4 * j;
        h0 = a[0] + (mulrec_shifted(h0, ys, R) >> s);
        h1 = a[1] + (mulrec_shifted(h1, ys, R) >> s);
        h2 = a[2] + (mulrec_shifted(h2, ys, R) >> s);
        h3 = a[3] + (mulrec_shifted(h3, ys, R) >> s);
    }
    UINT64 r = reduce(h2) + (mulrec_shifted(reduce(h3), xs, R) >> s);
    r = reduce(h1) + (mulrec_shifted(reduce(r), xs, R) >> s);
    r = reduce(h0) + (mulrec_shifted(reduce(r), xs, R) >> s);
    return reduce(r);
}

#ifdef SPARSEMOD_HAVE_X8

// Horner's rule at 4 K points at once on AVX2, K vectors of four points side
// by side (a chain of lane products is long; K of them in flight hide its
// latency), by the integer lane product L (Mont4, given the points as
// groups_x4 converts them: the lanes then hold r x mod p), and at S more
// points by the
// scalar record product beside them (the integer lanes leave the scalar
// multiplier idle). Running values in the lanes are residues (the product
// of two residues plus a coefficient, less p by sign); the scalar ones stay
// below 2p, as in horner.
template <int K, int S, class Lanes>
__attribute__((target("avx2,fma"))) inline void horner_x4(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y,
                                                          const RECIP &R, const Lanes &L) {
    __m256i x[K], r[K];
    UINT64 xs[S ? S : 1], h[S ? S : 1];
    const unsigned sh = (unsigned)R.shift;
    for (int k = 0; k < K; ++k) x[k] = _mm256_loadu_si256((const __m256i *)(X + 4 * k)), r[k] = lanes_of(A[d]);
    for (int k = 0; k < S; ++k) xs[k] = X[4 * K + k] << sh, h[k] = A[d];
    for (int i = d - 1; i >= 0; --i) {
        const __m256i a = lanes_of(A[i]);
        for (int k = 0; k < K; ++k) r[k] = drop_signed(_mm256_add_epi64(L.mul(r[k], x[k]), a), L.p);
        for (int k = 0; k < S; ++k) h[k] = A[i] + (mulrec_shifted(h[k], xs[k], R) >> sh);
    }
    for (int k = 0; k < K; ++k) _mm256_storeu_si256((__m256i *)(Y + 4 * k), r[k]);
    const UINT64 p = R.dlo >> R.shift;
    for (int k = 0; k < S; ++k) Y[4 * K + k] = h[k] >= p ? h[k] - p : h[k];
}

// The same in double precision (p < 2^50): running values in (-p, p), each
// step the signed product plus a coefficient, less p where at or above p;
// lifted to the residue once at the end.
template <int K>
__attribute__((target("avx2,fma"))) inline void horner_x4(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y,
                                                          const MulFma4 &L) {
    __m256d x[K], r[K];
    for (int k = 0; k < K; ++k)
        x[k] = L.to_double(_mm256_loadu_si256((const __m256i *)(X + 4 * k))), r[k] = _mm256_set1_pd((double)A[d]);
    for (int i = d - 1; i >= 0; --i) {
        const __m256d a = _mm256_set1_pd((double)A[i]);
        for (int k = 0; k < K; ++k) {
            const __m256d t = _mm256_add_pd(L.mul_signed(r[k], x[k]), a);
            r[k] = _mm256_sub_pd(t, _mm256_and_pd(_mm256_cmp_pd(t, L.p, _CMP_GE_OQ), L.p));
        }
    }
    for (int k = 0; k < K; ++k) _mm256_storeu_si256((__m256i *)(Y + 4 * k), L.to_word(L.lift(r[k])));
}

// GCC 12 reports the pass-through operand of its own AVX-512 shift
// intrinsics as maybe used uninitialized once they are inlined (as in
// modmul_x8.h).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Horner's rule at 8 K points at once on AVX-512, K vectors of eight points
// side by side, by the record product in each lane (mulrec_x8), at S more
// points by the scalar one; running values residues in the lanes (min(r, r -
// p) drops p), below 2p in the scalar chains.
template <int K, int S>
__attribute__((target("avx512f,avx512dq"))) inline void horner_x8(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y,
                                                                  const RECIP &R) {
    const __m128i s = _mm_cvtsi64_si128((long long)R.shift);
    const UINT64 p = R.dlo >> R.shift;
    const __m512i inv = _mm512_set1_epi64((long long)R.inv), dl = _mm512_set1_epi64((long long)R.dlo);
    const __m512i pv = _mm512_set1_epi64((long long)p);
    __m512i x[K], r[K];
    UINT64 xs[S ? S : 1], h[S ? S : 1];
    const unsigned sh = (unsigned)R.shift;
    for (int k = 0; k < K; ++k) x[k] = _mm512_loadu_si512(X + 8 * k), r[k] = _mm512_set1_epi64((long long)A[d]);
    for (int k = 0; k < S; ++k) xs[k] = X[8 * K + k] << sh, h[k] = A[d];
    for (int i = d - 1; i >= 0; --i) {
        const __m512i a = _mm512_set1_epi64((long long)A[i]);
        for (int k = 0; k < K; ++k) {
            const __m512i t = _mm512_add_epi64(mulrec_x8(r[k], x[k], s, inv, dl), a);
            r[k] = _mm512_min_epu64(t, _mm512_sub_epi64(t, pv));
        }
        for (int k = 0; k < S; ++k) h[k] = A[i] + (mulrec_shifted(h[k], xs[k], R) >> sh);
    }
    for (int k = 0; k < K; ++k) _mm512_storeu_si512(Y + 8 * k, r[k]);
    for (int k = 0; k < S; ++k) Y[8 * K + k] = h[k] >= p ? h[k] - p : h[k];
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Y[j] = A(X[j]) from j = i on, groups of points of one shape while a whole
// group is left; the first point not done. Each group reads its points
// before it writes its values (Y may be X).
template <int K, int S>
int groups_x8(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int i, int n, const RECIP &R) {
    for (; i + 8 * K + S <= n; i += 8 * K + S) horner_x8<K, S>(A, d, X + i, Y + i, R);
    return i;
}
// With Montgomery's product: the lanes' points taken as x 2^64 mod p
// (tw = 2^64 mod p), so that each product r (x 2^64) 2^-64 is r x mod p;
// the scalar chains' points as they are.
template <int K, int S>
int groups_x4(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int i, int n, const RECIP &R, const Mont4 &L) {
    const UINT64 tw = montgomery_factor(1, R);
    UINT64 x[4 * K + S];
    for (; i + 4 * K + S <= n; i += 4 * K + S) {
        for (int k = 0; k < 4 * K; ++k) x[k] = mulrec(X[i + k], tw, R);
        for (int k = 4 * K; k < 4 * K + S; ++k) x[k] = X[i + k];
        horner_x4<K, S>(A, d, x, Y + i, R, L);
    }
    return i;
}
template <int K>
int groups_fma4(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int i, int n, const MulFma4 &L) {
    for (; i + 4 * K <= n; i += 4 * K) horner_x4<K>(A, d, X + i, Y + i, L);
    return i;
}

// The lane kernels, d >= 1; the count of points done, the rest left to the
// scalar chains. The widest group shape first (AVX-512: four vectors and
// four scalar chains; AVX2: four vectors of Montgomery's product and twelve
// scalar chains, for odd p from 2^50 on, or eight vectors in double
// precision below 2^50, which keep the vector units busy alone), then
// narrower ones for the points left over, down to the narrowest that still
// beats one point at a time (measured in docs/performance.md).
inline int multieval_x8(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int n, const RECIP &R) {
    int i = groups_x8<4, 4>(A, d, X, Y, 0, n, R);
    i = groups_x8<3, 4>(A, d, X, Y, i, n, R);
    return groups_x8<2, 4>(A, d, X, Y, i, n, R);
}
inline int multieval_x4(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int n, const RECIP &R, const Mont4 &L) {
    int i = groups_x4<4, 12>(A, d, X, Y, 0, n, R, L);
    i = groups_x4<3, 8>(A, d, X, Y, i, n, R, L);
    return groups_x4<2, 8>(A, d, X, Y, i, n, R, L);
}
inline int multieval_x4(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int n, const RECIP &, const MulFma4 &L) {
    int i = groups_fma4<8>(A, d, X, Y, 0, n, L);
    i = groups_fma4<4>(A, d, X, Y, i, n, L);
    return groups_fma4<2>(A, d, X, Y, i, n, L);
}

#endif  // SPARSEMOD_HAVE_X8

}  // namespace

extern "C" {

// x < p; 0 for the zero polynomial.
UINT64 poleval64s(const UINT64 *A, int d, UINT64 x, UINT64 p) {
    RECIP R = recip1(p);
    if (d < 0) return 0;
    return horner(A, d, x, p, R);
}

// Y[i] = A(X[i]) for i = 0..n-1 in order; Y may be X (X[i] is read before Y[i] is written).
void polmultieval64s(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int n, UINT64 p) {
    if (n <= 0) return;
    RECIP R = recip1(p);
    int i = 0;
#ifdef SPARSEMOD_HAVE_X8
    // Eight points to a vector with AVX-512, four with AVX2 alone; the
    // points left over one at a time.
    static const int lanes = has_x8() ? 8 : has_x4_fma() ? 4 : 1;
    if (lanes == 8 && d >= 1)
        i = multieval_x8(A, d, X, Y, n, R);
    else if (lanes == 4 && d >= 1)
        i = p < (1ULL << 50) ? multieval_x4(A, d, X, Y, n, R, MulFma4(R))
            : (p & 1)        ? multieval_x4(A, d, X, Y, n, R, Mont4(R))
                             : 0;  // an even modulus: one point at a time
#endif
    for (; i < n; i++) Y[i] = d < 0 ? 0 : horner(A, d, X[i], p, R);
}

}  // extern "C"
