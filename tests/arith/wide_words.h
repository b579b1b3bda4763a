// Word-array helpers shared by the two- and four-word tests: the array types
// (least significant word first), the all-ones word, conversions to and from
// unsigned __int128, and a random four-word value.
#ifndef SPARSEMOD_TESTS_ARITH_WIDE_WORDS_H
#define SPARSEMOD_TESTS_ARITH_WIDE_WORDS_H

#include <array>

#include "sparsemod.h"
#include "testkit.h"

namespace widewords {

using W2 = std::array<UINT64, 2>;
using W4 = std::array<UINT64, 4>;
constexpr UINT64 ONES = ~(UINT64)0;

inline UINT128 u128_of(const W2 &x) { return ((UINT128)x[1] << 64) | x[0]; }
inline W2 w2_of(UINT128 x) { return {(UINT64)x, (UINT64)(x >> 64)}; }

inline W4 random_w4() {
    return {testkit::random_word(), testkit::random_word(), testkit::random_word(), testkit::random_word()};
}

}  // namespace widewords

#endif
