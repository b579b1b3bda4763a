// sparse-interp: recovers the expanded polynomial behind an expression that
// it may only evaluate modulo primes at points (a black box), by Ben-Or/
// Tiwari sparse interpolation: a front end over libsparseinterp, whose
// black box is an expression of the stand-in host evaluated by eval64s, or a
// compiled function loaded from a shared object.
//
//   sparse-interp [options] EXPR | - | --file F | --black-box FILE.so[:SYMBOL] | --det M,V,SEED
//
// Run with --help for the options. The result goes to standard output in the
// syntax of the input; the phase times, the progress line and messages go to
// standard error. Exit status: 0 success, 1 the recovery or its check failed
// (or the black box did), 2 bad input or usage.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "black_box_determinant.h"
#include "expr.h"
#include "sparseinterp.h"
#include "tool.h"

using namespace sparse_interp;

namespace {

// The default values quoted here repeat the initial values in tool_main (10000000 terms, 1e12 word
// operations, 60 bits, one thread, seed 1), so change both together. tool_main puts the running
// program's name in place of the one before "[options]", which works only while that text keeps
// this exact spelling.
const char kUsage[] =
    "usage: sparse-interp [options] EXPR\n"
    "       sparse-interp [options] -          EXPR read from standard input\n"
    "       sparse-interp [options] --file F   EXPR read from the file F\n"
    "       sparse-interp [options] --black-box FILE.so[:SYMBOL] --vars N --degree D\n"
    "       sparse-interp [options] --det M,V,SEED\n"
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
    "  --black-box FILE.so[:SYMBOL]\n"
    "                       a compiled black box instead of EXPR: SYMBOL (default\n"
    "                       black_box) in the shared object FILE.so, a C function\n"
    "                       int SYMBOL(void *ctx, const uint64_t *points, long count,\n"
    "                                  uint64_t *values, uint64_t p)\n"
    "                       that sets values[k] to f at the k-th point (N residues)\n"
    "                       mod p for k < count and returns 0 (non-zero: failure),\n"
    "                       on several threads at once; ctx is NULL. Its variables\n"
    "                       are x1..xN; it needs --vars and --degree or --degrees\n"
    "  --vars N             the number of variables of --black-box (1 or more; an\n"
    "                       expression has at most 63, the stand-in host's limit)\n"
    "  --degrees D1,...,DN  degree bound per variable of --black-box\n"
    "  --det M,V,SEED       the determinant of an M x M matrix of random linear\n"
    "                       forms in x1..xV (coefficients in [-9, 9] drawn from\n"
    "                       SEED) instead of EXPR, evaluated by elimination mod p:\n"
    "                       degree M, at most C(M+V-1, V-1) terms, M^3/3 products\n"
    "                       a point whatever its number of terms (a benchmark).\n"
    "                       The same black box as examples/black_box_determinant.c\n"
    "  --rational           rational coefficients, printed a/b in lowest terms\n"
    "                       (1/3*x - 2/7*y): the syntax of EXPR has no division,\n"
    "                       so such a result cannot be given back as EXPR. Without\n"
    "                       it a rational polynomial is an error (exit 1)\n"
    "  --quiet              no phase table, no check line and no progress line\n"
    "Exit status: 0 success; 1 the recovery or its check failed, the values\n"
    "passed a limit or the compiled black box failed (the input was accepted, the\n"
    "run ended without a result);\n"
    "2 bad input or usage, or a job refused by the limits before any value.\n";

// The first power has five summands, so it expands to at most C(11, 4) = 330 monomials. The second
// adds at most the five of degree 8, x^a*y^a*z^b*w^b with a + b = 4. The coefficient of y^7 has
// 140 digits, far more than a machine word holds.
const char kExample[] =
    "(12345678901234567890*x - 98765432109876543210*y + 55555555555555555555*z + 3*w - 7)^7"
    " + (x*y - z*w + 31415926535897932384626433832795)^4";

// A mistake in the command line itself. tool_main prints the usage text after the message of a
// Usage but only the message of an InputError; both end with status 2.
struct Usage : std::runtime_error {
    explicit Usage(const std::string &m) : std::runtime_error(m) {}
};

// Reads the whole of text as one decimal integer in [lo, hi] or throws a Usage that names the
// option. Text after the digits is refused, so 1e6 or 12x does not pass as 1 or 12.
long long number(const char *option, const std::string &text, long long lo, long long hi) {
    char *end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    long long v = strtoll(text.c_str(), &end, 10);
    // The test for empty text is needed because strtoll then stops at the terminating zero, so
    // *end alone would accept it as 0.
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
    // errno is saved before fclose, which may change it. The loop above ends the same way on end
    // of file and on an error; only ferror tells them apart.
    const int error = ferror(in) ? errno : 0;
    // Standard input was not opened here, so it is left open.
    if (!standard) fclose(in);
    if (error) throw InputError("cannot read " + name + ": " + strerror(error));
    return text;
}

// Prints "<phase> <done>/<total>" on standard error while a run longer than
// a second goes on: in place on a terminal, a line a second otherwise.
class Monitor {
public:
    // The thread starts inside the constructor and reads the other members at once, so they must
    // all be set up by then; see the order of the fields. The job must outlive the Monitor, which
    // holds only a pointer to it.
    Monitor(const SPARSEINTERP *job, const char *program)
        : job_(job), program_(program), tty_(isatty(2)), thread_([this] { run(); }) {}
    ~Monitor() {
        {
            // stop_ is set under the mutex so that the change cannot fall between the thread's
            // test of it and its wait, where the notification would be lost.
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
        // After the join nothing else touches printed_, so it is read without the lock. On a
        // terminal the line is overwritten with 60 blanks and the cursor goes back to the first
        // column, ready for the next message.
        if (printed_ && tty_) fprintf(stderr, "\r%60s\r", "");
    }

private:
    void run() {
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        std::unique_lock<std::mutex> lock(m_);
        // Wakes five times a second, or at once when the destructor sets stop_, so a short run
        // does not wait out the 200 ms before it ends. The lock is held except during the wait
        // itself.
        while (!cv_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) {
            auto now = std::chrono::steady_clock::now();
            if (now - start < std::chrono::seconds(1)) continue;
            // A terminal line is redrawn at each wake-up; a log file or pipe gets a new line only
            // after a full second.
            if (!tty_ && now - last < std::chrono::seconds(1)) continue;
            last = now;
            double s = std::chrono::duration<double>(now - start).count();
            long done = 0, total = 0;
            const char *phase = sparseinterp_progress(job_, &done, &total);
            // A total of 0 means there is no count to show for the phase, so only its name is
            // printed. The blanks at the end cover what a longer line before it may have left on
            // the terminal.
            if (total > 0)
                fprintf(stderr, "%s%s: %.1f s, %s %ld/%ld%s", tty_ ? "\r" : "", program_, s, phase, done, total,
                        tty_ ? "    " : "\n");
            else
                fprintf(stderr, "%s%s: %.1f s, %s%s", tty_ ? "\r" : "", program_, s, phase,
                        tty_ ? "            " : "\n");
            fflush(stderr);
            printed_ = true;
        }
    }
    const SPARSEINTERP *job_;
    const char *program_;
    // printed_ and stop_ have their initial values before thread_ starts, since members are
    // initialized in the order of declaration.
    bool tty_, printed_ = false, stop_ = false;
    std::mutex m_;
    std::condition_variable cv_;
    // Must stay the last member: run() uses the mutex, the condition variable and the flags as
    // soon as the thread exists.
    std::thread thread_;
};

// Writes the phase table from the engine's own counters; total is the wall time measured by
// tool_main, so the phases need not add up to it.
void print_phases(const SPARSEINTERP *job, double total, int nvars, int threads) {
    auto sec = [&](int phase) { return sparseinterp_seconds(job, phase); };
    const unsigned long long values = sparseinterp_count(job, SPARSEINTERP_VALUES),
                             primes = sparseinterp_count(job, SPARSEINTERP_PRIMES),
                             terms = sparseinterp_count(job, SPARSEINTERP_TERMS);
    fprintf(stderr, "phase              seconds\n");
    // The count of shifted points is named only when it is not 0; it is shown as a part of the
    // values, not as an addition to them.
    const unsigned long long shifted = sparseinterp_count(job, SPARSEINTERP_SHIFTED_VALUES);
    if (shifted)
        fprintf(stderr, "evaluation        %8.3f   %llu values (%llu at shifted points, for the exponents)\n",
                sec(SPARSEINTERP_EVALUATION), values, shifted);
    else
        fprintf(stderr, "evaluation        %8.3f   %llu values\n", sec(SPARSEINTERP_EVALUATION), values);
    fprintf(stderr, "Berlekamp-Massey  %8.3f\n", sec(SPARSEINTERP_BERLEKAMP_MASSEY));
    fprintf(stderr, "roots             %8.3f\n", sec(SPARSEINTERP_ROOTS));
    fprintf(stderr, "logarithms        %8.3f\n", sec(SPARSEINTERP_LOGARITHMS));
    fprintf(stderr, "solve             %8.3f\n", sec(SPARSEINTERP_SOLVE));
    fprintf(stderr, "reconstruction    %8.3f   %llu prime%s\n", sec(SPARSEINTERP_RECONSTRUCTION), primes,
            primes == 1 ? "" : "s");
    fprintf(stderr, "check             %8.3f\n", sec(SPARSEINTERP_CHECK));
    fprintf(stderr, "total             %8.3f   %llu term%s, %d variable%s, %d thread%s\n", total, terms,
            terms == 1 ? "" : "s", nvars, nvars == 1 ? "" : "s", threads, threads == 1 ? "" : "s");
}

// The fields of text between commas ("" gives one empty field).
std::vector<std::string> split_commas(const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        // When no comma is left, the rest of the text is the last field. "3,,5" gives "3", "" and
        // "5", and "3," gives "3" and ""; numbers() then refuses the empty field through number().
        out.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return out;
        at = comma + 1;
    }
}

// A list of integers in [lo, hi] separated by commas.
std::vector<long long> numbers(const char *option, const std::string &text, long long lo, long long hi) {
    std::vector<long long> out;
    for (const std::string &field : split_commas(text)) out.push_back(number(option, field, lo, hi));
    return out;
}

// A compiled black box: SYMBOL of a shared object, loaded at once.
struct Plugin {
    // Owned: the destructor closes it, after which box points to unmapped code. tool_main
    // therefore declares the Plugin before the job, so that it is destroyed after it.
    void *handle = nullptr;
    SPARSEINTERP_BOX box = nullptr;
    ~Plugin() {
        if (handle) dlclose(handle);
    }
    // where is FILE[:SYMBOL].
    void load(const std::string &where) {
        std::string file, symbol;
        // "box.so:" leaves the symbol empty and ":f" leaves the file empty; both are refused
        // below.
        split_black_box(where, file, symbol);
        if (file.empty() || symbol.empty()) throw InputError("--black-box needs FILE.so or FILE.so:SYMBOL");
        // A name without a slash would be looked up in the system's library
        // path: the file is meant, so name it as one.
        const std::string path = file.find('/') == std::string::npos ? "./" + file : file;
        // RTLD_NOW resolves the functions the object needs at load time, so a missing one is
        // reported here as bad input and does not end the process in the middle of a run.
        // RTLD_LOCAL keeps its symbols out of the lookup for objects loaded later.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw InputError("cannot load the black box '" + file + "': " + dlerror());
        dlerror();
        void *f = dlsym(handle, symbol.c_str());
        if (!f) throw InputError("no function '" + symbol + "' in the black box '" + file + "'");
        box = reinterpret_cast<SPARSEINTERP_BOX>(f);
    }
};

// The black box of --det: its matrix, drawn at once.
struct Determinant {
    // Zeroed at the start so that the destructor can pass it to determinant_free even when --det
    // was not given. A non-null d.coef is what tool_main later tests to know that the determinant
    // is the black box.
    determinant_box d{};
    bool given = false;
    std::string text;  // M,V,SEED as given
    ~Determinant() { determinant_free(&d); }

