// Extended Euclidean algorithm for dense polynomials modulo a prime: the
// monic gcd G and cofactors S, T with S*A + T*B = G.
//
// The remainder sequence runs in A and B. The four cofactors s0, s1 (of A)
// and t0, t1 (of B) keep U = s0*A + t0*B and V = s1*A + t1*B; they live in S,
// W[0..m-1], T and W[m..2m-1] and change arrays together with U and V at every
// step, so nothing is copied until the end.
#include "poly/linstep.h"

using namespace sparsemod;

namespace {

// One cofactor pair: x0 belongs to the dividend, x1 to the divisor.
struct CofactorPair {
    UINT64 *x0, *x1;
    int d0, d1;
    void exchange() {
        UINT64 *t = x0;
        x0 = x1, x1 = t;
        int e = d0;
        d0 = d1, d1 = e;
    }
};

}  // namespace

extern "C" {

// dA, dB >= 0 (else fatal "inputs must be non-zero"), p prime, m = max(dA,dB)+1:
// G (m words), S and T (m words each, or null), W (2m words). On return
// G = S*A + T*B for the A and B passed in, G monic of degree *dG; *dS and *dT
// are written only for the cofactors requested. A and B are clobbered.
void polgcdext64s(UINT64 *A, UINT64 *B, int dA, int dB, UINT64 *G, UINT64 *S, UINT64 *T,
                  int *dG, int *dS, int *dT, UINT64 *W, UINT64 p) {
    if (dA < 0 || dB < 0) fatal("inputs must be non-zero");
    const int m = max32s(dA + 1, dB + 1);
    const RECIP P = recip1(p);
    const bool wantS = S != nullptr, wantT = T != nullptr;
    CofactorPair s = {S, W, -1, -1}, t = {T, W + m, -1, -1};
    if (wantS) {
        S[0] = 1;  // s0 = 1, s1 = 0
        s.d0 = 0;
    }
    if (wantT) {
        W[m] = 1;  // t0 = 0, t1 = 1
        t.d1 = 0;
    }
    UINT64 *U = A, *V = B;
    int du = dA, dv = dB;
    UINT64 w_next = 0;  // the inverse of V[dv] when have_w
    bool have_w = false;
    for (;;) {
        int r;
        if (dv != 0 && du - dv == 1) {
            UINT64 w = have_w ? w_next : modinv64s((long long)V[dv], (long long)p);
            UINT64 a, b;
            linear_quotient(U, du, V, dv, w, p, P, &a, &b);
            r = sub_linear_times(U, V, a, b, du, dv, p, P, &w_next);
            if (r < 0) w_next = w;  // V stays: its inverse is w
            have_w = r < 0 || r == dv - 1;
            if (wantS) s.d0 = sub_linear_times(s.x0, s.x1, a, b, s.d0, s.d1, p, P);
            if (wantT) t.d0 = sub_linear_times(t.x0, t.x1, a, b, t.d0, t.d1, p, P);
        } else {
            // A zero remainder leaves V, and what is known of its inverse.
            r = poldiv64s(U, V, du, dv, p);
            have_w = have_w && r < 0;
            if (du >= dv) {
                // The quotient stands at U + dv; its products go through G.
                const UINT64 *q = U + dv;
                const int dq = du - dv;
                if (wantS) {
                    int dg = polmul64s(q, s.x1, G, dq, s.d1, p);
                    s.d0 = polsub64s(s.x0, G, s.x0, s.d0, dg, p);
                }
                if (wantT) {
                    int dg = polmul64s(q, t.x1, G, dq, t.d1, p);
                    t.d0 = polsub64s(t.x0, G, t.x0, t.d0, dg, p);
                }
            }
        }
        if (r < 0) break;
        s.exchange();
        t.exchange();
        UINT64 *x = U;
        U = V, du = dv;
        V = x, dv = r;
    }
    // V = s1*A + t1*B is the gcd up to a unit.
    polcopy64s(V, dv, G);
    if (wantS && s.x1 != S) polcopy64s(s.x1, s.d1, S);
    if (wantT && t.x1 != T) polcopy64s(t.x1, t.d1, T);
    const UINT64 c = G[dv];
    if (c != 1) {
        const UINT64 w = have_w ? w_next : modinv64s((long long)c, (long long)p);
        scale_by(w, G, dv, P);
        if (wantS) scale_by(w, S, s.d1, P);
        if (wantT) scale_by(w, T, t.d1, P);
    }
    *dG = dv;
    if (wantS) *dS = s.d1;
    if (wantT) *dT = t.d1;
}

}  // extern "C"
