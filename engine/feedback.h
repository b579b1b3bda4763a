// feedback.h -- the feedback polynomial of a long sequence modulo an engine
// prime by the half-gcd: the fast extended Euclidean algorithm on x^n and
// the reversed sequence, its products through PolyRing. The same polynomial
// as the library's BerlekampMassey64s, which serves below the crossover.
#ifndef SPARSE_INTERP_FEEDBACK_H
#define SPARSE_INTERP_FEEDBACK_H

#include <cstddef>
#include <functional>

#include "fastpoly.h"

namespace sparse_interp {

// Lengths n (trailing zeros and then an odd last value dropped) from which
// the half-gcd form is taken; BerlekampMassey64s below. Measured by
// bench_feedback (one thread, random values, primes c*2^26 + 1, transform
// products, AVX-512 steps in the library's form): even at about 6200 for
// p < 2^62 and 6400 for p < 2^63; at 4096 the half-gcd takes 1.3 times as
// long, at 16384 half as long, at 131072 a tenth.
constexpr size_t kFeedbackCrossover = 6400;

// As BerlekampMassey64s(a, N, L, W, p) for p = R.p(): a[0..N-1] residues,
// L of N/2 + 1 words; returns the degree of the monic feedback polynomial
// in L, or -1 (L untouched) when the values used are all zero but the input
// is not. Also for N beyond the int range of the library's form. report,
// when given, is called now and then during the half-gcd with the number
// of values settled so far (twice the degree reached, up to 2 deg L); it may
// throw to stop the work.
int feedback_polynomial(const PolyRing &R, const UINT64 *a, size_t N, UINT64 *L,
                        const std::function<void(size_t)> &report = nullptr);
// The same by the half-gcd at every length (for tests and measurements).
int feedback_half_gcd(const PolyRing &R, const UINT64 *a, size_t N, UINT64 *L,
                      const std::function<void(size_t)> &report = nullptr);

// Estimated word operations of feedback_polynomial on n values: n^2 below
// the crossover, c n log2(n)^2 from there on (the half-gcd's log n levels
// of products by transforms), c such that both agree at the crossover.
double feedback_work(double n);

}  // namespace sparse_interp

#endif
