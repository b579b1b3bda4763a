// Internal: the library's fatal paths -- a line on standard output, then the
// end of the process with status 1. Used for malformed host input and zero
// divisors; nothing is released on these paths.
#ifndef SPARSEMOD_ARITH_FATAL_H
#define SPARSEMOD_ARITH_FATAL_H

#include <cstdio>
#include <cstdlib>

namespace sparsemod {

// Prints msg and a newline on standard output and ends the process with status 1.
[[noreturn]] void fatal(const char *msg);

// Prints a formatted line (the format ends in its newline) on standard
// output and ends the process with status 1.
template <typename... Args>
[[noreturn]] void fatal_printf(const char *format, Args... args) {
    printf(format, args...);
    exit(1);
}

}  // namespace sparsemod

#endif
