#include "field.h"

#include <algorithm>
#include <stdexcept>

namespace sparse_interp {

bool is_prime(UINT64 n) {
    if (n < 2) return false;
    static const UINT64 small[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    for (UINT64 q : small) {
        if (n == q) return true;
        if (n % q == 0) return false;
    }
    // Words at or above 2^63 lie outside the library's moduli; none is asked for.
    if (n >> 63) return false;
    RECIP R = recip1(n);
    UINT64 d = n - 1;
    int s = 0;
    while ((d & 1) == 0) {
        d >>= 1;
        ++s;
    }
    for (UINT64 a : small) {
        UINT64 x = powmodP64s(a, (long long)d, n, R);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int i = 1; i < s && composite; ++i) {
            x = mulrec64(x, x, R);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

std::vector<std::pair<UINT64, int>> smooth_factors(UINT64 n, UINT64 limit) {
    std::vector<std::pair<UINT64, int>> f;
    for (UINT64 q = 2; q < limit && n > 1; q += (q == 2 ? 1 : 2)) {
        if (q * q > n) {
            if (n < limit) f.push_back({n, 1});
            else return {};
            n = 1;
            break;
        }
        int e = 0;
        while (n % q == 0) {
            n /= q;
            ++e;
        }
        if (e) f.push_back({q, e});
    }
    if (n > 1) return {};
    return f;
}

Field::Field(UINT64 p, std::mt19937_64 &rng, UINT64 order) : p_(p), R_(recip1(p)), order_(order) {
    const UINT64 N = order_;
    if (N == 0 || (p - 1) % N) throw std::invalid_argument("the order does not divide p - 1");
    std::vector<std::pair<UINT64, int>> factors = smooth_factors(N, kSmoothLimit);
    if (factors.empty() && N > 1) throw std::invalid_argument("the order is not smooth");
    // x^((p - 1) / N) for random x has order N unless some (N/q)-th power
    // of it is 1; at least a share phi(N)/N of the draws passes.
    for (;;) {
        UINT64 x = 1 + rng() % (p - 1);
        omega_ = pow(x, (p - 1) / N);
        bool full = true;
        for (auto &f : factors)
            if (pow(omega_, N / f.first) == 1) full = false;
        if (full) break;
    }
    tables();
}

Field::Field(UINT64 p, UINT64 order, UINT64 omega) : p_(p), R_(recip1(p)), order_(order), omega_(omega) { tables(); }

Field Field::sub(UINT64 order) const {
    if (order == 0 || order_ % order) throw std::invalid_argument("the order does not divide that of omega");
    return Field(p_, order, pow(omega_, order_ / order));
}

void Field::tables() {
    const UINT64 p = p_, N = order_;
    for (auto &f : smooth_factors(N, kSmoothLimit)) {
        Part part;
        part.q = f.first;
        part.e = f.second;
        part.qe = 1;
        for (int i = 0; i < part.e; ++i) part.qe *= part.q;
        part.cofactor = N / part.qe;
        UINT64 gi = modinv64s((long long)pow(omega_, part.cofactor), (long long)p);
        for (int k = 0; k < part.e; ++k) {
            part.root_inv.push_back(gi);
            gi = pow(gi, part.q);
        }
        UINT64 zeta = pow(omega_, N / part.q), z = 1;
        for (UINT64 i = 0; i < part.q; ++i) {
            part.table.push_back({z, i});
            z = mul(z, zeta);
        }
        std::sort(part.table.begin(), part.table.end());
        // crt = cofactor * (cofactor^-1 mod q^e), taken mod N.
        UINT64 inv = modinv64s((long long)(part.cofactor % part.qe), (long long)part.qe);
        part.crt = mulmod64(part.cofactor, inv, N);
        parts_.push_back(std::move(part));
    }
}

UINT64 Field::log(UINT64 x) const {
    const UINT64 N = order_;
    if (x == 0 || pow(x, N) != 1) return ~0ULL;
    UINT64 result = 0;
    for (const Part &part : parts_) {
        // h lies in the subgroup of order q^e; its digits base q, low first.
        UINT64 h = pow(x, part.cofactor), digits = 0, qk = 1, rest = part.qe / part.q;
        for (int k = 0; k < part.e; ++k) {
            UINT64 y = pow(h, rest);
            auto it = std::lower_bound(part.table.begin(), part.table.end(), std::make_pair(y, (UINT64)0));
            if (it == part.table.end() || it->first != y) throw std::logic_error("discrete logarithm: no digit");
            UINT64 d = it->second;
            digits += d * qk;
            if (d) h = mul(h, pow(part.root_inv[k], d));
            qk *= part.q;
            rest /= part.q;
        }
        result = add64s(result, mulmod64(digits, part.crt, N), N);
    }
    return result;
}

int two_adic(UINT64 n) {
    int k = 0;
    while (((n >> k) & 1) == 0) ++k;
    return k;
}

int ceil_log2(UINT64 n) {
    int k = 0;
    while (k < 64 && (1ULL << k) < n) ++k;
    return k;
}

UINT64 draw_prime(std::mt19937_64 &rng, int k, std::set<UINT64> &used) {
    if (k < 1 || k > 61) throw std::invalid_argument("draw_prime: k out of range");
    // c in [2^(62-k), 2^(63-k)) puts c*2^k + 1 in (2^62, 2^63).
    const UINT64 lo = 1ULL << (62 - k), count = lo;
    auto take = [&](UINT64 c) {
        const UINT64 p = (c << k) + 1;
        if (used.count(p) || !is_prime(p)) return false;
        used.insert(p);
        return true;
    };
    // Many candidates: random ones. About one in 44 is prime, so 4096
    // draws fail only when nearly all the primes of the form are used (k of
    // 46 and more has fewer than 2^16 candidates); then the scan below finds
    // what is left, or that nothing is.
    if (count > 64)
        for (int draw = 0; draw < 4096; ++draw) {
            const UINT64 c = lo + rng() % count;
            if (take(c)) return (c << k) + 1;
        }
    // Each candidate once, from a random start.
    const UINT64 start = rng() % count;
    for (UINT64 i = 0; i < count; ++i) {
        const UINT64 c = lo + (start + i) % count;
        if (take(c)) return (c << k) + 1;
    }
    return 0;
}

UINT64 random_prime(std::mt19937_64 &rng, std::set<UINT64> &used) {
    for (;;) {
        UINT64 p = (rng() >> 1) | (1ULL << 62) | 1;
        if (!used.count(p) && is_prime(p)) {
            used.insert(p);
            return p;
        }
    }
}

}  // namespace sparse_interp
