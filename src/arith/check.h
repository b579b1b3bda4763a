// Internal: SPARSEMOD_ASSERT(cond), the check of a precondition that a
// comment states (operands reduced, p in range, degrees within the arrays).
//
// It is a developer's check, on in the sanitizer build only (the compile
// definition SPARSEMOD_CHECKS, set with SPARSEMOD_SANITIZE): a failed check
// writes the file, the line and the condition to standard error and aborts.
// It is not one of the library's messages (those go to standard output and
// end with status 1). In every other build it compiles to nothing: the
// condition is type-checked but never evaluated.
#ifndef SPARSEMOD_ARITH_CHECK_H
#define SPARSEMOD_ARITH_CHECK_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sparsemod {

// Writes "file:line: check failed: cond" and a newline to standard error,
// then aborts.
[[noreturn]] inline void check_failed(const char *cond, const char *file, int line) {
    char num[16];
    int n = 0;
    char digits[12];
    unsigned v = line < 0 ? 0u : (unsigned)line;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 11);
    for (int i = 0; i < n; ++i) num[i] = digits[n - 1 - i];
    num[n] = '\0';
    const char *parts[] = {file, ":", num, ": check failed: ", cond, "\n"};
    for (const char *s : parts) fwrite(s, 1, strlen(s), stderr);
    abort();
}

}  // namespace sparsemod

#ifdef SPARSEMOD_CHECKS
#define SPARSEMOD_ASSERT(cond) ((cond) ? (void)0 : ::sparsemod::check_failed(#cond, __FILE__, __LINE__))
#else
#define SPARSEMOD_ASSERT(cond) ((void)sizeof(!(cond)))
#endif

#endif
