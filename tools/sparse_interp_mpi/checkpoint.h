// checkpoint.h -- the probes of a run kept in a directory, so that a run
// stopped half-way (a dead process, a batch system's time limit) and started
// again with the same arguments draws none of them twice.
//
// The directory holds `job`, the arguments that fix the probes (as text),
// and files of finished units of probes, each unit the prime, the point, its
// shift, the range of powers and the values, as words with a checksum. Every
// file is written under a temporary name, flushed to the disk and renamed: a
// file is whole or absent.
#ifndef SPARSE_INTERP_MPI_CHECKPOINT_H
#define SPARSE_INTERP_MPI_CHECKPOINT_H

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "sparsemod.h"

namespace sparse_interp {

// A sequence of probes: f(alpha^i * shift) modulo p (shift empty: all ones).
struct ProbeKey {
    UINT64 p = 0;
    std::vector<UINT64> alpha, shift;
    bool operator==(const ProbeKey &o) const { return p == o.p && alpha == o.alpha && shift == o.shift; }
    bool operator<(const ProbeKey &o) const {
        if (p != o.p) return p < o.p;
        if (alpha != o.alpha) return alpha < o.alpha;
        return shift < o.shift;
    }
};

// Probes from..from + values.size() - 1 of a sequence.
struct ProbeUnit {
    ProbeKey key;
    long from = 0;
    std::vector<UINT64> values;
};

class Checkpoint {
public:
    // Opens (or makes) the directory for the job described by `job`. Refuses
    // (refuse_input) when it holds another job's probes, or a file that is not
    // whole; else *units gets the finished units.
    Checkpoint(const std::string &dir, const std::string &job, std::vector<ProbeUnit> *units);
    // Keeps finished units, in one file.
    void write(const std::vector<ProbeUnit> &units);
    const std::string &dir() const { return dir_; }

private:
    std::string dir_;
    long next_ = 0;  // the number of the next unit file
};

// 64-bit FNV-1a of bytes, chained from h.
uint64_t fnv1a(const void *data, size_t size, uint64_t h = 0xcbf29ce484222325ULL);

}  // namespace sparse_interp

#endif
