// The one-word RECIP record, the division-free product and quotient by it,
// and the plain hardware-division forms.
#include "modmul.h"

using namespace sparsemod;

extern "C" {

RECIP recip1(UINT64 p) {
    // p = 0 leaves d = 0, and the division below faults, as documented.
    UINT64 s = p ? (UINT64)__builtin_clzll(p) : 0;
    UINT64 d = p << s;
    UINT64 rem;
    UINT64 inv = divrem_hw(~d, ~(UINT64)0, d, &rem);
    RECIP R = {s, inv, d, d};
    return R;
}

UINT64 mulrec64(UINT64 a, UINT64 b, RECIP R) {
    SPARSEMOD_ASSERT(b < record_modulus(R));
    return mulrec(a, b, R);
}

void rec128(UINT64 *X, RECIP R) {
    SPARSEMOD_ASSERT(X[1] < record_modulus(R));
    UINT64 s = R.shift, u1, u0;
    if (s > 0) {
        u1 = (X[1] << s) | (X[0] >> (64 - s));
        u0 = X[0] << s;
    } else {
        u1 = X[1];
        u0 = X[0];
    }
    UINT64 r;
    UINT64 q = divrem_2by1(u1, u0, R.dlo, R.inv, &r);
    X[0] = q;
    X[1] = r >> s;
}

UINT64 mulmod64(UINT64 a, UINT64 b, UINT64 p) { return mulmod_div(a, b, p); }

void div128(UINT64 *X, UINT64 d) {
    UINT64 r;
    UINT64 q = divrem_hw(X[1], X[0], d, &r);
    X[0] = q;
    X[1] = r;
}

}  // extern "C"
