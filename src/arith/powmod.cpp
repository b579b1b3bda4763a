// Modular powers: by hardware products, and by the RECIP record.
#include "modmul.h"

using namespace sparsemod;

extern "C" {

UINT64 powmod64s(long long a, long long n, UINT64 p) {
    if (n == 0) return 1;
    UINT64 x = a < 0 ? (UINT64)a + p : (UINT64)a;
    if (n == 1) return x;
    if (n < 0) return 1;
    UINT64 r = 1;
    for (UINT64 e = (UINT64)n; e != 0; e >>= 1) {
        if (e & 1) r = mulmod_div(r, x, p);
        x = mulmod_div(x, x, p);
    }
    return r;
}

UINT64 powmodP64s(UINT64 a, long long n, UINT64 p, RECIP R) {
    (void)p;
    if (n == 0) return 1;
    if (n == 1) return a;
    if (n < 0) return (n & 1) ? a : 1;  // never powered: callers pass n >= 0
    // Left-to-right over the bits below the top one gives the same residue
    // as the right-to-left ladder with the same number of squarings and one
    // product per set bit, and keeps a single dependency chain.
    const UINT64 s = R.shift;
    const UINT64 as = a << s;
    UINT64 e = (UINT64)n;
    int top = 63 - __builtin_clzll(e);
    UINT64 r = a;
    for (int i = top - 1; i >= 0; --i) {
        r = mulrec_shifted(r, r << s, R) >> s;
        if ((e >> i) & 1) r = mulrec_shifted(r, as, R) >> s;
    }
    return r;
}

}  // extern "C"
