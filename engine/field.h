// field.h -- prime fields for sparse interpolation: primality, primes
// c*2^k + 1 drawn at random, an element of a chosen smooth order dividing
// p - 1 and discrete logarithms to its base by Pohlig-Hellman. Every product
// goes through the library's record product.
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

// Largest prime factor accepted in an order (one table of q entries per factor q).
constexpr UINT64 kSmoothLimit = 1 << 16;

// The field Z/p with an element omega of order N (N divides p - 1 and is
// free of prime factors >= kSmoothLimit), drawn at random among those of
// that order, and logarithms to base omega in the group it generates.
// Nothing is asked of the rest of p - 1.
class Field {
public:
    Field(UINT64 p, std::mt19937_64 &rng, UINT64 order);
    // The same field with omega^(N/order) in place of omega: order divides N.
    Field sub(UINT64 order) const;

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
    Field(UINT64 p, UINT64 order, UINT64 omega);
    void tables();
    struct Part {  // one prime power q^e of N
        UINT64 q, qe, cofactor;      // q, q^e, N / q^e
        int e;
        std::vector<UINT64> root_inv;  // g^(-q^k), k < e, g = omega^cofactor
        std::vector<std::pair<UINT64, UINT64>> table;  // (zeta^i, i), sorted; zeta of order q
        UINT64 crt;  // multiplier of the residue mod q^e in the combination mod N
    };
    UINT64 p_;
    RECIP R_;
    UINT64 order_;
    UINT64 omega_;
    std::vector<Part> parts_;
};

// The exponent of 2 in n > 0.
int two_adic(UINT64 n);

// The smallest k with 2^k >= n (0 for n <= 1).
int ceil_log2(UINT64 n);

// A prime c*2^k + 1 in (2^62, 2^63), c >= 1 drawn at random, not in used;
// adds it to used. 1 <= k <= 61. Returns 0 when every prime of that form is
// in used or there is none (only where c has few values: k of 46 and more
// leaves fewer than 2^16).
UINT64 draw_prime(std::mt19937_64 &rng, int k, std::set<UINT64> &used);

// A random prime in (2^62, 2^63) not in used; adds it to used.
UINT64 random_prime(std::mt19937_64 &rng, std::set<UINT64> &used);

}  // namespace sparse_interp

#endif
