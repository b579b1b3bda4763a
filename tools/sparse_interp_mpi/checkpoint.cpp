/*
 * Stores finished probe units as checksummed words in a directory and reads them back when a run
 * resumes. The constructor settles whose directory it is through the job file, then decodes the
 * unit files into the caller's vector and works out the next free file number. write() encodes a
 * batch into one buffer and stores it under that number. Job and unit files both go through
 * write_atomically, and failures leave as the exception of refuse_input. There is no locking here,
 * so callers must not run write() concurrently on one Checkpoint.
 */
#include "checkpoint.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tool.h"

namespace sparse_interp {

namespace {

constexpr UINT64 kMagic = 0x3174696e55657270ULL;  // "preUnit1"

std::string errno_text() { return strerror(errno); }

// The whole file, or false when it cannot be read.
bool read_file(const std::string &path, std::string &out) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    out.clear();
    char buf[1 << 16];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    close(fd);
    // read gives 0 at the end of the file and -1 on an error, so a file that fails part-way counts
    // as unreadable.
    return n == 0;
}

// Writes the bytes to path at once: a temporary file, flushed, renamed.
void write_atomically(const std::string &path, const void *data, size_t size) {
    // The temporary file lies beside its target, so the rename stays within one file system.
    const std::string tmp = path + ".tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) refuse_input("cannot write the checkpoint file '" + tmp + "': " + errno_text());
    const char *at = static_cast<const char *>(data);
    // write may take only part of the bytes, so the loop goes on from what is done.
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, at + done, size - done);
        if (n <= 0) {
            // The text is taken before close, which may change errno.
            const std::string why = errno_text();
            close(fd);
            refuse_input("cannot write the checkpoint file '" + tmp + "': " + why);
        }
        done += (size_t)n;
    }
    // The order matters: the bytes are flushed before the final name points to them, and a failed
    // step stops the chain before the rename.
    if (fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0)
        refuse_input("cannot write the checkpoint file '" + path + "': " + errno_text());
}

void make_directory(const std::string &dir) {
    // Makes each leading part in turn: "a/b" gives "a", then "a/b". Starting at 1 keeps the root
    // of an absolute path from becoming an empty name.
    for (size_t at = 1; at <= dir.size(); ++at)
        if (at == dir.size() || dir[at] == '/') {
            const std::string part = dir.substr(0, at);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                refuse_input("cannot make the checkpoint directory '" + part + "': " + errno_text());
        }
}

// A unit as words: magic, word count, p, n, has_shift, from, count, alpha
// (n), shift (n or 0), values (count), checksum of the words before it.
void encode(const ProbeUnit &u, std::vector<UINT64> &out) {
    const UINT64 n = u.key.alpha.size(), shifted = u.key.shift.empty() ? 0 : 1;
    const size_t start = out.size();
    out.insert(out.end(), {kMagic, 0, u.key.p, n, shifted, (UINT64)u.from, (UINT64)u.values.size()});
    out.insert(out.end(), u.key.alpha.begin(), u.key.alpha.end());
    out.insert(out.end(), u.key.shift.begin(), u.key.shift.end());
    out.insert(out.end(), u.values.begin(), u.values.end());
    // The count includes the checksum still to come, and is set first because the checksum covers
    // it. With n = 2, no shift and 3 values: 7 + 2 + 3 + 1 = 13 words.
    out[start + 1] = out.size() - start + 1;
    out.push_back(fnv1a(out.data() + start, 8 * (out.size() - start)));
}

