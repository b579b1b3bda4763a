// Counts every heap allocation of the program: malloc, calloc and realloc are
// replaced by forwarders to the C library's own allocator (glibc's
// __libc_malloc, ...) that add one to allocation_count per call. Include it
// in exactly one translation unit of a program (the replacements are
// ordinary definitions; a second copy fails to link).
//
// Under the address sanitizer, which owns the allocator, nothing is replaced:
// SPARSEMOD_COUNT_ALLOCATIONS is 0 and allocation_count stays 0, so callers
// must check the flag before trusting the count.
#ifndef SPARSEMOD_TESTS_SUPPORT_MALLOC_COUNTER_H
#define SPARSEMOD_TESTS_SUPPORT_MALLOC_COUNTER_H

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define SPARSEMOD_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPARSEMOD_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef SPARSEMOD_COUNT_ALLOCATIONS
#define SPARSEMOD_COUNT_ALLOCATIONS 1
#endif

[[maybe_unused]] static volatile long allocation_count = 0;

#if SPARSEMOD_COUNT_ALLOCATIONS
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *malloc(size_t n) {
    allocation_count = allocation_count + 1;
    return __libc_malloc(n);
}
void *calloc(size_t n, size_t m) {
    allocation_count = allocation_count + 1;
    return __libc_calloc(n, m);
}
void *realloc(void *q, size_t n) {
    allocation_count = allocation_count + 1;
    return __libc_realloc(q, n);
}
}
#endif

#endif
