// sparse-interp-mpi: sparse-interp over the processes of an MPI job.
//
//   mpirun -n R sparse-interp-mpi [options of sparse-interp] [--checkpoint DIR] (EXPR | --black-box FILE.so ...)
//
// Every process parses the same arguments and builds the same black box.
// Rank 0 runs the recovery; each range of probes it asks for is cut into
// units (a prime, its point and shift, a block of powers: words only), which
// the other ranks and rank 0 itself evaluate, each on --threads threads.
// While rank 0 works on the values of a sequence (the feedback polynomial
// after each batch), the others go on probing that sequence past its end,
// and then the first further prime's, which the engine names beforehand
// (Probes::ahead). With --checkpoint the finished units are kept in DIR,
// and a run started again with the same arguments reads them back instead
// of drawing them.
#include <mpi.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "checkpoint.h"
#include "interp.h"
#include "tool.h"

using namespace sparse_interp;

namespace {

const char kUsage[] =
    "over the processes of an MPI job (mpirun -n R sparse-interp-mpi ...):\n"
    "  --checkpoint DIR     keep every finished unit of probes in DIR; a run\n"
    "                       started again with the same arguments and DIR draws\n"
    "                       none of them again (another job's DIR is refused)\n";

enum Tag { kUnitTag = 1, kValuesTag = 2, kErrorTag = 3, kStopTag = 4 };

using Words = std::vector<UINT64>;
using Clock = std::chrono::steady_clock;

// A unit of work for a rank: words [id, p, from, to, n, shifted, alpha (n),
// shift (n or 0)]; its answer [id, nanoseconds, values (to - from)], or the
// black box's message under kErrorTag.
Words unit_message(UINT64 id, const ProbeKey &key, long from, long to) {
    Words w{id, key.p, (UINT64)from, (UINT64)to, key.alpha.size(), key.shift.empty() ? 0ULL : 1ULL};
    w.insert(w.end(), key.alpha.begin(), key.alpha.end());
    w.insert(w.end(), key.shift.begin(), key.shift.end());
    return w;
}

Words receive_words(int source, int tag, MPI_Status *status = nullptr) {
    MPI_Status st;
    MPI_Probe(source, tag, MPI_COMM_WORLD, &st);
    int count = 0;
    MPI_Get_count(&st, MPI_UINT64_T, &count);
    Words w((size_t)count);
    MPI_Recv(w.data(), count, MPI_UINT64_T, st.MPI_SOURCE, st.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    if (status) *status = st;
    return w;
}

// Test only: rank 0 dies (SIGKILL) once this many units have come in and
// been kept, as a machine lost half-way.
struct Killer {
    long after = 0, done = 0;
    bool due() { return after > 0 && ++done == after; }
};

// Tells every other rank to stop, and with which exit status: the job's
// processes end alike (mpirun takes a non-zero status of one for a fault).
void stop_ranks(int ranks, int exit_status) {
    UINT64 word = (UINT64)exit_status;
    for (int r = 1; r < ranks; ++r) MPI_Send(&word, 1, MPI_UINT64_T, r, kStopTag, MPI_COMM_WORLD);
}

// The ranks but 0: units in, values out, until told to stop; returns the
// exit status rank 0 gave.
int serve(const BlackBox &f, int threads) {
    Settings settings;
    for (;;) {
        MPI_Status st;
        MPI_Probe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &st);
        if (st.MPI_TAG == kStopTag) {
            UINT64 word = 0;
            MPI_Recv(&word, 1, MPI_UINT64_T, 0, kStopTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            return (int)word;
        }
        const Words u = receive_words(0, kUnitTag);
        const long from = (long)u[2], to = (long)u[3];
        const size_t n = u[4];
        const UINT64 *alpha = u.data() + 6, *shift = u[5] ? alpha + n : nullptr;
        Words answer(2 + (size_t)(to - from));
        answer[0] = u[0];
        const auto t0 = Clock::now();
        try {
            probe_range(f, u[1], alpha, shift, n, from, to, answer.data() + 2, threads, settings);
        } catch (const Failure &e) {
            const std::string m = e.what();
            MPI_Send(m.data(), (int)m.size(), MPI_CHAR, 0, kErrorTag, MPI_COMM_WORLD);
            continue;
        }
        answer[1] = (UINT64)std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
        MPI_Send(answer.data(), (int)answer.size(), MPI_UINT64_T, 0, kValuesTag, MPI_COMM_WORLD);
    }
}

// Rank 0's side: the engine's probes, cut into units for every rank. One
// thread of its own speaks MPI (sends units, receives values); the engine's
// thread evaluates units too while it waits for a range. Ranks that the
// range leaves idle look ahead: first a little further along the sequence
// being drawn (its next batch, after Berlekamp-Massey), then the first
// further prime's sequence, which the recovery asks for once the first
// prime's steps are done.
class Coordinator : public Probes {
public:
    Coordinator(int ranks, Checkpoint *checkpoint, std::vector<ProbeUnit> kept, Killer &killer)
        : ranks_(ranks), checkpoint_(checkpoint), killer_(killer), in_flight_(ranks, 0) {
        for (ProbeUnit &u : kept) kept_[u.key][u.from] = std::move(u.values);
        if (ranks_ > 1) thread_ = std::thread([this] { talk(); });
    }
    ~Coordinator() override {
        finish(1);
        save();
    }

    long read_back() const { return read_back_; }
    long drawn() const { return drawn_; }

    // Waits for the units still out, then tells every rank to stop with
    // this exit status.
    void finish(int exit_status) {
        {
            std::lock_guard<std::mutex> lock(m_);
            save();
        }
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            pending_.clear();
            queue_.clear();
            further_ = nullptr;
            stopping_ = true;
        }
        thread_.join();
        save();
        stop_ranks(ranks_, exit_status);
    }

    void ahead(std::function<ProbeSequence(long terms)> further) override {
        std::lock_guard<std::mutex> lock(m_);
        further_ = std::move(further);
        first_.reset();
        first_length_ = 0;
        further_key_.reset();
        further_stale_ = true;
    }

    void batch(const std::vector<ProbeSequence> &next, long terms) override {
        std::lock_guard<std::mutex> lock(m_);
        queue_.clear();
        for (const ProbeSequence &q : next)
            queue_.push_back({std::make_shared<const ProbeKey>(ProbeKey{q.p, q.alpha, {}}), terms, 0});
    }

    void draw(const BlackBox &f, UINT64 p, const std::vector<UINT64> &alpha, const UINT64 *shift, long from, long to,
              UINT64 *out, int threads, const Settings &s) override {
        std::lock_guard<std::mutex> one(draw_lock_);  // primes served in parallel come one range at a time
        if (to <= from) return;
        auto key = std::make_shared<const ProbeKey>(
            ProbeKey{p, alpha, shift ? std::vector<UINT64>(shift, shift + alpha.size()) : std::vector<UINT64>()});
        std::unique_lock<std::mutex> lock(m_);
        if (!key_ || !(*key == *key_)) {
            cache_.clear();  // what the engine drew it has
            key_ = key;
            auto kept = stored_.find(*key);
            if (kept != stored_.end()) {
                cache_ = std::move(kept->second);
                stored_.erase(kept);
            }
            if (further_ && !first_) first_ = key;  // the first prime's sequence
        }
        if (first_ && *first_ == *key_) {
            first_length_ = std::max(first_length_, to);
            further_stale_ = true;  // the guess follows the length
        }
        pending_.clear();  // what was looked ahead but not sent: the range below says what is needed
        from_ = from;
        to_ = to;
        out_ = out;
        progress_ = s.progress;
        filled_.assign((size_t)(to - from), 0);
        missing_ = to - from;
        for (const auto &c : cache_) fill(c.first, c.second);
        auto kept = kept_.find(*key_);  // the checkpoint's, counted as they serve
        if (kept != kept_.end())
            for (const auto &c : kept->second) read_back_ += fill(c.first, c.second);
        std::vector<char> covered(filled_);
        cover(covered, from, to);
        cut(covered, key_, from, to, unit_size(to - from));
        // The engine's thread takes units of the range too, until all are
        // out; then it waits for the others.
        while (missing_ > 0 && failure_.empty()) {
            if (!pending_.empty() && pending_.front().key == key_ && pending_.front().to <= to) {  // not looked ahead
                const Pending u = pending_.front();
                pending_.pop_front();
                lock.unlock();
                Words values((size_t)(u.to - u.from));
                const auto t0 = Clock::now();
                try {
                    probe_range(f, p, alpha.data(), shift, alpha.size(), u.from, u.to, values.data(), threads, s);
                } catch (...) {  // the black box failed, or the run was cancelled: out is the engine's no more
                    lock.lock();
                    out_ = nullptr;
                    throw;
                }
                const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
                lock.lock();
                deliver(*u.key, u.from, std::move(values), seconds);
                continue;
            }
            if (ranks_ == 1) break;
            cv_.wait(lock);
        }
        out_ = nullptr;
        if (!failure_.empty()) {
            const std::string m = failure_;
            failure_.clear();
            throw BoxError(m);
        }
    }

private:
    struct Pending {
        std::shared_ptr<const ProbeKey> key;
        long from, to;
    };
    struct Queued {  // a further prime's sequence named by its batch
        std::shared_ptr<const ProbeKey> key;
        long terms, handed;  // its length, and how far it is handed out
    };
    struct OutUnit {
        std::shared_ptr<const ProbeKey> key;
        long from, to;
        int rank;
    };

    // Copies what the values (probes start, start + 1, ...) give the range
    // being drawn; returns the number of probes they gave.
    long fill(long start, const Words &values) {
        if (!out_) return 0;
        const long lo = std::max(from_, start), hi = std::min(to_, start + (long)values.size());
        long added = 0;
        for (long i = lo; i < hi; ++i)
            if (!filled_[i - from_]) {
                out_[i - from_] = values[i - start];
                filled_[i - from_] = 1;
                ++added;
            }
        missing_ -= added;
        if (progress_) progress_->done += added;
        return added;
    }

    // Marks in covered (over [from, to) of the sequence being drawn) what
    // its values at hand and its units on their way give.
    void cover(std::vector<char> &covered, long from, long to) const {
        auto kept = kept_.find(*key_);
        for (const std::map<long, Words> *m : {&cache_, kept != kept_.end() ? &kept->second : &cache_})
            for (const auto &c : *m)
                for (long i = std::max(from, c.first); i < std::min(to, c.first + (long)c.second.size()); ++i)
                    covered[i - from] = 1;
        for (const auto &u : out_units_)
            if (*u.second.key == *key_)
                for (long i = std::max(from, u.second.from); i < std::min(to, u.second.to); ++i) covered[i - from] = 1;
    }

    // The runs of zeros of `covered` (over [from, to)) as pending units.
    void cut(const std::vector<char> &covered, const std::shared_ptr<const ProbeKey> &key, long from, long to,
             long size) {
        for (long i = from; i < to;) {
            if (covered[i - from]) {
                ++i;
                continue;
            }
            long j = i;
            while (j < to && !covered[j - from] && j - i < size) ++j;
            pending_.push_back({key, i, j});
            i = j;
        }
    }

    // Probes in a unit: about a tenth of a second of work, and at least
    // two units per rank in a range of that size.
    long unit_size(long range) const {
        long size = per_probe_ > 0 ? (long)(0.1 / per_probe_) : 16;
        size = std::min(size, (range + 2 * ranks_ - 1) / (2 * ranks_));
        return std::max(1L, std::min(size, 1L << 16));
    }

    // Work for idle ranks, when nothing of the range is left to hand out:
    // a unit per rank further along the first prime's sequence (the only
    // one drawn in growing batches), then the further primes of a batch
    // named, or else the guess of the first further prime's sequence up to
    // half the first prime's less the margin of Berlekamp-Massey (the
    // number of terms is at most that).
    void look_ahead() {
        if (!key_ || stopping_ || !looking_ahead_) return;
        const long size = unit_size(1L << 40);
        const long end = to_ + (ranks_ - 1) * size;
        if (seq_ahead_ < to_) seq_ahead_ = to_;
        if (first_ && *first_ == *key_ && seq_ahead_ < end) {
            std::vector<char> covered((size_t)(end - seq_ahead_), 0);
            cover(covered, seq_ahead_, end);
            cut(covered, key_, seq_ahead_, end, size);
            seq_ahead_ = end;
            if (!pending_.empty()) return;
        }
        // The further primes of the batch being drawn, in order.
        for (Queued &q : queue_) {
            if (*q.key == *key_) continue;  // being drawn: its range says what is needed
            hand_out(q.key, q.handed, q.terms, size);
            if (!pending_.empty()) return;
        }
        if (!further_ || !first_ || first_length_ < 16) return;
        if (further_stale_) {
            const ProbeSequence q = further_(first_length_ / 2 - 4);
            if (!further_key_ || !(ProbeKey{q.p, q.alpha, {}} == *further_key_)) {
                further_key_ = std::make_shared<const ProbeKey>(ProbeKey{q.p, q.alpha, {}});
                further_ahead_ = 0;
            }
            further_stale_ = false;
        }
        if (!(*further_key_ == *key_)) hand_out(further_key_, further_ahead_, first_length_ / 2 - 4, size);
    }

    // Units of the sequence `key` from `handed` on, up to `limit`, until
    // every rank has one; what the checkpoint has is skipped.
    void hand_out(const std::shared_ptr<const ProbeKey> &key, long &handed, long limit, long size) {
        const std::map<long, Words> &have = kept_[*key];
        while (handed < limit && pending_.size() < (size_t)ranks_) {
            long lo = handed;
            const long hi = std::min(limit, lo + size);
            for (const auto &c : have)
                if (c.first <= lo && lo < c.first + (long)c.second.size()) lo = c.first + (long)c.second.size();
            if (lo < hi) pending_.push_back({key, lo, hi});
            handed = std::max(hi, lo);
        }
    }

    void deliver(const ProbeKey &key, long from, Words values, double seconds) {
        if (!values.empty()) {
            const double each = seconds / (double)values.size();
            per_probe_ = per_probe_ > 0 ? 0.7 * per_probe_ + 0.3 * each : each;
        }
        drawn_ += (long)values.size();
        if (key_ && key == *key_) fill(from, values);
        if (checkpoint_) {
            unsaved_.push_back({key, from, values});
            // A file at the end of each range, and every few seconds within one.
            if ((out_ && missing_ == 0) || Clock::now() - saved_at_ > std::chrono::seconds(10)) save();
        }
        if (killer_.due()) {
            save();
            raise(SIGKILL);
        }
        if (key_ && key == *key_) {
            cache_[from] = std::move(values);
        } else if ((further_key_ && key == *further_key_) ||
                   std::any_of(queue_.begin(), queue_.end(), [&](const Queued &q) { return *q.key == key; })) {
            stored_[key][from] = std::move(values);
        }  // else looked ahead in vain (and kept in the checkpoint)
        cv_.notify_all();
    }

    // The units not yet kept, to the checkpoint (m_ held, or no other thread).
    void save() {
        if (!checkpoint_ || unsaved_.empty()) return;
        try {
            checkpoint_->write(unsaved_);
        } catch (const std::exception &e) {
            if (failure_.empty()) failure_ = e.what();
        }
        unsaved_.clear();
        saved_at_ = Clock::now();
    }

    // The MPI thread of rank 0: keeps every other rank with two units, and
    // takes their answers.
    void talk() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            std::vector<std::pair<int, Words>> sends;
            if (!stopping_)
                for (int r = 1; r < ranks_; ++r)
                    while (in_flight_[r] < 2) {
                        if (pending_.empty()) look_ahead();
                        if (pending_.empty()) break;
                        const Pending u = pending_.front();
                        pending_.pop_front();
                        const UINT64 id = next_id_++;
                        out_units_[id] = {u.key, u.from, u.to, r};
                        ++in_flight_[r];
                        sends.emplace_back(r, unit_message(id, *u.key, u.from, u.to));
                    }
            if (stopping_ && out_units_.empty()) break;
            lock.unlock();
            for (auto &s : sends)
                MPI_Send(s.second.data(), (int)s.second.size(), MPI_UINT64_T, s.first, kUnitTag, MPI_COMM_WORLD);
            int flag = 0;
            MPI_Status st;
            MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &st);
            if (!flag) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                lock.lock();
                continue;
            }
            if (st.MPI_TAG == kErrorTag) {
                int count = 0;
                MPI_Get_count(&st, MPI_CHAR, &count);
                std::string m((size_t)count, '\0');
                MPI_Recv(&m[0], count, MPI_CHAR, st.MPI_SOURCE, kErrorTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
                lock.lock();
                // The rank's oldest unit (a rank answers in order) failed.
                // Within the range being drawn, the run fails as in place;
                // looked ahead, it is dropped, and so is looking ahead; partly
                // within, that part is drawn again alone.
                for (auto it = out_units_.begin(); it != out_units_.end(); ++it)
                    if (it->second.rank == st.MPI_SOURCE) {
                        const OutUnit u = it->second;
                        out_units_.erase(it);
                        const bool drawn = out_ && *u.key == *key_;
                        if (drawn && from_ <= u.from && u.to <= to_ && failure_.empty())
                            failure_ = m;
                        else if (drawn && u.from < to_ && u.to > from_)
                            pending_.push_front({key_, std::max(u.from, from_), std::min(u.to, to_)});
                        break;
                    }
                --in_flight_[st.MPI_SOURCE];
                if (!failure_.empty()) pending_.clear();
                further_ = nullptr;
                looking_ahead_ = false;
                cv_.notify_all();
                continue;
            }
            Words w = receive_words(st.MPI_SOURCE, kValuesTag);
            lock.lock();
            auto it = out_units_.find(w[0]);
            if (it == out_units_.end()) continue;
            const OutUnit u = it->second;
            out_units_.erase(it);
            --in_flight_[u.rank];
            deliver(*u.key, u.from, Words(w.begin() + 2, w.end()), (double)w[1] * 1e-9);
        }
    }

    const int ranks_;
    Checkpoint *checkpoint_;
    Killer &killer_;
    std::mutex draw_lock_, m_;
    std::condition_variable cv_;
    std::thread thread_;
    bool stopping_ = false, looking_ahead_ = true;  // the latter off after a unit looked ahead failed
    std::string failure_;  // a black box's message from another rank, or the checkpoint's
    // The sequence being drawn, its values at hand (start -> values), and
    // those of other sequences (the checkpoint's, those looked ahead).
    std::shared_ptr<const ProbeKey> key_;
    std::map<long, Words> cache_;
    std::map<ProbeKey, std::map<long, Words>> stored_, kept_;  // kept_: the checkpoint's
    // The range being drawn: [from_, to_) into out_ (NULL: none).
    long from_ = 0, to_ = 0, missing_ = 0;
    UINT64 *out_ = nullptr;
    std::vector<char> filled_;
    Progress *progress_ = nullptr;
    // Looking ahead: along the first prime's sequence up to seq_ahead_; the first
    // prime's sequence (first_, drawn up to first_length_) and the first
    // further prime's (further_key_, handed out up to further_ahead_).
    std::shared_ptr<const ProbeKey> first_, further_key_;
    long seq_ahead_ = 0, first_length_ = 0, further_ahead_ = 0;
    bool further_stale_ = true;  // further_key_ to be guessed again
    std::function<ProbeSequence(long)> further_;
    std::vector<Queued> queue_;             // the batch of further primes being drawn
    std::deque<Pending> pending_;           // units to hand out
    std::map<UINT64, OutUnit> out_units_;  // units sent, by id
    std::vector<int> in_flight_;           // per rank
    UINT64 next_id_ = 0;
    double per_probe_ = 0;  // seconds, a running mean
    long read_back_ = 0, drawn_ = 0;  // probes found in the checkpoint, probes drawn
    std::vector<ProbeUnit> unsaved_;  // units drawn, not yet in the checkpoint
    Clock::time_point saved_at_ = Clock::now();
};

