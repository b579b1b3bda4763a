// A caller array of n words (or n ints) followed by guard elements, every
// element set to a marker at first, to show that a call touches nothing beyond
// the size it is given. Under the address sanitizer the guards are also
// poisoned, so a read or a write of one stops the program at the access (for
// ints from the first 8-byte boundary on); without it, intact() checks the
// marker afterwards (writes only). An array in memory shared with forked
// children (SharedWithChildren) keeps what a call in run_in_child wrote before
// it ended the process.
//
// PageEndWords places n words so that the last one is the last word before
// an inaccessible page: a read one word past them faults in every build.
#ifndef SPARSEMOD_TESTS_SUPPORT_GUARD_WORDS_H
#define SPARSEMOD_TESTS_SUPPORT_GUARD_WORDS_H

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "sparsemod.h"

namespace testkit {

constexpr UINT64 kGuardMarker = 0xdeadbeefcafef00dULL;

// Where a Guarded array lives.
enum class GuardedMemory { Heap, SharedWithChildren };

template <class T>
class Guarded {
public:
    static constexpr std::size_t kGuards = 32 / sizeof(T);
    static constexpr T kMarker = (T)kGuardMarker;
    // n elements, all set to the marker like the guards (n <= 0: none).
    explicit Guarded(long long n = 0, GuardedMemory where = GuardedMemory::Heap)
        : n_(n > 0 ? (std::size_t)n : 0), shared_(where == GuardedMemory::SharedWithChildren) {
        if (shared_) {
            void *m = mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED) abort();
            w_ = (T *)m;
        } else {
            w_ = new T[n_ + kGuards];
        }
        for (std::size_t i = 0; i < n_ + kGuards; ++i) w_[i] = kMarker;
        poison(true);
    }
    ~Guarded() {
        poison(false);
        if (shared_)
            munmap(w_, bytes());
        else
            delete[] w_;
    }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    T *data() { return w_; }
    const T *data() const { return w_; }
    T &operator[](std::size_t i) { return w_[i]; }
    const T &operator[](std::size_t i) const { return w_[i]; }
    std::size_t size() const { return n_; }
    // Elements 0..a.size()-1 (at most n) from a.
    void load(const std::vector<T> &a) {
        for (std::size_t i = 0; i < a.size() && i < n_; ++i) w_[i] = a[i];
    }
    // The first k elements (k <= n).
    std::vector<T> words(long long k) const { return std::vector<T>(w_, w_ + (k > 0 ? k : 0)); }
    // All n elements.
    std::vector<T> values() const { return words((long long)n_); }
    // Every guard still holds the marker.
    bool intact() const { return untouched_from(n_); }
    // Every element and every guard still holds the marker: nothing written.
    bool untouched() const { return untouched_from(0); }
    // Every element from i on, the guards included, still holds the marker.
    bool untouched_from(std::size_t i) const {
        poison(false);
        bool ok = true;
        for (; i < n_ + kGuards; ++i) ok = ok && w_[i] == kMarker;
        poison(true);
        return ok;
    }

private:
    std::size_t bytes() const { return (n_ + kGuards) * sizeof(T); }
    void poison(bool on) const {
        if (on)
            ASAN_POISON_MEMORY_REGION(w_ + n_, kGuards * sizeof(T));
        else
            ASAN_UNPOISON_MEMORY_REGION(w_ + n_, kGuards * sizeof(T));
    }
    std::size_t n_;
    bool shared_;
    T *w_;
};
using GuardWords = Guarded<UINT64>;

// A Guarded array in memory shared with forked children.
template <class T>
struct SharedGuarded : Guarded<T> {
    explicit SharedGuarded(long long n) : Guarded<T>(n, GuardedMemory::SharedWithChildren) {}
};

// The words of v (none for an empty v: data() is then the first address of
// the protected page) at the end of mapped pages, followed by a PROT_NONE
// page.
class PageEndWords {
public:
    explicit PageEndWords(const std::vector<UINT64> &v) : n_(v.size()) {
        const std::size_t page = (std::size_t)sysconf(_SC_PAGESIZE);
        const std::size_t bytes = n_ * sizeof(UINT64);
        span_ = (bytes + page - 1) / page * page + page;
        void *m = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) abort();
        base_ = (char *)m;
        if (mprotect(base_ + span_ - page, page, PROT_NONE) != 0) abort();
        w_ = (UINT64 *)(base_ + span_ - page - bytes);
        for (std::size_t i = 0; i < n_; ++i) w_[i] = v[i];
    }
    ~PageEndWords() { munmap(base_, span_); }
    PageEndWords(const PageEndWords &) = delete;
    PageEndWords &operator=(const PageEndWords &) = delete;

    UINT64 *data() { return w_; }
    const UINT64 *data() const { return w_; }
    std::size_t size() const { return n_; }

private:
    std::size_t n_, span_;
    char *base_;
    UINT64 *w_;
};

}  // namespace testkit

#endif
