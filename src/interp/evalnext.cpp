// One step of a monomial evaluation sequence: every running value times its
// ratio, V[j] = V[j] Z[j] mod p. The products are independent, so the loop
// is bound by the multipliers' throughput, not by any latency; processors
// with AVX-512 (F and DQ) run it eight lanes at a time, those with AVX2 only
// four lanes beside the scalar product, with the same words.
#include "interp/evalnext.h"

using namespace sparsemod;

extern "C" {

void evalnext64s(UINT64 *V, const UINT64 *Z, int t, UINT64 p) {
    if (t <= 0) return;
    evalnext_run(evalnext_route(p, t), V, Z, t, recip1(p));
}

}  // extern "C"
