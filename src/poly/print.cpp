// Printing vectors and dense polynomials on standard output.
#include <cstdio>

#include "sparsemod.h"

extern "C" {

// "[w0, w1, ...];" and a line break, each word as a signed decimal.
void vecprint64s(const UINT64 *v, int n) {
    putchar('[');
    for (int i = 0; i < n; i++) {
        if (i > 0) printf(", ");
        printf("%lld", (long long)v[i]);
    }
    puts("];");
}

// Non-zero terms from the top as "c*x^i+", then the constant (also when 0)
// as "c;"; the zero polynomial (any d < 0) prints "0;".
void polprint64s(const UINT64 *A, int d) {
    if (d < 0) {
        puts("0;");
        return;
    }
    for (int i = d; i >= 1; i--)
        if (A[i] != 0) printf("%lld*x^%d+", (long long)A[i], i);
    printf("%lld;\n", (long long)A[0]);
}

}  // extern "C"
