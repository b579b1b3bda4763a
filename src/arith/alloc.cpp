// Heap blocks for per-call scratch, and the fatal-exit path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "modmul.h"

namespace sparsemod {

void fatal(const char *msg) {
    puts(msg);
    exit(1);
}

// n elements of size bytes each; a count whose byte size overflows a word
// is reported like a failed allocation. A zero count still yields a block
// that free() accepts, also where malloc(0) would return null.
static void *block(UINT64 n, UINT64 size) {
    if (n > SIZE_MAX / size) fatal("out of memory");
    size_t bytes = (size_t)(n * size);
    void *mem = malloc(bytes ? bytes : 1);
    if (mem == nullptr) fatal("out of memory");
    return mem;
}

}  // namespace sparsemod

extern "C" {

UINT64 *array(UINT64 n) { return (UINT64 *)sparsemod::block(n, sizeof(UINT64)); }

int *array32s(UINT64 n) { return (int *)sparsemod::block(n, sizeof(int)); }

}  // extern "C"