// The units of a file's words, or false when they are not whole.
bool decode(const std::string &bytes, std::vector<ProbeUnit> &units) {
    if (bytes.size() % 8 || bytes.empty()) return false;
    std::vector<UINT64> all(bytes.size() / 8);
    memcpy(all.data(), bytes.data(), bytes.size());
    for (size_t at = 0; at < all.size();) {
        const UINT64 *w = all.data() + at;
        const size_t left = all.size() - at;
        // The tests run left to right: w[1] is held within the words left before it is used as a
        // length and an index.
        if (left < 8 || w[0] != kMagic || w[1] < 8 || w[1] > left || fnv1a(w, 8 * (w[1] - 1)) != w[w[1] - 1])
            return false;
        const UINT64 n = w[3], shifted = w[4], count = w[6];
        // Bounding n and count by the words left first keeps the sum from wrapping round to a
        // false match.
        if (shifted > 1 || n > left || count > left || 8 + n * (1 + shifted) + count != w[1]) return false;
        ProbeUnit u;
        u.key.p = w[2];
        u.from = (long)w[5];
        const UINT64 *x = w + 7;
        u.key.alpha.assign(x, x + n);
        x += n;
        u.key.shift.assign(x, x + n * shifted);
        x += n * shifted;
        u.values.assign(x, x + count);
        units.push_back(std::move(u));
        at += w[1];
    }
    return true;
}

}  // namespace

// Passing one call's result as h continues the hash over the next piece; with size 0, h comes back
// unchanged and data is not read.
uint64_t fnv1a(const void *data, size_t size, uint64_t h) {
    const unsigned char *b = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 0x100000001b3ULL;
    return h;
}

Checkpoint::Checkpoint(const std::string &dir, const std::string &job, std::vector<ProbeUnit> *units) : dir_(dir) {
    make_directory(dir);
    const std::string job_path = dir + "/job";
    // The job file: its text, then a line with its checksum.
    auto with_sum = [](const std::string &text) {
        return text + "\nchecksum " + std::to_string(fnv1a(text.data(), text.size())) + "\n";
    };
    const std::string whole = with_sum(job);
    std::string old;
    if (read_file(job_path, old)) {
        if (old != whole) {
            // Recomputing the checksum of the stored text tells a damaged job file from a whole
            // one of another job.
            const std::string text = old.substr(0, old.rfind("\nchecksum "));
            if (with_sum(text) != old)
                refuse_input("the checkpoint file '" + job_path + "' is damaged: remove the directory to start afresh");
            refuse_input("the checkpoint '" + dir + "' is of another job: it was made by\n  " + text +
                         "\nnot by these arguments:\n  " + job +
                         "\nresume with that job's arguments, or give another --checkpoint directory");
        }
    } else {
        DIR *d = opendir(dir.c_str());
        bool empty = true;
        if (d) {
            while (dirent *e = readdir(d))
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) empty = false;
            closedir(d);
        }
        if (!empty)
            refuse_input("the directory '" + dir + "' holds files but no checkpoint of a job ('job' is "
                             "missing): give an empty or new directory");
        write_atomically(job_path, whole.data(), whole.size());
    }
    DIR *d = opendir(dir.c_str());
    if (!d) refuse_input("cannot read the checkpoint directory '" + dir + "': " + errno_text());
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    for (const std::string &name : names) {
        long number = 0;
        char tail[16] = "";
        // "unit-12.bin" gives 12 and "bin"; a name such as "job" does not match and is passed
        // over.
        if (sscanf(name.c_str(), "unit-%ld.%15s", &number, tail) != 2) continue;
        if (strcmp(tail, "bin.tmp") == 0) continue;  // cut short while it was written: drawn again
        std::vector<ProbeUnit> found;
        std::string bytes;
        if (strcmp(tail, "bin") != 0 || !read_file(dir + "/" + name, bytes) || !decode(bytes, found))
            refuse_input("the checkpoint file '" + dir + "/" + name +
                             "' is damaged (not whole units of probes): remove the directory to start afresh");
        // The listing has no set order, so the maximum is kept: files 0, 4 and 1 lead to 5, and no
        // existing file is overwritten.
        next_ = std::max(next_, number + 1);
        if (units) units->insert(units->end(), found.begin(), found.end());
    }
}

void Checkpoint::write(const std::vector<ProbeUnit> &units) {
    // An empty batch must leave no file, since decode refuses one without bytes.
    if (units.empty()) return;
    std::vector<UINT64> w;
    for (const ProbeUnit &u : units) encode(u, w);
    write_atomically(dir_ + "/unit-" + std::to_string(next_++) + ".bin", w.data(), 8 * w.size());
}

}  // namespace sparse_interp
