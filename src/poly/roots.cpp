// Roots in the prime field of a dense polynomial: equal-degree splitting by
// random shifts x + c, and the root finder that isolates the distinct
// non-zero linear factors and splits them with the generator reseeded.
#include "poly/linstep.h"

using namespace sparsemod;

namespace {

// A shift c fails to split F when (x + c)^((p-1)/2) mod F is a constant, or
// when its gcd with F after adding 1 is trivial. On a product of d >= 2
// distinct non-zero linear factors modulo an odd prime a draw succeeds with
// probability at least about 1/2, so this many consecutive failures at one
// level mean the input is not such a product: no valid input reaches it in
// practice (2^-128), and none of its draws change.
constexpr int kMaxFailedShifts = 128;

// F monic of degree d >= 1, W: 3d - 1 words (untouched for d = 1).
void split(UINT64 *F, int d, UINT64 *roots, UINT64 *W, UINT64 p) {
    while (d > 1) {
        int g = 0;
        for (int failed = 0;; ++failed) {
            if (failed == kMaxFailedShifts)
                fatal("polsplit64s: polynomial is not a product of distinct non-zero linear factors");
            UINT64 L[2] = {rand64s((long long)p), 1};
            int e = polpowmod64s(L, (long long)((p - 1) / 2), F, 1, d, W, W + d, p);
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
    UINT64 X[2] = {0, 1};
    int e = polpowmod64s(X, (long long)(p - 1), F, 1, d, W, W + d, p);
    int g = d;
    if (e != 0 || W[0] != 1) {
        // gcd with x^(p-1) - 1: the product of x - r over the distinct
        // non-zero roots r.
        W[0] = submod(W[0], 1, p);
        g = polgcd64s(F, W, d, e, p);
    }
    if (g == 0) return 0;
    seed = 1;
    mult = 0x5851f42d4c957f2bULL;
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
    return roots_of(F, d, roots, W, p);
}

}  // extern "C"
