// Leaks blocks on purpose: the sanitizer build must report them, which shows
// that the suite runs with the leak check on.
#include <cstdio>
#include <cstdlib>

// The address is printed and dropped; nothing keeps it once this returns.
__attribute__((noinline)) static void leak_one() {
    void *block = malloc(24);
    printf("leaked %p\n", block);
}

int main() {
    for (int i = 0; i < 8; ++i) leak_one();
    return 0;
}
