// A caller array of n words (or n ints) followed by guard elements holding a
// marker, to show that a call touches nothing beyond the size it is given.
// Under the address sanitizer the guards are also poisoned, so a read or a
// write of one stops the program at the access (for ints from the first
// 8-byte boundary on); without it, intact() checks the marker afterwards
// (writes only).
#ifndef SPARSEMOD_TESTS_SUPPORT_GUARD_WORDS_H
#define SPARSEMOD_TESTS_SUPPORT_GUARD_WORDS_H

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <vector>

#include "sparsemod.h"

namespace testkit {

constexpr UINT64 kGuardMarker = 0xdeadbeefcafef00dULL;

template <class T>
class Guarded {
public:
    static constexpr std::size_t kGuards = 32 / sizeof(T);
    static constexpr T kMarker = (T)kGuardMarker;
    // n elements, all set to the marker like the guards (n <= 0: none).
    explicit Guarded(long long n = 0) : n_(n > 0 ? (std::size_t)n : 0), w_(new T[n_ + kGuards]) {
        for (std::size_t i = 0; i < n_ + kGuards; ++i) w_[i] = kMarker;
        poison(true);
    }
    ~Guarded() {
        poison(false);
        delete[] w_;
    }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    T *data() { return w_; }
    const T *data() const { return w_; }
    T &operator[](std::size_t i) { return w_[i]; }
    std::size_t size() const { return n_; }
    // Elements 0..a.size()-1 (at most n) from a.
    void load(const std::vector<T> &a) {
        for (std::size_t i = 0; i < a.size() && i < n_; ++i) w_[i] = a[i];
    }
    // The first k elements (k <= n).
    std::vector<T> words(long long k) const { return std::vector<T>(w_, w_ + (k > 0 ? k : 0)); }
    // Every guard still holds the marker.
    bool intact() {
        poison(false);
        bool ok = true;
        for (std::size_t i = n_; i < n_ + kGuards; ++i) ok = ok && w_[i] == kMarker;
        poison(true);
        return ok;
    }

private:
    void poison(bool on) {
        if (on)
            ASAN_POISON_MEMORY_REGION(w_ + n_, kGuards * sizeof(T));
        else
            ASAN_UNPOISON_MEMORY_REGION(w_ + n_, kGuards * sizeof(T));
    }
    std::size_t n_;
    T *w_;
};
using GuardWords = Guarded<UINT64>;

}  // namespace testkit

#endif
