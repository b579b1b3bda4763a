// Two-word unsigned integers (low word first): sums, differences and word
// products modulo 2^128, straight-line code on the carry flag.
#include "wide.h"

using namespace sparsemod;

extern "C" {

// X, Y two-word; Y may be X (both are read before X is written).
void add128(UINT64 *X, const UINT64 *Y) { store128(X, load128(X) + load128(Y)); }

// X, Y two-word; Y may be X.
void sub128(UINT64 *X, const UINT64 *Y) { store128(X, load128(X) - load128(Y)); }

// X two-word, written: the exact product a*b.
void mul128(UINT64 *X, UINT64 a, UINT64 b) { store128(X, (u128)a * b); }

// X two-word: X + a*b mod 2^128.
void fma128(UINT64 *X, UINT64 a, UINT64 b) { store128(X, load128(X) + (u128)a * b); }

// X two-word: X - a*b mod 2^128.
void fms128(UINT64 *X, UINT64 a, UINT64 b) { store128(X, load128(X) - (u128)a * b); }

}  // extern "C"
