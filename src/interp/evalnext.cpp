// One step of a monomial evaluation sequence: every running value times its
// ratio, V[j] = V[j] Z[j] mod p. The products are independent, so the loop
// is bound by the multiplier's throughput, not by any latency.
#include "arith/modmul.h"

using namespace sparsemod;

namespace {

// V[j] = V[j] Z[j] mod p for j < t, four independent record products per
// round (the ratio shifted, the product shifted back).
void next_scalar(UINT64 *V, const UINT64 *Z, long long t, const RECIP &R) {
    const UINT64 s = R.shift;
    long long j = 0;
    for (; j + 4 <= t; j += 4) {
        const UINT64 r0 = mulrec_shifted(V[j], Z[j] << s, R);
        const UINT64 r1 = mulrec_shifted(V[j + 1], Z[j + 1] << s, R);
        const UINT64 r2 = mulrec_shifted(V[j + 2], Z[j + 2] << s, R);
        const UINT64 r3 = mulrec_shifted(V[j + 3], Z[j + 3] << s, R);
        V[j] = r0 >> s;
        V[j + 1] = r1 >> s;
        V[j + 2] = r2 >> s;
        V[j + 3] = r3 >> s;
    }
    for (; j < t; ++j) V[j] = mulrec_shifted(V[j], Z[j] << s, R) >> s;
}

}  // namespace

extern "C" {

void evalnext64s(UINT64 *V, const UINT64 *Z, int t, UINT64 p) {
    if (t <= 0) return;
    const RECIP R = recip1(p);
    next_scalar(V, Z, t, R);
}

}  // extern "C"
