// Internal: the classical product and square, and the Karatsuba and Toom-4
// paths that polmul64s and polsqr64s take from a threshold on. All routes
// write the same words: each coefficient of a product is a unique residue.
//
// Memory: the fast paths work in the output array and one stack array of
// kScratchWords words; nothing is allocated. Equal lengths from kToom4 on
// (squares from kToom4Sqr) take a Toom-4 level when its scratch fits (about
// 7n/4 words beside the output, up to length 2072 for products and 2340 for
// squares): the values at 0 and infinity and two more stay in the output
// array, three in the scratch. Below, a Karatsuba takes about 2n words (the
// middle product and its own scratch), so equal lengths up to about 2600 run
// as one Karatsuba; longer ones split in halves whose middle product is
// subtracted block by block. An output that is also an input is first copied
// into the stack array; when that copy leaves too little room, the product
// stays classical (equal lengths beyond 4594, squares beyond 3973; unequal
// lengths when the copy and one Karatsuba of the shorter factor do not fit).
#ifndef SPARSEMOD_POLY_FASTMUL_H
#define SPARSEMOD_POLY_FASTMUL_H

#include "arith/modmul.h"
#include "tune.h"

namespace sparsemod {

// The stack scratch of one product, square or powering: 5120 words, 40 KiB
// (with the classical kernels' sums and the frames a call stays below 56 KiB
// of stack, measured; see the header preamble).
constexpr int kScratchWords = 5120;

// C[0..dA+dB] = A*B, classical, dA, dB >= 0; C may be A or B; every word written.
void mul_classical(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p, const RECIP &R);
// C[0..2d] = A^2, classical, d >= 0; C may be A; every word written.
void sqr_classical(const UINT64 *A, UINT64 *C, int d, UINT64 p, const RECIP &R);

// r[0..na+nb-2] = a*b (na, nb >= 1) and r[0..2n-2] = a^2 (n >= 1), r
// disjoint from a, b and t; t: avail words of scratch (avail may be 0).
// Karatsuba where the lengths call for it and t suffices, else classical;
// the same words either way. For callers that hold the stack scratch.
void product_into(const UINT64 *a, int na, const UINT64 *b, int nb, UINT64 *r, UINT64 *t, int avail, UINT64 p,
                  const RECIP &R);
void square_into(const UINT64 *a, int n, UINT64 *r, UINT64 *t, int avail, UINT64 p, const RECIP &R);
// Scratch words of one Karatsuba product of two factors of length n.
int product_scratch_words(int n);

// The same words as mul_classical, by Karatsuba, when the sizes call for it
// and the memory allows; returns false (nothing written) otherwise.
bool mul_fast(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p, const RECIP &R);
// The same words as sqr_classical, by Karatsuba, or false (nothing written).
bool sqr_fast(const UINT64 *A, UINT64 *C, int d, UINT64 p, const RECIP &R);

}  // namespace sparsemod

#endif
