// field.h -- prime fields for sparse interpolation: primality, primes whose
// p - 1 is smooth, an element of a chosen order dividing p - 1 and discrete
// logarithms to its base by Pohlig-Hellman. Every product goes through the library's
// record product.
#ifndef SPARSE_INTERP_FIELD_H
#define SPARSE_INTERP_FIELD_H

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "sparsemod.h"

namespace sparse_interp {

// Deterministic Miller-Rabin for every word below 2^64.
bool is_prime(UINT64 n);

// n >= 1: its prime factors (prime, multiplicity) if all lie below limit,
// else an empty list.
std::vector<std::pair<UINT64, int>> smooth_factors(UINT64 n, UINT64 limit);

// Largest prime factor accepted in p - 1 (one table of q entries per factor q).
constexpr UINT64 kSmoothLimit = 1 << 16;

// The field Z/p for a prime p with p - 1 smooth: an element omega of order
// N (a divisor of p - 1; p - 1 itself by default), chosen at random among
// those of that order, and logarithms to base omega in the group it
// generates.
class Field {
public:
    // p prime, p - 1 free of prime factors >= kSmoothLimit; order 0 (p - 1)
    // or a divisor of p - 1.
    Field(UINT64 p, std::mt19937_64 &rng, UINT64 order = 0);

    UINT64 p() const { return p_; }
    UINT64 order() const { return order_; }
    const RECIP &recip() const { return R_; }
    UINT64 omega() const { return omega_; }
    UINT64 mul(UINT64 a, UINT64 b) const { return mulrec64(a, b, R_); }
    UINT64 pow(UINT64 a, UINT64 n) const { return powmodP64s(a, (long long)n, p_, R_); }
    // x a power of omega: the e in [0, N) with omega^e = x. For any other x
    // (x^N != 1), ~0.
    UINT64 log(UINT64 x) const;

private:
    struct Part {  // one prime power q^e of p - 1
        UINT64 q, qe, cofactor;      // q, q^e, (p - 1) / q^e
        int e;
        std::vector<UINT64> root_inv;  // g^(-q^k), k < e, g = omega^cofactor
        std::vector<std::pair<UINT64, UINT64>> table;  // (zeta^i, i), sorted; zeta of order q
        UINT64 crt;  // multiplier of the residue mod q^e in the combination mod p - 1
    };
    UINT64 p_;
    RECIP R_;
    UINT64 order_;
    UINT64 omega_;
    std::vector<Part> parts_;
};

// Primes c*2^k + 1 in (2^62, 2^63) with c odd and c < kSmoothLimit, in a fixed
// order (k descending, then c ascending), skipping those already in used.
class SmoothPrimes {
public:
    // The next prime of the sequence not in used; adds it to used.
    UINT64 next(std::set<UINT64> &used);

private:
    int k_ = 62;
    UINT64 c_ = 1;
};

// The order of the powers that sparse interpolation modulo p works with,
// for `size` monomials: the smallest power of two >= max(size, 2) that
// divides p - 1, or p - 1 when there is none. A small order of two means
// short powerings where the roots are split, and logarithms of a few
// squarings.
UINT64 working_order(UINT64 p, UINT64 size);

// A random prime in (2^62, 2^63) not in used; adds it to used.
UINT64 random_prime(std::mt19937_64 &rng, std::set<UINT64> &used);

}  // namespace sparse_interp

#endif
