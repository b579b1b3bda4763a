// Internal to the stand-in host: unsigned integers of any size as limbs,
// least significant first, without high zero limbs (zero has no limbs).
#ifndef SPARSEMOD_HOST_BIGNAT_H
#define SPARSEMOD_HOST_BIGNAT_H

#include <string>
#include <vector>

#include "host.h"

namespace host {
namespace detail {

typedef std::vector<UINT64> Limbs;

// x = x*m + a.
void mul_add_small(Limbs &x, UINT64 m, UINT64 a);
// x*y, schoolbook.
Limbs multiply(const Limbs &x, const Limbs &y);
// Digits only (at least one): the value. Throws std::invalid_argument otherwise.
Limbs from_decimal(const std::string &digits);
// The host's word for a signed magnitude: an immediate when it fits, else
// a NEGINT/POSINT node built in h.
Word integer_word(Heap &h, bool negative, const Limbs &mag);

}  // namespace detail
}  // namespace host

#endif
