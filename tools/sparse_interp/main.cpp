// sparse-interp: recovers the expanded polynomial behind an expression that
// it may only evaluate modulo primes at points (a black box), by Ben-Or/
// Tiwari sparse interpolation on the library's kernels.
//
//   sparse-interp [options] EXPR | - | --file F
//
// Run with --help for the options. The result goes to standard output in the
// syntax of the input; the phase times, the progress line and messages go to
// standard error. Exit status: 0 success, 1 the recovery or its check failed,
// 2 bad input or usage.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "expr.h"
#include "field.h"
#include "interp.h"

using namespace sparse_interp;

namespace {

// Goes to standard output for --help and to standard error after a command-line mistake. The
// defaults quoted are plain text: the 60 for --bits is set separately in main, so the two must
// change together.
const char kUsage[] =
    "usage: sparse-interp [options] EXPR\n"
    "       sparse-interp [options] -          EXPR read from standard input\n"
    "       sparse-interp [options] --file F   EXPR read from the file F\n"
    "Recovers the expanded polynomial behind EXPR, evaluating it only modulo primes.\n"
    "EXPR, e.g. \"(x + 2*y - 1)^5 - x*y\": integers of any size, names, ( ) and\n"
    "  ^ or **  power (binds tightest, one per factor): x^3, x**3, x^(3), (x+1)^2\n"
    "  *        product\n"
    "  + -      sum and difference (loosest); a sign may also open a factor:\n"
    "           -x^2 is -(x^2), x*-y, x + -3*y, (-x)^3\n"
    "  Exponents are integers >= 0; [..] is a packed polynomial; blanks and\n"
    "  newlines are ignored. The result is printed in this syntax: give a long one\n"
    "  back through - or --file F.\n"
    "options:\n"
    "  --file F             read EXPR from the file F (of any size)\n"
    "  --degree D           degree bound D in every variable (default: from EXPR)\n"
    "  --random T,N,D,SEED  a random flat polynomial instead of EXPR: T terms in\n"
    "                       x1..xN, degree <= D in each variable\n"
    "  --bits B             coefficients of --random below 2^B in size (default 60)\n"
    "  --mod P              recover modulo the prime P < 2^63 instead of over Z\n"
    "  --threads N          evaluate on N threads (default 1)\n"
    "  --seed S             seed of the tool's own random choices (default 1)\n"
    "  --example            a built-in example of a few hundred terms\n"
    "  --max-terms N        at most N terms (default 10000000): an input whose\n"
    "                       structure allows more is refused at once (exit 2),\n"
    "                       a run whose values show more stops (exit 1)\n"
    "  --max-work W         at most about W word operations (default 1e12, a\n"
    "                       quarter of an hour or so on one thread): refused at\n"
    "                       once (exit 2) when the structure's bounds ask for\n"
    "                       more, stopped (exit 1) when the terms found do\n"
    "  --quiet              no phase table, no check line and no progress line\n"
    "Exit status: 0 success; 1 the recovery or its check failed, or the values\n"
    "passed a limit (the input was accepted, the run ended without a result);\n"
    "2 bad input or usage, or a job refused by the limits before any value.\n";

// Parsed by read_expression just like text from the user. The first power gives 330 monomials
// (degree at most 7 in four variables) and the second 15, of which 10 coincide, so at most 335
// terms result. The coefficient of y^7 alone has 140 digits, far beyond one 63-bit prime, so the
// run has to combine several.
const char kExample[] =
    "(12345678901234567890*x - 98765432109876543210*y + 55555555555555555555*z + 3*w - 7)^7"
    " + (x*y - z*w + 31415926535897932384626433832795)^4";

// A mistake in the command line, kept apart from InputError so that main adds the usage text to
// the message for this kind alone. Both end with status 2.
struct Usage : std::runtime_error {
    explicit Usage(const std::string &m) : std::runtime_error(m) {}
};

// Parses the whole of text as a decimal integer within lo and hi, both included, or throws Usage
// naming the option.
long long number(const char *option, const std::string &text, long long lo, long long hi) {
    char *end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so a value left by
    // an earlier call would reject good input.
    errno = 0;
    long long v = strtoll(text.c_str(), &end, 10);
    // The empty string needs its own test, since strtoll returns 0 for it with end at the
    // terminator. For "12k" end stops at the k, and for 99999999999999999999 errno is set.
    if (text.empty() || errno || *end || v < lo || v > hi)
        throw Usage(std::string(option) + " needs an integer in [" + std::to_string(lo) + ", " + std::to_string(hi) +
                    "], not '" + text + "'");
    return v;
}

// The whole of the file at path, or of standard input for "-".
std::string read_input(const std::string &path) {
    const bool standard = path == "-";
    const std::string name = standard ? "standard input" : "'" + path + "'";
    FILE *in = standard ? stdin : fopen(path.c_str(), "rb");
    if (!in) throw InputError("cannot open " + name + ": " + strerror(errno));
    std::string text;
    char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
    // fread returns 0 both at the end of the input and on an error, and ferror tells them apart.
    // errno is saved here because fclose may overwrite it.
    const int error = ferror(in) ? errno : 0;
    if (!standard) fclose(in);
    if (error) throw InputError("cannot read " + name + ": " + strerror(error));
    return text;
}

// Prints "<phase> <done>/<total>" on standard error while a run longer than
// a second goes on: in place on a terminal, a line a second otherwise.
class Monitor {
public:
    // Members are initialised in the order of their declaration, so the mutex, the condition
    // variable and the flags exist before the thread enters run().
    explicit Monitor(Progress &p) : progress_(p), tty_(isatty(2)), thread_([this] { run(); }) {}
    ~Monitor() {
        {
            // stop_ changes under the mutex, otherwise the thread could test it, miss the
            // notification and sleep out its full interval.
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        // Joining first makes it sound to read printed_ without the lock, and no later line can
        // appear after the blanking.
        thread_.join();
        if (printed_ && tty_) fprintf(stderr, "\r%60s\r", "");
    }

private:
    void run() {
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        std::unique_lock<std::mutex> lock(m_);
        // Wakes every 200 ms to redraw, or at once when stop_ is set, which ends the loop. The
        // mutex is released during the wait and held while printing.
        while (!cv_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) {
            auto now = std::chrono::steady_clock::now();
            if (now - start < std::chrono::seconds(1)) continue;
            // A terminal line is redrawn in place at each wake-up, while a log or pipe gets at
            // most one line a second.
            if (!tty_ && now - last < std::chrono::seconds(1)) continue;
            last = now;
            double s = std::chrono::duration<double>(now - start).count();
            long done = progress_.done, total = progress_.total;
            // A total of 0 marks a phase that cannot be counted, such as Berlekamp-Massey, so just
            // its name and the time are shown. The trailing blanks on a terminal cover the remains
            // of a longer line.
            if (total > 0)
                fprintf(stderr, "%ssparse-interp: %.1f s, %s %ld/%ld%s", tty_ ? "\r" : "", s,
                        progress_.phase.load(), done, total, tty_ ? "    " : "\n");
            else
                fprintf(stderr, "%ssparse-interp: %.1f s, %s%s", tty_ ? "\r" : "", s, progress_.phase.load(),
                        tty_ ? "            " : "\n");
            fflush(stderr);
            printed_ = true;
        }
    }
    Progress &progress_;
    bool tty_, printed_ = false, stop_ = false;
    std::mutex m_;
    std::condition_variable cv_;
    // Must stay the last member: run() uses the ones above as soon as the thread starts.
    std::thread thread_;
};

// The phase times add up over repeated attempts in interpolate, whereas total is the wall time
// measured by main, so the rows need not sum to it.
void print_phases(const Phases &t, double total, const Expression &e, const Settings &s) {
    fprintf(stderr, "phase              seconds\n");
    fprintf(stderr, "evaluation        %8.3f   %ld values\n", t.evaluation, t.values);
    fprintf(stderr, "Berlekamp-Massey  %8.3f\n", t.berlekamp_massey);
    fprintf(stderr, "roots             %8.3f\n", t.roots);
    fprintf(stderr, "logarithms        %8.3f\n", t.logarithms);
    fprintf(stderr, "solve             %8.3f\n", t.solve);
    fprintf(stderr, "reconstruction    %8.3f   %d prime%s\n", t.reconstruction, t.primes, t.primes == 1 ? "" : "s");
    fprintf(stderr, "check             %8.3f\n", t.check);
    fprintf(stderr, "total             %8.3f   %d term%s, %zu variable%s, %d thread%s\n", total, t.terms,
            t.terms == 1 ? "" : "s", e.names.size(), e.names.size() == 1 ? "" : "s", s.threads,
            s.threads == 1 ? "" : "s");
}

}  // namespace

// Works in three stages: options and input fill e and settings, interpolate recovers the terms
// through the black box, and the result is printed. Standard output receives nothing but the
// result or the help text.
int main(int argc, char **argv) {
    Expression e;
    Settings settings;
    bool quiet = false;
    try {
        std::string text, random, source;  // source: the file of EXPR, "-" for standard input
        // have_text is set by EXPR, - and --file alike, and read says that the text must still be
        // fetched from source.
        bool have_text = false, read = false, example = false;
        // -1 means that --degree was not given, as 0 is a valid bound.
        long long degree = -1, bits = 60;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            // Advances the loop's own i, so the value is consumed here and is not taken for an
            // option even when it starts with a dash.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw Usage(a + " needs a value");
                return argv[++i];
            };
            if (a == "-h" || a == "--help") {
                fputs(kUsage, stdout);
                return 0;
            } else if (a == "--degree") {
                degree = number("--degree", value(), 0, 1LL << 62);
            } else if (a == "--file") {
                if (have_text) throw Usage("one expression only (quote it)");
                source = value();
                have_text = read = true;
            } else if (a == "--random") {
                random = value();
            } else if (a == "--bits") {
                bits = number("--bits", value(), 1, 1 << 20);
            } else if (a == "--mod") {
                settings.modular = true;
                // The upper limit is 2^63 - 1, the largest long long.
                settings.modulus = (UINT64)number("--mod", value(), 2, (long long)(~0ULL >> 1));
                if (!is_prime(settings.modulus)) throw Usage("--mod needs a prime below 2^63");
            } else if (a == "--max-terms") {
                settings.max_terms = (long)number("--max-terms", value(), 1, 1LL << 29);
            } else if (a == "--max-work") {
                std::string w = value();
                char *end = nullptr;
                double v = strtod(w.c_str(), &end);
                // Written as a negation so that NaN is refused too. Unlike number(), this accepts
                // forms such as 1e12.
                if (w.empty() || *end || !(v >= 1))
                    throw Usage("--max-work needs a number of word operations >= 1, not '" + w + "'");
                settings.max_work = v;
            } else if (a == "--threads") {
                settings.threads = (int)number("--threads", value(), 1, 1024);
            } else if (a == "--seed") {
                settings.seed = (uint64_t)number("--seed", value(), 0, (long long)(~0ULL >> 1));
            } else if (a == "--example") {
                example = true;
            } else if (a == "--quiet") {
                quiet = true;
            } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
                // Two dashes are needed to land here, so an expression such as -x^2 falls through
                // to the next branch.
                throw Usage("unknown option " + a);
            } else if (!have_text) {
                (a == "-" ? source : text) = a;
                have_text = true;
                read = a == "-";
            } else {
                throw Usage("one expression only (quote it)");
            }
        }
        // The three flags add as integers: --example together with an EXPR gives 2, and no source
        // at all gives 0.
        if (example + have_text + !random.empty() != 1)
            throw Usage("give exactly one of EXPR, -, --file F, --random T,N,D,SEED, --example");
        if (!random.empty()) {
            long long v[4];
            size_t at = 0;
            for (int k = 0; k < 4; ++k) {
                // The first three fields end at a comma and the fourth at the end of the string,
                // where a further comma is refused. For "5,2,3,7" the ends are 1, 3, 5 and 7.
                size_t comma = k < 3 ? random.find(',', at) : random.size();
                if (comma == std::string::npos || (k == 3 && random.find(',', at) != std::string::npos))
                    throw Usage("--random needs T,N,D,SEED");
                // T, N and D are capped at 2^30, which lets N be narrowed to int below, while the
                // seed may use all 63 bits.
                v[k] = number("--random", random.substr(at, comma - at), 0, k == 3 ? (long long)(~0ULL >> 1) : 1 << 30);
                at = comma + 1;
            }
            // Tested after all options are parsed, so --max-terms counts wherever it stands, and
            // before any polynomial is built.
            if (v[0] > settings.max_terms)
                throw InputError("too many terms: --random asks for " + std::to_string(v[0]) + ", above --max-terms " +
                                 std::to_string(settings.max_terms));
            random_expression(v[0], (int)v[1], v[2], (uint64_t)v[3], (int)bits, e);
        } else {
            if (example) fprintf(stderr, "example: %s\n", kExample);
            if (read) text = read_input(source);
            read_expression(example ? kExample : text, e);
        }
        // Waits until the expression is read because the number of variables is unknown before. It
        // replaces the bounds from the structure, even by smaller ones, so a D below the true
        // degree can surface later as a failed recovery.
        if (degree >= 0) e.degree.assign(e.names.size(), degree);
    } catch (const Usage &u) {
        fprintf(stderr, "sparse-interp: %s\n%s", u.what(), kUsage);
        return 2;
    } catch (const InputError &err) {
        fprintf(stderr, "sparse-interp: %s\n", err.what());
        return 2;
    }

    Problem problem;
    problem.nvars = (int)e.names.size();
    problem.degree = e.degree;
    // Sizes the first batch of further primes in integer_coefficients: a bound of 100 bits gives
    // ceil(101 / 62) = 2.
    problem.log2_coeff = e.log2_coeff;
    problem.term_bound = e.terms;
    Progress progress;
    // Set even with --quiet, when the counters are updated but not displayed. settings keeps a
    // bare pointer, so progress has to outlive the interpolate call.
    settings.progress = &progress;
    Phases times;
    std::vector<Term> terms;
    auto t0 = std::chrono::steady_clock::now();
    try {
        Eval64sBox box(e);
        // Destroyed on leaving the try block, also when an exception unwinds it, so the progress
        // line is wiped before a handler prints its message.
        std::unique_ptr<Monitor> monitor(quiet ? nullptr : new Monitor(progress));
        terms = interpolate(box, problem, settings, times);
    } catch (const Refusal &f) {
        fprintf(stderr, "sparse-interp: %s\n", f.what());
        return 2;
    } catch (const Failure &f) {
        // The status depends on the first 12 characters of the message, which match the one thrown
        // by the Kronecker constructor. Rewording that message would change the exit status.
        fprintf(stderr, "sparse-interp: %s\n", f.what());
        // A bound beyond any 63-bit prime is bad input, not a failed recovery.
        return strncmp(f.what(), "degree bound", 12) == 0 ? 2 : 1;
    } catch (const std::exception &x) {  // out of memory, or a fault of the tool itself
        fprintf(stderr, "sparse-interp: internal error: %s\n", x.what());
        return 1;
    }
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string out = format_polynomial(terms, e.names);
    fwrite(out.data(), 1, out.size(), stdout);
    fputc('\n', stdout);
    // Flushed before the report, so that the result comes first when both streams go to the same
    // place.
    fflush(stdout);
    if (!quiet) {
        fprintf(stderr, "checked: the result agrees with the expression at %d random point%s modulo the prime %llu\n",
                times.check_points, times.check_points == 1 ? "" : "s", (unsigned long long)times.check_prime);
        print_phases(times, total, e, settings);
    }
    return 0;
}