    // Up to C(m + v - 1, v - 1) terms: the monomials of degree m.
    double terms() const {
        double c = 1;
        // After step k, c is C(m + k, k). For m = 3, v = 3 it goes 1, 1*4/1 = 4, 4*5/2 = 10, which
        // is C(5, 2).
        for (int k = 1; k < d.v; ++k) c = c * (d.m + k) / k;
        return std::round(c);
    }

    // log2 of Hadamard's bound on the coefficients: each is an integral of
    // the determinant over the torus |x1| = .. = |xv| = 1, where row i has
    // Euclidean norm at most the root of the sum over j of (sum over k of
    // |c[i][j][k]|)^2.
    double log2_coeff() const {
        double bits = 0;
        for (int i = 0; i < d.m; ++i) {
            double row = 0;
            for (int j = 0; j < d.m; ++j) {
                double entry = 0;
                // The coefficients lie in one array by row, then column, then variable. The cast
                // to size_t makes the index arithmetic wide enough for a large matrix. On the
                // torus the entry is at most this sum of absolute values.
                for (int k = 0; k < d.v; ++k) entry += std::abs(d.coef[((size_t)i * d.m + j) * d.v + k]);
                row += entry * entry;
            }
            if (row == 0) return 0;  // a zero row: the determinant is 0
            // Adds log2 of the row's norm; the half is the square root. Entries bounded by 3 and 4
            // give row = 25 and add log2(5), about 2.32 bits. Summing logarithms avoids the
            // overflow that the product of the norms could reach.
            bits += 0.5 * std::log2(row);
        }
        return bits;
    }
};

// The exit status of an engine status: 2 for bad input or a refused job, 1
// for a run without a result.
int exit_status(int status) { return status == SPARSEINTERP_REFUSED ? 2 : 1; }

}  // namespace

