// The public header as a C++17 program sees it.
#include <cstdio>
#include <type_traits>

#include "sparsemod.h"

static_assert(std::is_standard_layout<RECIP>::value, "RECIP is a plain record");
static_assert(sizeof(RECIP) == 4 * sizeof(UINT64), "four words");

int main() {
    RECIP R = recip1(101);
    if (R.shift != 57 || mulrec64(50, 3, R) != 49 || POLY != 17) return 1;
    std::puts("ok");
    return 0;
}
