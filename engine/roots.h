// roots.h -- the roots of a feedback polynomial and their logarithms: by
// tangent Graeffe transforms, which give the low bits of the logarithms too;
// for a few roots, or an order of omega that is no power of two, split first
// by the 2-power part of that order so that the root finder meets small
// pieces.
#ifndef SPARSE_INTERP_ROOTS_H
#define SPARSE_INTERP_ROOTS_H

#include <atomic>
#include <vector>

#include "field.h"

namespace sparse_interp {

// Pieces at or below this degree go to polroots64s without further splitting.
constexpr int kSplitBelow = 256;

// Degrees from which find_roots takes tangent Graeffe transforms. Measured
// by bench/bench_roots.cpp (roots and logarithms, subgroup of order 2^40,
// one thread): 0.036 against 0.032 ms at t = 4, 0.054 against 0.069 ms at
// 8, 0.15 against 0.43 ms at 32, 1.4 against 9.5 ms at 256.
constexpr int kTangentFrom = 8;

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
// with multiplicity. Two squares of half the degree per step.
std::vector<UINT64> graeffe(const std::vector<UINT64> &L, int t, int steps, UINT64 p, int threads = 1);

// The roots the roots step found, and of each the low bits of its logarithm
// to base omega known already: log(roots[j]) = low[j] mod 2^bits[j].
struct FoundRoots {
    std::vector<UINT64> roots, low;
    std::vector<unsigned char> bits;
};

// The distinct roots of L (monic, degree t >= 0) in the field: t of them
// when L is a product of distinct x - omega^E, else fewer, and never a word
// that is no root of L. Where the order of omega is a power of two and t >=
// tangent_from, by tangent Graeffe transforms, which find only roots that
// are powers of omega and know the low bits of their logarithms; otherwise
// by feedback_roots (no bits known, any root of the field). Each root found
// is counted in *found, when given.
FoundRoots find_roots(const std::vector<UINT64> &L, int t, const Field &F, int threads,
                      std::atomic<long> *found = nullptr, int tangent_from = kTangentFrom);

// The logarithms to base omega of r's roots (~0 for a root that is no
// power of omega), on up to `threads` threads; each counted in *done, when
// given.
std::vector<UINT64> root_logs(const FoundRoots &r, const Field &F, int threads, std::atomic<long> *done = nullptr);

}  // namespace sparse_interp

#endif
