// Unsigned integers of any size for the stand-in host's integer nodes.
#include "bignat.h"

#include <stdexcept>

namespace host {
namespace detail {

// Computes on unsigned integers held as 64-bit limbs, with 128-bit intermediates whose high half
// is carried into the next limb. Decimal text is folded in chunk by chunk through the
// multiply-and-add routine. Results are stripped of high zero limbs, so zero is the empty vector.
typedef unsigned __int128 u128;

void mul_add_small(Limbs &x, UINT64 m, UINT64 a) {
    UINT64 carry = a;
    for (UINT64 &limb : x) {
        u128 t = (u128)limb * m + carry;
        limb = (UINT64)t;
        carry = (UINT64)(t >> 64);
    }
    if (carry) x.push_back(carry);
    while (!x.empty() && x.back() == 0) x.pop_back();
}

Limbs multiply(const Limbs &x, const Limbs &y) {
    if (x.empty() || y.empty()) return {};
    Limbs z(x.size() + y.size(), 0);
    for (size_t i = 0; i < x.size(); ++i) {
        UINT64 carry = 0;
        for (size_t j = 0; j < y.size(); ++j) {
            // Cannot overflow: (2^64-1)^2 + 2*(2^64-1) = 2^128-1 exactly.
            u128 t = (u128)x[i] * y[j] + z[i + j] + carry;
            z[i + j] = (UINT64)t;
            carry = (UINT64)(t >> 64);
        }
        z[i + y.size()] = carry;
    }
    while (!z.empty() && z.back() == 0) z.pop_back();
    return z;
}

Limbs from_decimal(const std::string &digits) {
    if (digits.empty()) throw std::invalid_argument("empty decimal integer");
    Limbs x;
    // Nineteen digits at a time: 10^19 < 2^64.
    size_t i = 0;
    while (i < digits.size()) {
        size_t n = std::min<size_t>(19, digits.size() - i);
        UINT64 chunk = 0, scale = 1;
        for (size_t k = 0; k < n; ++k) {
            char c = digits[i + k];
            if (c < '0' || c > '9') throw std::invalid_argument("not a decimal integer: " + digits);
            chunk = chunk * 10 + (UINT64)(c - '0');
            scale *= 10;
        }
        // scale is 10^n, so a short last chunk shifts x by its own digits only: 20 digits fold as
        // 19 with 10^19, then 1 with 10.
        mul_add_small(x, scale, chunk);
        i += n;
    }
    return x;
}

}  // namespace detail
}  // namespace host
