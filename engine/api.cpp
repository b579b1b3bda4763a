// api.cpp -- the C interface of sparseinterp.h over the engine's C++ form:
// a job holds the problem, the settings and the last run's result or error
// text; no exception leaves a function of the interface.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "field.h"
#include "interp.h"
#include "sparseinterp.h"

using namespace sparse_interp;

// Setters write `problem` and `settings`; a run reads them and fills `times`, `exps`, `coeffs` and
// `error`. `settings` holds pointers to this object's own `progress` and `cancel`, so a job has to
// stay at one address for its whole life.
struct SPARSEINTERP {
    Problem problem;
    Settings settings;
    // Found when the job is made but reported by each run, since sparseinterp_new can return only
    // a pointer.
    std::string invalid;  // why the problem is bad input, "" when it is not
    std::atomic<bool> cancel{false};
    Progress progress;
    std::string error;
    Phases times;
    // Row after row in the order of `coeffs`: with 3 variables, term 2 has words 6 to 8.
    std::vector<long long> exps;  // terms * nvars
    // One text per term. Its size is the term count, which holds even without variables, when
    // `exps` stays empty.
    std::vector<std::string> coeffs;
};

namespace {

// The message a black box leaves before it fails, on its own thread.
thread_local std::string box_message;
// Kept apart from the text so that an empty message still counts as one given.
thread_local bool box_message_set = false;

}  // namespace

// The C black box as the engine's: a non-zero return becomes BoxError with
// the message the box gave.
void sparse_interp::CallbackBox::evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const {
    // Drops a message left by an earlier call on this thread that then returned 0; it would
    // otherwise be reported for a later failure.
    box_message_set = false;
    // UINT64 and uint64_t are both the unsigned 64-bit word.
    int r = f_(ctx_, reinterpret_cast<const uint64_t *>(points), count, reinterpret_cast<uint64_t *>(values),
               (uint64_t)p);
    if (r != 0) {
        std::string m = box_message_set ? box_message : "the black box failed (returned " + std::to_string(r) + ")";
        box_message_set = false;
        throw BoxError(m);
    }
}

void sparse_interp::set_probes(SPARSEINTERP *job, Probes *probes) { job->settings.probes = probes; }

namespace {

// Copying the message may run out of memory; the status is still returned then, and `error` keeps
// its previous text.
int refuse(SPARSEINTERP *job, const std::string &message) {
    try {
        job->error = message;
    } catch (...) {
    }
    return SPARSEINTERP_REFUSED;
}

// Clears the text of an earlier refusal, so that `error` speaks of the latest call.
int accept(SPARSEINTERP *job) {
    job->error.clear();
    return SPARSEINTERP_OK;
}

// The terms by total degree descending, then by exponents descending.
bool before(const Term &a, const Term &b) {
    // For example, exponents (2, 1) and (0, 3) both total 3, so the second comparison puts (2, 1)
    // first.
    long long da = 0, db = 0;
    for (long long e : a.exps) da += e;
    for (long long e : b.exps) db += e;
    if (da != db) return da > db;
    return a.exps > b.exps;
}

}  // namespace

