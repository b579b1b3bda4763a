// Degree bounds and term counts of a POLY: one pass over its monomial words.
#include "packed/powers.h"

using namespace sparsemod;

namespace {

// The field a term is counted by in getterms64s: the exponent of variable k
// for 1 <= k <= n, the total-degree field (through the field mask) for
// k = 0, and 0 for any other k (there is no such field; counting it as 0
// keeps the shifts valid and lets the supports reach their range test).
struct CountField {
    unsigned shift;
    UINT64 mask;

    CountField(const MonomialLayout &L, int k) {
        if (k >= 1 && k <= L.n) {
            shift = L.field_shift(L.n - k);
            mask = L.mask;
        } else if (k == 0) {
            // n b is 64 only for n <= 0 (b = 64): the total degree is then
            // the whole word.
            shift = L.n > 0 ? L.field_shift(L.n) : 0;
            mask = L.mask;
        } else {
            shift = 0;
            mask = 0;
        }
    }
    UINT64 of(UINT64 w) const { return (w >> shift) & mask; }
};

}  // namespace

extern "C" {

void getdegs64s(DAG f, int t, int *B, int n) {
    require_poly(f, "getdeg64s: input is not a POLY DAG");
    if (n <= 0) return;
    const MonomialLayout L(n);
    for (int i = 0; i < n; ++i) B[i] = 0;
    // Exponents are at most 32 bits wide; the running maxima are kept in
    // words per field (field i is variable position n - 1 - i).
    UINT64 top[64] = {0};
    const int fields = n < 64 ? n : 64;  // b = 0 from 64 variables on: all fields 0
    for (long long j = 0; j < t; ++j) {
        const UINT64 w = term_monomial(f, j);
        for (int i = 0; i < fields; ++i) {
            const UINT64 e = L.field_at(w, L.field_shift(i));
            top[i] = e > top[i] ? e : top[i];
        }
    }
    for (int i = 0; i < fields; ++i) B[n - 1 - i] = (int)top[i];
}

void getterms64s(DAG f, int t, int *C, int dx, int k, int n) {
    const MonomialLayout L(n);
    const CountField F(L, k);
    for (long long d = 0; d <= dx; ++d) C[d] = 0;
    for (long long j = 0; j < t; ++j) {
        const UINT64 e = F.of(term_monomial(f, j));
        if (dx < 0 || e > (UINT64)dx) fatal_printf("dx too small: d=%d  dx=%d\n", (int)e, dx);
        C[e] += 1;
    }
}

void gettermshomo64s(DAG f, int t, int *C, int D, int n) {
    const MonomialLayout L(n);
    for (long long d = 0; d <= D; ++d) C[d] = 0;
    for (long long j = 0; j < t; ++j) {
        const UINT64 e = L.total_degree(term_monomial(f, j));
        if (D < 0 || e > (UINT64)D) fatal("D too small");
        C[e] += 1;
    }
}

}  // extern "C"
