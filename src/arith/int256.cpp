// Four-word unsigned integers (low word first): sums and differences modulo
// 2^256 with one carry chain, and exact products of two-word numbers.
#include "wide.h"

using namespace sparsemod;

namespace {

// X = X + P mod 2^256 (or X - P with subtract), one carry chain over four words.
inline void add_into(UINT64 *X, const UINT64 P[4]) {
    UINT64 c;
    UINT64 x0 = add_carry(X[0], P[0], 0, c);
    UINT64 x1 = add_carry(X[1], P[1], c, c);
    UINT64 x2 = add_carry(X[2], P[2], c, c);
    UINT64 x3 = X[3] + P[3] + c;
    X[0] = x0, X[1] = x1, X[2] = x2, X[3] = x3;
}

inline void sub_from(UINT64 *X, const UINT64 P[4]) {
    UINT64 b;
    UINT64 x0 = sub_borrow(X[0], P[0], 0, b);
    UINT64 x1 = sub_borrow(X[1], P[1], b, b);
    UINT64 x2 = sub_borrow(X[2], P[2], b, b);
    UINT64 x3 = X[3] - P[3] - b;
    X[0] = x0, X[1] = x1, X[2] = x2, X[3] = x3;
}

}  // namespace

extern "C" {

// X, Y four-word; Y may be X (Y is read completely before X is written).
void add256(UINT64 *X, const UINT64 *Y) {
    UINT64 y[4] = {Y[0], Y[1], Y[2], Y[3]};
    add_into(X, y);
}

// X, Y four-word; Y may be X.
void sub256(UINT64 *X, const UINT64 *Y) {
    UINT64 y[4] = {Y[0], Y[1], Y[2], Y[3]};
    sub_from(X, y);
}

// X four-word, written; A, B two-word, not overlapping X: X = A*B exactly.
void mul256(UINT64 *X, const UINT64 *A, const UINT64 *B) { mul_2x2(A[0], A[1], B[0], B[1], X); }

// X four-word; A, B two-word, read before X is written (they may overlap X).
void fma256(UINT64 *X, const UINT64 *A, const UINT64 *B) {
    UINT64 P[4];
    mul_2x2(A[0], A[1], B[0], B[1], P);
    add_into(X, P);
}

// X four-word; A, B two-word, read before X is written (they may overlap X).
void fms256(UINT64 *X, const UINT64 *A, const UINT64 *B) {
    UINT64 P[4];
    mul_2x2(A[0], A[1], B[0], B[1], P);
    sub_from(X, P);
}

// X four-word, written; a, b two-word values: X = a*b exactly.
void mul256i(UINT64 *X, UINT128 a, UINT128 b) { mul_2x2(lo64(a), hi64(a), lo64(b), hi64(b), X); }

}  // extern "C"