extern "C" {

// Null means that memory ran out. Bad bounds still give a job, whose runs are refused with the
// reason. The bounds are copied, so the caller's array is not needed afterwards.
SPARSEINTERP *sparseinterp_new(int nvars, const long long *degree) {
    SPARSEINTERP *job = new (std::nothrow) SPARSEINTERP;
    if (!job) return nullptr;
    try {
        if (nvars < 0)
            job->invalid = "the number of variables must be >= 0, not " + std::to_string(nvars);
        else if (nvars > 0 && !degree)
            job->invalid = "no degree bounds given";
        else {
            job->problem.nvars = nvars;
            job->problem.degree.assign(degree, degree + nvars);
            // Stops at the first negative bound, so the message names the lowest such variable.
            for (int v = 0; v < nvars && job->invalid.empty(); ++v)
                if (degree[v] < 0)
                    job->invalid = "degree bound " + std::to_string(degree[v]) + " of variable " + std::to_string(v) +
                                   ": bounds must be >= 0";
        }
        job->settings.progress = &job->progress;
        job->settings.cancel = &job->cancel;
    } catch (...) {
        delete job;
        return nullptr;
    }
    return job;
}

void sparseinterp_free(SPARSEINTERP *job) { delete job; }

int sparseinterp_set_coeff_bits(SPARSEINTERP *job, double log2_coeff) {
    // Only NaN differs from itself. A refused value leaves the earlier setting in place, here and
    // in the other setters.
    if (!(log2_coeff == log2_coeff) || log2_coeff > 1e15) return refuse(job, "coefficient size hint out of range");
    job->problem.log2_coeff = log2_coeff;
    return accept(job);
}

int sparseinterp_set_term_bound(SPARSEINTERP *job, double terms) {
    if (!(terms == terms)) return refuse(job, "term bound is not a number");
    job->problem.term_bound = terms;
    return accept(job);
}

int sparseinterp_set_threads(SPARSEINTERP *job, int threads) {
    if (threads < 1 || threads > 1024) return refuse(job, "threads must lie in [1, 1024]");
    job->settings.threads = threads;
    return accept(job);
}

int sparseinterp_set_seed(SPARSEINTERP *job, uint64_t seed) {
    job->settings.seed = seed;
    return accept(job);
}

int sparseinterp_set_modulus(SPARSEINTERP *job, uint64_t p) {
    // Zero is no modulus but the way back to a run without one.
    if (p == 0) {
        job->settings.modular = false;
        job->settings.modulus = 0;
        return accept(job);
    }
    // The shift is non-zero from 2^63 on and is tested first, so is_prime sees only values below
    // that.
    if (p >> 63 || !is_prime(p)) return refuse(job, "the modulus must be a prime below 2^63");
    job->settings.modular = true;
    job->settings.modulus = p;
    return accept(job);
}

int sparseinterp_set_rational(SPARSEINTERP *job, int on) {
    job->settings.rational = on != 0;
    return accept(job);
}

int sparseinterp_set_max_terms(SPARSEINTERP *job, long terms) {
    if (terms < 1 || terms > (1L << 29)) return refuse(job, "max terms must lie in [1, 2^29]");
    job->settings.max_terms = terms;
    return accept(job);
}

int sparseinterp_set_max_work(SPARSEINTERP *job, double work) {
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    if (!(work >= 1)) return refuse(job, "max work must be a number >= 1");
    job->settings.max_work = work;
    return accept(job);
}

// The previous result is dropped before anything is checked, so even a refused run invalidates
// pointers handed out for earlier terms.
int sparseinterp_run(SPARSEINTERP *job, SPARSEINTERP_BOX box, void *ctx) {
    int status = SPARSEINTERP_OK;
    job->times = Phases();
    job->exps.clear();
    job->coeffs.clear();
    job->error.clear();
    try {
        if (!job->invalid.empty()) {
            status = refuse(job, job->invalid);
        } else if (!box) {
            status = refuse(job, "no black box given");
        } else if (job->cancel.load()) {
            // A cancel requested before the run began ends it here, before the box is called.
            throw Cancelled();
        } else {
            job->progress.start("starting", 0);
            CallbackBox f(box, ctx);
            std::vector<Term> terms = interpolate(f, job->problem, job->settings, job->times);
            std::sort(terms.begin(), terms.end(), before);
            job->exps.reserve(terms.size() * job->problem.nvars);
            job->coeffs.reserve(terms.size());
            for (const Term &t : terms) {
                job->exps.insert(job->exps.end(), t.exps.begin(), t.exps.end());
                // An integer is written as "-3", a fraction as "-3/4".
                job->coeffs.push_back(t.den == 1 ? t.coeff.get_str() : t.coeff.get_str() + "/" + t.den.get_str());
            }
            job->progress.start("done", 0);
        }
    } catch (const std::bad_alloc &) {
        status = SPARSEINTERP_NO_MEMORY;
        job->error = "out of memory";
    } catch (const Refusal &e) {
        status = SPARSEINTERP_REFUSED;
        job->error = e.what();
    } catch (const BoxError &e) {
        status = SPARSEINTERP_CALLBACK;
        job->error = e.what();
    } catch (const Cancelled &e) {
        status = SPARSEINTERP_CANCELLED;
        job->error = e.what();
    } catch (const Failure &e) {
        status = SPARSEINTERP_FAILED;
        job->error = e.what();
    } catch (const std::exception &e) {
        // std::bad_alloc is a std::exception as well, so its handler has to stand above this one.
        status = SPARSEINTERP_FAILED;
        job->error = std::string("internal error: ") + e.what();
    } catch (...) {
        status = SPARSEINTERP_FAILED;
        job->error = "internal error";
    }
    // The arrays may be partly filled if memory ran out while copying terms. They are emptied so
    // that a failed run shows no terms; `times` is kept.
    if (status != SPARSEINTERP_OK) {
        job->exps.clear();
        job->coeffs.clear();
        job->progress.start("failed", 0);
    }
    // Reset on success and failure alike: one request stops at most one run, and the job can be
    // run again.
    job->cancel = false;
    return status;
}

// To be called by the box on the thread it was invoked on, before it returns non-zero. Text beyond
// 1000 bytes is cut; if the copy fails, the flag goes down and the default message is used.
void sparseinterp_box_error(const char *message) {
    try {
        box_message.assign(message ? message : "", message ? strnlen(message, 1000) : 0);
        box_message_set = true;
    } catch (...) {
        box_message_set = false;
    }
}

// Only sets an atomic flag, so another thread may call it during a run, as long as the job is not
// freed.
void sparseinterp_cancel(SPARSEINTERP *job) { job->cancel = true; }

// Either pointer may be null. The three values are read one after another, so a change of phase in
// between can mix old and new.
const char *sparseinterp_progress(const SPARSEINTERP *job, long *done, long *total) {
    if (done) *done = job->progress.done;
    if (total) *total = job->progress.total;
    return job->progress.phase.load();
}

// The text belongs to the job and may change with the next setter or run, so a caller who needs it
// longer must copy it.
const char *sparseinterp_error(const SPARSEINTERP *job) { return job->error.c_str(); }

long sparseinterp_terms(const SPARSEINTERP *job) { return (long)job->coeffs.size(); }

const long long *sparseinterp_exponents(const SPARSEINTERP *job, long k) {
    if (k < 0 || k >= (long)job->coeffs.size()) return nullptr;
    static const long long none = 0;  // a constant term of a job without variables
    // Without variables `exps` is empty; the address of `none` keeps null reserved for an index
    // out of range.
    return job->problem.nvars ? job->exps.data() + (size_t)k * job->problem.nvars : &none;
}

const char *sparseinterp_coefficient(const SPARSEINTERP *job, long k) {
    if (k < 0 || k >= (long)job->coeffs.size()) return nullptr;
    return job->coeffs[k].c_str();
}

// Times of the last run, including one that failed; an unknown phase gives 0.
double sparseinterp_seconds(const SPARSEINTERP *job, int phase) {
    const Phases &t = job->times;
    switch (phase) {
        case SPARSEINTERP_EVALUATION: return t.evaluation;
        case SPARSEINTERP_BERLEKAMP_MASSEY: return t.berlekamp_massey;
        case SPARSEINTERP_ROOTS: return t.roots;
        case SPARSEINTERP_LOGARITHMS: return t.logarithms;
        case SPARSEINTERP_SOLVE: return t.solve;
        case SPARSEINTERP_RECONSTRUCTION: return t.reconstruction;
        case SPARSEINTERP_CHECK: return t.check;
        default: return 0;
    }
}

uint64_t sparseinterp_count(const SPARSEINTERP *job, int which) {
    const Phases &t = job->times;
    switch (which) {
        case SPARSEINTERP_VALUES: return (uint64_t)t.values;
        case SPARSEINTERP_PRIMES: return (uint64_t)t.primes;
        case SPARSEINTERP_TERMS: return (uint64_t)t.terms;
        case SPARSEINTERP_CHECK_POINTS: return (uint64_t)t.check_points;
        case SPARSEINTERP_CHECK_PRIME: return (uint64_t)t.check_prime;
        case SPARSEINTERP_SHIFTED_VALUES: return (uint64_t)t.shifted_values;
        case SPARSEINTERP_ATTEMPTS: return (uint64_t)t.attempts;
        default: return 0;
    }
}

}  // extern "C"
