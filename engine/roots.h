// roots.h -- the roots of a feedback polynomial, split first by the 2-power
// part of the order of the field's omega so that the root finder meets small
// pieces.
#ifndef SPARSE_INTERP_ROOTS_H
#define SPARSE_INTERP_ROOTS_H

#include <atomic>
#include <vector>

#include "field.h"

namespace sparse_interp {

// The distinct roots in the field of L (monic, degree t >= 0, L[t] = 1), in
// no particular order. When L is a product of distinct linear factors, t
// roots come back; otherwise fewer. The roots themselves come from
// polroots64s, called on one thread at a time (it uses the shared
// generator); the splitting before it runs on up to `threads` threads.
// Each root found is counted in *found, when given.
std::vector<UINT64> feedback_roots(const std::vector<UINT64> &L, int t, const Field &F, int threads,
                                   std::atomic<long> *found = nullptr);

// Graeffe's root squaring, `steps` times: the monic polynomial of degree t
// whose roots are the 2^steps-th powers of those of L (monic, degree t),
// with multiplicity. One product of two polynomials of degree t per step.
std::vector<UINT64> graeffe(const std::vector<UINT64> &L, int t, int steps, UINT64 p);

// Pieces at or below this degree go to polroots64s without further splitting.
constexpr int kSplitBelow = 256;

}  // namespace sparse_interp

#endif