// The arguments that fix the probes: all but where the checkpoint is and
// how the work is spread; a compiled black box also by its file's checksum.
std::string job_text(int argc, char **argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--checkpoint" || a == "--threads" || a == "--test-kill-after") {
            ++i;
            continue;
        }
        if (a == "--quiet") continue;
        text += (text.empty() ? "" : " ") + a;
        if ((a == "--black-box" || a == "--file") && i + 1 < argc) {
            // A file by its contents (an expression read from standard input
            // comes through a file of another name each run).
            std::string file = argv[i + 1], symbol;
            if (a == "--black-box") split_black_box(argv[i + 1], file, symbol);
            FILE *in = fopen(file.c_str(), "rb");
            uint64_t h = fnv1a(nullptr, 0);
            if (in) {
                char buf[1 << 16];
                size_t n;
                while ((n = fread(buf, 1, sizeof buf, in)) > 0) h = fnv1a(buf, n, h);
                fclose(in);
            }
            text += (a == "--file" ? " (checksum " : " " + std::string(argv[i + 1]) + " (checksum ") +
                    std::to_string(h) + ")";
            ++i;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
    int rank = 0, ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    if (provided < MPI_THREAD_SERIALIZED && ranks > 1) {
        if (rank == 0) fprintf(stderr, "sparse-interp-mpi: this MPI serves no threads (MPI_THREAD_SERIALIZED)\n");
        MPI_Finalize();
        return 1;
    }
    // EXPR on standard input reaches rank 0 only: it gives the text to every
    // rank, which reads it from a file of its own.
    std::vector<char *> args(argv, argv + argc);
    std::string input_file;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-") == 0) {
            std::string text;
            if (rank == 0) {
                char buf[1 << 16];
                size_t n;
                while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
            }
            UINT64 size = text.size();
            MPI_Bcast(&size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
            text.resize(size);
            MPI_Bcast(&text[0], (int)size, MPI_CHAR, 0, MPI_COMM_WORLD);
            char path[] = "/tmp/sparse-interp-mpi-input-XXXXXX";
            const int fd = mkstemp(path);
            if (fd >= 0) {
                if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) path[0] = '\0';
                close(fd);
                input_file = path;
            }
            static char file_option[] = "--file";
            if (i > 1 && strcmp(argv[i - 1], "--file") == 0) {
                args[i] = &input_file[0];
            } else {
                args[i] = file_option;
                args.insert(args.begin() + i + 1, &input_file[0]);
            }
            break;
        }
    argc = (int)args.size();
    args.push_back(nullptr);
    argv = args.data();
    std::string checkpoint_dir;
    Killer killer;
    int worker_status = 0;  // the exit status of a rank but 0, as rank 0 gives it
    ToolHooks hooks;
    hooks.program = "sparse-interp-mpi";
    hooks.usage = kUsage;
    hooks.silent = rank != 0;
    hooks.option = [&](const std::string &a, const std::function<std::string()> &value) {
        if (a == "--checkpoint") {
            checkpoint_dir = value();
            if (checkpoint_dir.empty()) refuse_input("--checkpoint needs a directory");
            return true;
        }
        if (a == "--test-kill-after") {  // tests: rank 0 dies once this many units are kept
            const std::string v = value();
            killer.after = std::max(1L, atol(v.c_str()));
            return true;
        }
        return false;
    };
    hooks.run = [&](SPARSEINTERP *job, SPARSEINTERP_BOX box, void *ctx, int threads) -> int {
        if (rank != 0) killer.after = 0;
        const CallbackBox f(box, ctx);
        if (rank != 0) {
            worker_status = serve(f, threads);
            return kNoResult;
        }
        std::unique_ptr<Checkpoint> checkpoint;
        std::vector<ProbeUnit> kept;
        try {
            if (!checkpoint_dir.empty()) checkpoint.reset(new Checkpoint(checkpoint_dir, job_text(argc, argv), &kept));
        } catch (...) {
            stop_ranks(ranks, 2);
            throw;
        }
        Coordinator coordinator(ranks, checkpoint.get(), std::move(kept), killer);
        set_probes(job, &coordinator);
        const int status = sparseinterp_run(job, box, ctx);
        // The tool's exit status of the engine's (0, 2 refused, else 1).
        coordinator.finish(status == SPARSEINTERP_OK ? 0 : status == SPARSEINTERP_REFUSED ? 2 : 1);
        bool quiet = false;
        for (int i = 1; i < argc; ++i) quiet |= strcmp(argv[i], "--quiet") == 0;
        if (checkpoint && !quiet)
            fprintf(stderr, "sparse-interp-mpi: checkpoint '%s': %ld probes read back, %ld drawn\n",
                    checkpoint_dir.c_str(), coordinator.read_back(), coordinator.drawn());
        set_probes(job, nullptr);
        return status;
    };
    const int status = tool_main(argc, argv, hooks);
    if (!input_file.empty()) unlink(input_file.c_str());
    MPI_Finalize();
    return rank == 0 ? status : std::max(status, worker_status);
}
