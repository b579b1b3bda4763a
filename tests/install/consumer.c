/* Links against an installed libsparsemod and makes one call. */
#include <stdio.h>
#include <sparsemod.h>

int main(void) {
    UINT64 p = 9223372036854775783ULL;
    RECIP R = recip1(p);
    UINT64 x = mulrec64(p - 1, p - 1, R);
    printf("%llu\n", x);
    return x == 1 ? 0 : 1;
}
