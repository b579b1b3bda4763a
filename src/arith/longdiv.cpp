// Long division of a four-word number by a two-word number (see longdiv.h).
#include "longdiv.h"

#include <signal.h>
#include <stdlib.h>

namespace sparsemod {

void zero_divisor_fault() {
#if defined(__x86_64__)
    UINT64 q = 0, r = 0;
    __asm__ volatile("divq %2" : "+a"(q), "+d"(r) : "r"((UINT64)0));
#else
    raise(SIGFPE);
#endif
    abort();  // not reached
}

void _div42(const UINT64 *U, const UINT64 *D, UINT64 *Q, UINT64 *R) {
    UINT64 q1, q0;
    const u128 r = divrem_4by2_long(U[0], U[1], U[2], U[3], D[0], D[1], q1, q0);
    Q[0] = q0;
    Q[1] = q1;
    store128(R, r);
}

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

// D != 0: X[0..1] = floor(X / D) (low two words), X[2..3] = X mod D.
void div256(UINT64 *X, const UINT64 *D) { _div42(X, D, X, X + 2); }

// d != 0: Q = floor(X / d) (low two words), R = X mod d; X is not changed.
void div256i(const UINT64 *X, UINT128 d, UINT64 *Q, UINT64 *R) {
    const UINT64 D[2] = {lo64(d), hi64(d)};
    _div42(X, D, Q, R);
}

}  // extern "C"
