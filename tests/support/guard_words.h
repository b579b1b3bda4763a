// A caller array of n words followed by guard words holding a marker, to
// show that a call touches nothing beyond the size it is given. Under the
// address sanitizer the guard words are also poisoned, so a read or a write
// of one stops the program at the access; without it, intact() checks the
// marker afterwards (writes only).
#ifndef SPARSEMOD_TESTS_SUPPORT_GUARD_WORDS_H
#define SPARSEMOD_TESTS_SUPPORT_GUARD_WORDS_H

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <vector>

#include "sparsemod.h"

namespace testkit {

constexpr UINT64 kGuardMarker = 0xdeadbeefcafef00dULL;

class GuardWords {
public:
    static constexpr std::size_t kGuards = 4;
    // n words, all set to the marker like the guards (n <= 0: none).
    explicit GuardWords(long long n = 0) : n_(n > 0 ? (std::size_t)n : 0), w_(new UINT64[n_ + kGuards]) {
        for (std::size_t i = 0; i < n_ + kGuards; ++i) w_[i] = kGuardMarker;
        poison(true);
    }
    ~GuardWords() {
        poison(false);
        delete[] w_;
    }
    GuardWords(const GuardWords &) = delete;
    GuardWords &operator=(const GuardWords &) = delete;

    UINT64 *data() { return w_; }
    const UINT64 *data() const { return w_; }
    UINT64 &operator[](std::size_t i) { return w_[i]; }
    std::size_t size() const { return n_; }
    // Words 0..a.size()-1 (at most n) from a.
    void load(const std::vector<UINT64> &a) {
        for (std::size_t i = 0; i < a.size() && i < n_; ++i) w_[i] = a[i];
    }
    // The first k words (k <= n).
    std::vector<UINT64> words(long long k) const { return std::vector<UINT64>(w_, w_ + (k > 0 ? k : 0)); }
    // Every guard word still holds the marker.
    bool intact() {
        poison(false);
        bool ok = true;
        for (std::size_t i = n_; i < n_ + kGuards; ++i) ok = ok && w_[i] == kGuardMarker;
        poison(true);
        return ok;
    }

private:
    void poison(bool on) {
        if (on)
            ASAN_POISON_MEMORY_REGION(w_ + n_, kGuards * sizeof(UINT64));
        else
            ASAN_UNPOISON_MEMORY_REGION(w_ + n_, kGuards * sizeof(UINT64));
    }
    std::size_t n_;
    UINT64 *w_;
};

}  // namespace testkit

#endif
