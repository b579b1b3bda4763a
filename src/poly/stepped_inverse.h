// Internal: an inversion modulo p run one Euclidean division at a time, so
// that the remainder sequences can interleave its division chain with the
// products of a step instead of running it after them.
#ifndef SPARSEMOD_POLY_STEPPED_INVERSE_H
#define SPARSEMOD_POLY_STEPPED_INVERSE_H

#include "sparsemod.h"

namespace sparsemod {

// One division of the signed Euclidean algorithm on (x, c) with
// coefficients (f, e): true when the remainder is 0 (x then holds the gcd,
// f its coefficient).
inline bool euclid_step(long long &x, long long &c, long long &f, long long &e) {
    const long long q = x / c, g = x - q * c, h = f - q * e;
    f = e;
    x = c;
    if (g == 0) return true;
    c = g;
    e = h;
    return false;
}

// The inverse of a word a modulo m > 1 (0 when there is none), by that
// algorithm tracking the coefficient of a: linear_step_range advances it one
// division per coefficient, finish() completes it. The same word modinv64s
// returns.
struct SteppedInverse {
    long long x, c, f, e, m;
    bool done;
    void start(UINT64 a, UINT64 mod) {
        x = (long long)a, c = (long long)mod, f = 1, e = 0, m = (long long)mod;
        done = false;
    }
    UINT64 finish() {
        if (!done) {
            long long x_ = x, c_ = c, f_ = f, e_ = e;
            while (!euclid_step(x_, c_, f_, e_)) {
            }
            x = x_, c = c_, f = f_, e = e_;
            done = true;
        }
        if (c != 1) return 0;
        return (UINT64)(e < 0 ? e + m : e);
    }
};

}  // namespace sparsemod

#endif
