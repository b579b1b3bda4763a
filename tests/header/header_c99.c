/* The public header as a plain C99 program sees it. */
#include <stdio.h>
#include "sparsemod.h"

int main(void) {
    RECIP R = recip1(101);
    UINT128 two = 2;
    if (R.shift != 57 || mulrec64(50, 3, R) != 49 || NEGINT != 1 || LIST != 32) return 1;
    if (sizeof(RECIP) != 32 || sizeof(UINT64) != 8 || sizeof two != 16) return 1;
    if (seed != 0 || mult != 0) return 1;
    puts("ok");
    return 0;
}