// tool_main catches the InputError in two places, while the options are read and while the job
// runs, so a hook may refuse at either point and the tool ends with status 2.
void sparse_interp::refuse_input(const std::string &message) { throw InputError(message); }

void sparse_interp::split_black_box(const std::string &where, std::string &file, std::string &symbol) {
    file = where;
    symbol = "black_box";
    const size_t slash = where.rfind('/'), colon = where.rfind(':');
    // Only a colon after the last slash separates the symbol, so a directory may contain one:
    // "a:b/box.so" stays whole with the symbol black_box, while "a:b/box.so:f" gives the symbol f.
    if (colon != std::string::npos && (slash == std::string::npos || colon > slash)) {
        file = where.substr(0, colon);
        symbol = where.substr(colon + 1);
    }
}

// Parsing ends with nvars and degrees set and exactly one source ready: e, plugin or det. These
// are declared before the job and so outlive it. The rest is common to all three: configure the
// job, run it with the matching function and context, then print the terms.
int sparse_interp::tool_main(int argc, char **argv, const ToolHooks &hooks) {
    const char *program = hooks.program;
    // The usage lines name the program that runs.
    std::string usage = std::string(kUsage) + hooks.usage;
    for (size_t at = 0; (at = usage.find("sparse-interp [options]", at)) != std::string::npos;) {
        usage.replace(at, strlen("sparse-interp"), program);
        // Skips the name just inserted. Without this, a program name that ends in sparse-interp
        // would be found again and the loop would not end.
        at += strlen(program);
    }
    // Only the process that speaks prints: the others of a job over several
    // processes parse the same arguments and keep quiet.
    FILE *err = hooks.silent ? nullptr : stderr;
    Expression e;
    std::vector<long long> degrees;  // of the black box
    Plugin plugin;
    Determinant det;
    int threads = 1, nvars = 0;
    uint64_t seed = 1, modulus = 0;
    long max_terms = 10000000;
    double max_work = 1e12;
    bool quiet = false, rational = false;
    try {
        std::string text, random, source, black_box;  // source: the file of EXPR, "-" for standard input
        bool have_text = false, read = false, example = false, have_degrees = false;
        // -1 stands for "not given", since 0 is a valid degree bound.
        long long degree = -1, bits = 60, vars = -1;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            // Takes the next argument whatever it looks like and moves i past it. The hook gets
            // the same function, so its options can have values too; it is asked before the tool's
            // own options below and can claim one of them.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw Usage(a + " needs a value");
                return argv[++i];
            };
            if (a == "-h" || a == "--help") {
                if (!hooks.silent) fputs(usage.c_str(), stdout);
                return 0;
            } else if (hooks.option && hooks.option(a, value)) {
            } else if (a == "--degree") {
                degree = number("--degree", value(), 0, 1LL << 62);
            } else if (a == "--degrees") {
                degrees = numbers("--degrees", value(), 0, 1LL << 62);
                have_degrees = true;
            } else if (a == "--vars") {
                vars = number("--vars", value(), 1, INT_MAX);
            } else if (a == "--black-box") {
                black_box = value();
            } else if (a == "--det") {
                det.text = value();
                det.given = true;
            } else if (a == "--rational") {
                rational = true;
            } else if (a == "--file") {
                if (have_text) throw Usage("one expression only (quote it)");
                source = value();
                have_text = read = true;
            } else if (a == "--random") {
                random = value();
            } else if (a == "--bits") {
                bits = number("--bits", value(), 1, 1 << 20);
            } else if (a == "--mod") {
                // The upper limit is 2^63 - 1. Whether P is a prime is tested only later, when the
                // modulus is given to the job.
                modulus = (uint64_t)number("--mod", value(), 2, (long long)(~0ULL >> 1));
            } else if (a == "--max-terms") {
                max_terms = (long)number("--max-terms", value(), 1, 1LL << 29);
            } else if (a == "--max-work") {
                std::string w = value();
                char *end = nullptr;
                double v = strtod(w.c_str(), &end);
                // Written as !(v >= 1) so that a NaN is refused too; v < 1 would let it through.
                if (w.empty() || *end || !(v >= 1))
                    throw Usage("--max-work needs a number of word operations >= 1, not '" + w + "'");
                max_work = v;
            } else if (a == "--threads") {
                threads = (int)number("--threads", value(), 1, 1024);
            } else if (a == "--seed") {
                seed = (uint64_t)number("--seed", value(), 0, (long long)(~0ULL >> 1));
            } else if (a == "--example") {
                example = true;
            } else if (a == "--quiet") {
                quiet = true;
            } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
                // Only two dashes make an unknown option. An expression may begin with a single
                // minus, so -x^2 is taken as EXPR.
                throw Usage("unknown option " + a);
            } else if (!have_text) {
                (a == "-" ? source : text) = a;
                have_text = true;
                // "-" goes to source, not text, and is read once all arguments have been accepted,
                // so a usage error does not first wait for standard input.
                read = a == "-";
            } else {
                throw Usage("one expression only (quote it)");
            }
        }
        // The flags add up as 0 or 1 each, so the sum counts the sources: EXPR together with
        // --example gives 2, no source gives 0, and both are refused.
        if (example + have_text + !random.empty() + !black_box.empty() + det.given != 1)
            throw Usage(
                "give exactly one of EXPR, -, --file F, --random T,N,D,SEED, --example, --black-box FILE.so, "
                "--det M,V,SEED");
        if (black_box.empty() && (vars >= 0 || have_degrees))
            throw Usage("--vars and --degrees go with --black-box (an expression's variables come from it)");
        if (!black_box.empty()) {
            if (vars < 0) throw Usage("--black-box needs --vars N, its number of variables");
            // The two sides are equal when both kinds of bound were given or neither was; exactly
            // one is wanted.
            if (have_degrees == (degree >= 0))
                throw Usage("--black-box needs its degree bounds: --degree D (every variable) or --degrees D1,...,DN");
            if (have_degrees && (long long)degrees.size() != vars)
                throw Usage("--degrees gives " + std::to_string(degrees.size()) + " bound" +
                            (degrees.size() == 1 ? "" : "s") + " for " + std::to_string(vars) + " variable" +
                            (vars == 1 ? "" : "s"));
            if (!have_degrees) degrees.assign(vars, degree);
            nvars = (int)vars;
            plugin.load(black_box);
        } else if (det.given) {
            int m, v;
            uint64_t det_seed;
            if (const char *bad = determinant_parse(det.text.c_str(), &m, &v, &det_seed))
                throw Usage(std::string("--det ") + bad + ", not '" + det.text + "'");
            // terms() needs the two sizes already, so that a job with too many terms is refused
            // before the matrix is allocated.
            det.d.m = m;
            det.d.v = v;
            if (det.terms() > max_terms)
                throw InputError("too many terms: --det " + det.text + " has " +
                                 (det.terms() < 1e18 ? "up to " + std::to_string((long long)det.terms())
                                                     : std::string("more than 10^18")) +
                                 " terms (C(M+V-1, V-1)), above --max-terms " + std::to_string(max_terms));
            if (determinant_make(&det.d, m, v, det_seed)) {
                fprintf(stderr, "sparse-interp: out of memory\n");
                return 1;
            }
            // A homogeneous form of degree M has degree at most M in each variable, so M is the
            // default; --degree replaces it.
            degrees.assign(v, degree >= 0 ? degree : m);
            nvars = v;
        } else if (!random.empty()) {
            // Fields in order: a missing one (or a fifth) is found when its
            // turn comes, after the fields before it are read.
            const std::vector<std::string> field = split_commas(random);
            long long v[4];
            for (size_t k = 0; k < 4; ++k) {
                if (k >= field.size() || (k == 3 && field.size() != 4)) throw Usage("--random needs T,N,D,SEED");
                // The first three fields are at most 2^30, so the number of variables fits the int
                // it is cast to below; the seed may go up to 2^63 - 1.
                v[k] = number("--random", field[k], 0, k == 3 ? (long long)(~0ULL >> 1) : 1 << 30);
            }
            if (v[0] > max_terms)
                throw InputError("too many terms: --random asks for " + std::to_string(v[0]) + ", above --max-terms " +
                                 std::to_string(max_terms));
            random_expression(v[0], (int)v[1], v[2], (uint64_t)v[3], (int)bits, e);
        } else {
            if (example && err) fprintf(err, "example: %s\n", kExample);
            if (read) text = read_input(source);
            read_expression(example ? kExample : text, e);
        }
        if (black_box.empty() && !det.given) {
            // --degree replaces the bound found from the expression in every variable, for
            // --random as well.
            if (degree >= 0) e.degree.assign(e.names.size(), degree);
            degrees = e.degree;
            nvars = (int)e.names.size();
        }
    } catch (const Usage &u) {
        if (err) fprintf(err, "%s: %s\n%s", program, u.what(), usage.c_str());
        return 2;
    } catch (const InputError &x) {
        if (err) fprintf(err, "%s: %s\n", program, x.what());
        return 2;
    }

    std::unique_ptr<SPARSEINTERP, void (*)(SPARSEINTERP *)> job(sparseinterp_new(nvars, degrees.data()),
                                                               sparseinterp_free);
    if (!job) {
        if (err) fprintf(err, "%s: out of memory\n", program);
        return 1;
    }
    SPARSEINTERP *J = job.get();
    // The size of the coefficients and the number of terms can be bounded from the matrix or the
    // expression. A compiled black box shows no structure, so nothing is set for it.
    if (det.d.coef) {
        sparseinterp_set_coeff_bits(J, det.log2_coeff());
        sparseinterp_set_term_bound(J, det.terms());
    } else if (!plugin.box) {
        sparseinterp_set_coeff_bits(J, e.log2_coeff);
        sparseinterp_set_term_bound(J, e.terms);
    }
    sparseinterp_set_threads(J, threads);
    sparseinterp_set_seed(J, seed);
    sparseinterp_set_rational(J, rational);
    sparseinterp_set_max_terms(J, max_terms);
    sparseinterp_set_max_work(J, max_work);
    // Called without --mod too, with modulus 0. A refusal is a mistake in the command line, so the
    // usage text follows and the status is 2.
    if (sparseinterp_set_modulus(J, modulus) != SPARSEINTERP_OK) {
        if (err) fprintf(err, "%s: --mod needs a prime below 2^63\n%s", program, usage.c_str());
        return 2;
    }
    auto t0 = std::chrono::steady_clock::now();
    int status;
    {
        // This block ends before any message or result is printed. The Monitor, declared last, is
        // destroyed first: its thread is joined and its line cleared while the job and the black
        // box still exist.
        std::unique_ptr<Eval64sBox> box(plugin.box || det.d.coef ? nullptr : new Eval64sBox(e));
        std::unique_ptr<Monitor> monitor(quiet || !err ? nullptr : new Monitor(J, program));
        // The function and its context are chosen by the same tests in the same order and must
        // stay in step, because each function casts ctx to its own type. A plugin gets a null ctx,
        // as the usage text promises.
        const SPARSEINTERP_BOX f = plugin.box ? plugin.box : det.d.coef ? determinant_values : Eval64sBox::call;
        void *ctx = plugin.box ? nullptr : det.d.coef ? (void *)&det.d : (void *)box.get();
        try {
            status = hooks.run ? hooks.run(J, f, ctx, threads) : sparseinterp_run(J, f, ctx);
        } catch (const InputError &x) {  // the caller's own refusal (a checkpoint of another job)
            if (err) fprintf(err, "%s: %s\n", program, x.what());
            return 2;
        }
    }
    // Tested before the error branch, which would otherwise report it as a failure: such a run
    // prints no polynomial and still ends with status 0.
    if (status == kNoResult) return 0;
    if (status != SPARSEINTERP_OK) {
        if (err) fprintf(err, "%s: %s\n", program, sparseinterp_error(J));
        return exit_status(status);
    }
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<Term> terms(sparseinterp_terms(J));
    for (long k = 0; k < (long)terms.size(); ++k) {
        const long long *x = sparseinterp_exponents(J, k);
        // Each term takes exactly nvars exponents, in the order of the names used for printing.
        // The terms are copied out while the job still owns the arrays.
        terms[k].exps.assign(x, x + nvars);
        terms[k].coeff = sparseinterp_coefficient(J, k);
    }
    std::vector<std::string> names = e.names;
    // A constant expression has no names either, but then nvars is 0 and the loop adds none.
    if (names.empty())  // a compiled black box or --det
        for (int v = 0; v < nvars; ++v) names.push_back("x" + std::to_string(v + 1));
    std::string out = format_polynomial(terms, names);
    fwrite(out.data(), 1, out.size(), stdout);
    fputc('\n', stdout);
    // Flushed so that the result comes before the check line and the table when both streams go to
    // the same place.
    fflush(stdout);
    // --quiet drops only this report and the Monitor; error messages are still printed.
    if (!quiet) {
        const unsigned long long points = sparseinterp_count(J, SPARSEINTERP_CHECK_POINTS);
        fprintf(stderr, "checked: the result agrees with the %s at %llu random point%s modulo the prime %llu\n",
                plugin.box ? "black box" : det.d.coef ? "determinant" : "expression", points, points == 1 ? "" : "s",
                (unsigned long long)sparseinterp_count(J, SPARSEINTERP_CHECK_PRIME));
        print_phases(J, total, nvars, threads);
    }
    return 0;
}
