// Roots in the prime field of a dense polynomial: equal-degree splitting by
// random shifts x + c, and the root finder that isolates the distinct
// non-zero linear factors and splits them with the generator reseeded.
#include "arith/primality.h"
#include "poly/dense.h"
#include "tune.h"

using namespace sparsemod;

namespace {

// A shift c fails to split F when (x + c)^((p-1)/2) mod F is a constant, or
// when its gcd with F after adding 1 is trivial. On a product of d >= 2
// distinct non-zero linear factors modulo an odd prime a draw succeeds with
// probability at least about 1/2, so this many consecutive failures at one
// level mean the input is not such a product: no valid input reaches it in
// practice (2^-128), and none of its draws change.
constexpr int kMaxFailedShifts = 128;

// F monic of degree d >= 1, W: 3d - 1 words (untouched for d = 1). With
// first >= -1, the first shift is already drawn and its power (x + c)^((p-1)/2)
// mod F, of degree first, is in W.
void split(UINT64 *F, int d, UINT64 *roots, UINT64 *W, UINT64 p, int first = -2) {
    while (d > 1) {
        int g = 0;
        for (int failed = 0;; ++failed) {
            if (failed == kMaxFailedShifts)
                fatal("polsplit64s: polynomial is not a product of distinct non-zero linear factors");
            int e = first;
            if (first >= -1) {
                first = -2;
            } else {
                UINT64 L[2] = {rand64s((long long)p), 1};
                e = polpowmod64s(L, (long long)((p - 1) / 2), F, 1, d, W, W + d, p);
            }
            // e = -1 (the power is zero) is impossible for valid input and
            // counts as a failed shift like a constant power.
            if (e <= 0) continue;
            W[0] = addmod(W[0], 1, p);
            polcopy64s(F, d, W + d);
            g = polgcd64s(W, W + d, e, d, p);
            if (g > 0) break;
        }
        // F = G*H with G = gcd in W[0..g]: H into F[g..d], then G's low words
        // below it; H's roots come first, then G's.
        poldiv64s(F, W, d, g, p);
        polcopy64s(W, g - 1, F);
        split(F + g, d - g, roots, W, p);
        F[g] = 1;
        roots += d - g;
        d = g;
    }
    roots[0] = negmod(F[0], p);
}

constexpr UINT64 kRootsMult = 0x5851f42d4c957f2bULL;

// F monic of degree d, x^(p-1) mod F of degree e in W (clobbered): the degree
// of gcd(F, x^(p-1) - 1), the product of x - r over the distinct non-zero
// roots r, left in F (F itself when the power is 1).
int nonzero_root_part(UINT64 *F, int d, UINT64 *W, int e, UINT64 p) {
    if (e == 0 && W[0] == 1) return d;
    W[0] = submod(W[0], 1, p);
    return polgcd64s(F, W, d, e, p);
}

// From this degree on the root finder for an odd prime p saves one powering:
// the first splitting power h = (x + c)^((p-1)/2) mod F is taken before the
// gcd with x^(p-1) - 1, and x^(p-1) mod F follows from it, since (x + c)^p =
// x^p + c gives x^p = (x + c)*h^2 - c (mod F), and x^(p-1) = x^p / x (x is
// invertible modulo F, F(0) != 0). The powers are the unique residues the
// separate powerings give, the first shift is the same draw from the same
// state, and the generator ends where the separate route leaves it, so the
// roots, their order and the generator state are the same. Below degree
// kSharedPowerMin the separate powerings stay: the primality test (seven
// powerings of words) would be a large part of the powering it saves. Any
// modulus that is not an odd prime takes the separate powerings too.

// F monic of degree d >= 2 with F(0) != 0, p an odd prime, W: 3d - 1 words.
int roots_shared_power(UINT64 *F, int d, UINT64 *roots, UINT64 *W, UINT64 p, const RECIP &P) {
    const UINT64 seed0 = seed, mult0 = mult;
    seed = 1;
    mult = kRootsMult;
    const UINT64 c = rand64s((long long)p);
    UINT64 L[2] = {c, 1};
    const int dh = polpowmod64s(L, (long long)((p - 1) / 2), F, 1, d, W, W + d, p);
    UINT64 *h = W + 2 * d - 1;  // d words, beyond what the gcd below touches
    polcopy64s(W, dh, h);
    // Q = h^2 mod F in W[0..d-1].
    int dq = -1;
    if (dh >= 0) {
        dq = polsqr64s(h, W, dh, p);
        if (dq >= d) dq = poldiv64s(W, F, dq, d, p);
    }
    for (int i = dq + 1; i < d; ++i) W[i] = 0;
    // W = x^p = x*Q + c*Q - c mod F (F monic: x*Q less Q[d-1]*F).
    const UINT64 top = W[d - 1];
    for (int i = d - 1; i >= 0; --i) {
        const UINT64 below = i > 0 ? W[i - 1] : 0;
        W[i] = submod(addmod(below, mulrec(c, W[i], P), p), mulrec(top, F[i], P), p);
    }
    W[0] = submod(W[0], c, p);
    // W = x^(p-1) = (W - k*F) / x with k = W[0] / F[0].
    const UINT64 k = mulrec(W[0], modinv64s((long long)F[0], (long long)p), P);
    for (int i = 0; i < d - 1; ++i) W[i] = submod(W[i + 1], mulrec(k, F[i + 1], P), p);
    W[d - 1] = negmod(k, p);
    const int g = nonzero_root_part(F, d, W, strip_degree(W, d - 1), p);
    if (g < 2) {
        if (g == 0) {
            seed = seed0;
            mult = mult0;
            return 0;
        }
        seed = 1;  // no shift is drawn for one root
        roots[0] = negmod(F[0], p);
        return 1;
    }
    // The first power modulo the gcd G: h mod G, as G divides F.
    polcopy64s(h, dh, W);
    int first = dh;
    if (g < d && dh >= g) first = poldiv64s(W, F, dh, g, p);
    split(F, g, roots, W, p, first);
    return g;
}

// F normalised of degree d >= 0, W: 3d - 1 words.
int roots_of(UINT64 *F, int d, UINT64 *roots, UINT64 *W, UINT64 p) {
    if (d > 0 && F[0] == 0) {
        int k = 1;
        while (k < d && F[k] == 0) ++k;
        roots[0] = 0;
        return 1 + roots_of(F + k, d - k, roots + 1, W, p);
    }
    if (d == 0) return 0;
    const RECIP P = recip1(p);
    make_monic(F, d, p, P);
    if (d >= kSharedPowerMin && p > 2 && is_prime_word(p, P)) return roots_shared_power(F, d, roots, W, p, P);
    UINT64 X[2] = {0, 1};
    const int e = polpowmod64s(X, (long long)(p - 1), F, 1, d, W, W + d, p);
    const int g = nonzero_root_part(F, d, W, e, p);
    if (g == 0) return 0;
    seed = 1;
    mult = kRootsMult;
    split(F, g, roots, W, p);
    return g;
}

}  // namespace

extern "C" {

// F monic of degree d >= 1, a product of d distinct linear factors x - r with
// r != 0: roots[0..d-1] in splitting order; F clobbered; W: 3d - 1 words.
// Fatal when no shift splits F (the input is not such a product).
// A degree below 1 has no root to write and returns at once.
void polsplit64s(UINT64 *F, int d, UINT64 *roots, UINT64 *W, UINT64 p) {
    if (d >= 1) split(F, d, roots, W, p);
}

// F of degree d >= 0 (d = -1: fatal "division by zero"): the distinct roots
// of F in the field into roots[], 0 first; returns their count. F is
// clobbered; W: 3d - 1 words. The generator is reset before splitting, so
// the order depends only on F and p.
int polroots64s(UINT64 *F, int d, UINT64 *roots, UINT64 *W, UINT64 p) {
    if (d < 0) fatal("division by zero");
    SPARSEMOD_ASSERT(modulus_in_range(p) && reduced(F, d, p));
    return roots_of(F, d, roots, W, p);
}

}  // extern "C"
