#include "expr.h"

#include <gmpxx.h>

#include "sparseinterp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace sparse_interp {

namespace {

constexpr long long kDegreeCap = 1LL << 62;  // degrees saturate here (already beyond any prime)
constexpr long long kTableCap = 4096;        // largest power table asked of eval64s
const char kTooManyVariables[] =
    "too many variables: an expression has at most 63 (the stand-in host's limit); a compiled black box "
    "(--black-box FILE.so --vars N) or the engine's C interface takes any number";

// A word with its low bit set carries a signed integer in its other 63 bits: 7 is immediate and
// stands for 3, and 1 stands for 0. Any other word is taken as a node pointer, so test this before
// calling node.
bool immediate(UINT64 w) { return w & 1; }
long long immediate_value(UINT64 w) { return (long long)w >> 1; }
DAG node(UINT64 w) { return (DAG)(uintptr_t)w; }

long long sat_add(long long a, long long b) { return std::min(kDegreeCap, a + b); }
// Dividing the cap first decides the overflow without forming the product: for a = 3 and e = 2^61,
// kDegreeCap / e is 2, so the result is the cap.
long long sat_mul(long long a, long long e) {
    if (a == 0 || e == 0) return 0;
    return a > kDegreeCap / e ? kDegreeCap : a * e;
}

// log2 of 2^a + 2^b, -inf standing for 0.
double log2_add(double a, double b) {
    // With both arguments -inf, a - m below would be NaN, so zeros have to leave here.
    if (a == -INFINITY) return b;
    if (b == -INFINITY) return a;
    // Factoring out the larger exponent keeps exp2 in the range of a double: a = b = 2000 gives
    // 2000 + log2(1 + 1) = 2001, while exp2(2000) alone is infinite.
    double m = std::max(a, b);
    return m + std::log2(std::exp2(a - m) + std::exp2(b - m));
}

// Reads the size from the leading non-zero limb and ignores the lower ones, so the result can fall
// short of the exact log2 by less than one bit. The limbs {0, 1}, which are 2^64, give 64 * 1 + 0
// = 64.
double log2_big(DAG f) {
    unsigned n = GMPsize(f);
    const UINT64 *limb = GMPint(f);
    while (n > 0 && limb[n - 1] == 0) --n;
    if (n == 0) return -INFINITY;
    return 64.0 * (n - 1) + std::log2((double)limb[n - 1]);
}

// What the structure of a subexpression bounds: its degree in each variable,
// and (in log2, -inf for 0) the sum and the largest of its expanded
// coefficients' absolute values. The sum bounds products and powers
// (|ab|_1 <= |a|_1 |b|_1, |ab|_max <= |a|_1 |b|_max). And a bound on its
// number of terms: sums add, products multiply, a power of k terms to e has
// at most C(e + k - 1, k - 1) (saturating at kTermCap).
struct Bound {
    std::vector<long long> degree;
    double one, max;
    double terms = 1;
};

constexpr double kTermCap = 1e300;

double cap_terms(double n) { return std::min(n, kTermCap); }

// C(e + k - 1, k - 1): the monomials of degree e in k variables, which bound
// the terms of a k-term polynomial to the power e.
double power_terms(double k, long long e) {
    if (k <= 1 || e == 0) return k <= 0 && e > 0 ? 0 : 1;
    const double m = std::min(k - 1, (double)e);  // C(n, r) = C(n, n - r)
    const double n = (double)e + k - 1;
    if (m > 1000) return cap_terms(std::exp(std::lgamma(n + 1) - std::lgamma(m + 1) - std::lgamma(n - m + 1)));
    double c = 1;
    for (double i = 1; i <= m && c < kTermCap; ++i) c = c * (n - m + i) / i;
    return cap_terms(std::round(c));
}

// The bounds of a product from those of its factors.
void multiply(Bound &r, double one, double max) {
    // A zero factor makes the whole product zero, whatever the other bound is.
    if (r.one == -INFINITY || one == -INFINITY) {
        r.one = r.max = -INFINITY;
        return;
    }
    // max has to be updated first, because it needs the old r.one. For (x + 1)(x + 1), with one =
    // 1 and max = 0 on both sides, max becomes 1 and one becomes 2, matching the coefficients 1,
    // 2, 1.
    r.max = std::min(r.one + max, r.max + one);
    r.one += one;
}

class Analyzer {
public:
    Analyzer(const std::map<UINT64, int> &index, std::vector<long long> &table)
        : index_(index), table_(table), n_((int)table.size()) {}

    Bound walk(UINT64 w) {
        if (immediate(w)) {
            long long v = immediate_value(w);
            double l = v == 0 ? -INFINITY : std::log2(std::fabs((double)v));
            return {std::vector<long long>(n_), l, l, v == 0 ? 0.0 : 1.0};
        }
        auto memo = memo_.find(w);
        if (memo != memo_.end()) return memo->second;
        Bound b = walk_node(node(w), w);
        memo_.emplace(w, b);
        return b;
    }

private:
    // Variables are found by the word of their NAME node, so this relies on e.heap.var giving
    // analyze the very node that the expression contains.
    int variable(UINT64 w) {
        auto it = index_.find(w);
        if (it == index_.end()) throw InputError("internal error: a variable the text does not name");
        return it->second;
    }

    Bound walk_node(DAG f, UINT64 w) {
        Bound b{std::vector<long long>(n_), 0, 0};
        switch (ID(f)) {
        case NEGINT:
        case POSINT:
            b.one = b.max = log2_big(f);
            return b;
        case NAME:
        case ALTNAME: {
            int v = variable(w);
            b.degree[v] = 1;
            table_[v] = std::max(table_[v], 1LL);
            return b;
        }
        case SUM: {
            b.one = b.max = -INFINITY;
            b.terms = 0;
            for (unsigned k = 1; 2 * k < LENGTH(f); ++k) {
                Bound t = walk(f[2 * k - 1]), c = walk(f[2 * k]);
                for (int v = 0; v < n_; ++v) b.degree[v] = std::max(b.degree[v], sat_add(t.degree[v], c.degree[v]));
                multiply(t, c.one, c.max);
                b.terms = cap_terms(b.terms + t.terms * c.terms);
                b.one = log2_add(b.one, t.one);
                b.max = log2_add(b.max, t.max);
            }
            return b;
        }
        case PROD: {
            for (unsigned k = 1; 2 * k < LENGTH(f); ++k) {
                UINT64 base = f[2 * k - 1], ew = f[2 * k];
                if (!immediate(ew)) throw InputError("exponent too large: an exponent must fit a machine word");
                long long e = immediate_value(ew);
                if (e < 0) throw InputError("negative exponent: the expression is not a polynomial");
                Bound x = walk(base);
                if (!immediate(base) && (ID(node(base)) == NAME || ID(node(base)) == ALTNAME)) {
                    int v = variable(base);
                    table_[v] = std::max(table_[v], e);
                }
                for (int v = 0; v < n_; ++v) b.degree[v] = sat_add(b.degree[v], sat_mul(x.degree[v], e));
                b.terms = cap_terms(b.terms * power_terms(x.terms, e));
                // x^e: sum at most one(x)^e, largest at most one(x)^(e-1) max(x).
                if (e > 0)
                    multiply(b, x.one == -INFINITY ? x.one : x.one * (double)e,
                             x.one == -INFINITY ? x.one : x.one * (double)(e - 1) + x.max);
            }
            return b;
        }
        case POLY: {
            DAG vars = node(f[1]);
            unsigned m = LENGTH(vars);  // m - 1 variables
            std::vector<int> where;
            for (unsigned i = 1; i < m; ++i) where.push_back(variable(vars[i]));
            const unsigned nv = m - 1, bits = 64 / m;
            const UINT64 mask = bits >= 64 ? ~0ULL : (1ULL << bits) - 1;
            b.one = b.max = -INFINITY;
            b.terms = 0;
            std::unordered_set<UINT64> monomials;
            bool distinct = true;
            for (unsigned k = 1; 2 * k + 1 < LENGTH(f); ++k) {
                UINT64 mono = f[2 * k];
                distinct = monomials.insert(mono).second && distinct;
                for (unsigned i = 0; i < nv; ++i) {  // field nv - 1 - i holds variable i
                    long long e = (long long)((mono >> ((nv - 1 - i) * bits)) & mask);
                    int v = where[i];
                    b.degree[v] = std::max(b.degree[v], e);
                    table_[v] = std::max(table_[v], e);
                }
                Bound c = walk(f[2 * k + 1]);
                b.terms = cap_terms(b.terms + c.terms);
                b.one = log2_add(b.one, c.one);
                b.max = distinct ? std::max(b.max, c.max) : log2_add(b.max, c.max);
            }
            // Repeated monomials add up: then only the sum bounds them.
            if (!distinct) b.max = b.one;
            return b;
        }
        default:
            throw InputError("unsupported node type " + std::to_string(ID(f)) + " in the expression");
        }
    }

    const std::map<UINT64, int> &index_;
    std::vector<long long> &table_;
    int n_;
    std::unordered_map<UINT64, Bound> memo_;
};

// Fills X, degree, table and log2_coeff from e.f and e.names.
void analyze(Expression &e) {
    if (e.names.size() > (size_t)kMaxVariables) throw InputError(kTooManyVariables);
    std::map<UINT64, int> index;
    std::vector<host::Word> vars;
    for (size_t i = 0; i < e.names.size(); ++i) {
        DAG x = e.heap.var(e.names[i]);
        index[host::ref(x)] = (int)i;
        vars.push_back(x);
    }
    e.X = e.heap.list(vars);
    e.table.assign(e.names.size(), 1);
    Analyzer a(index, e.table);
    Bound b = a.walk(e.f);
    e.degree = b.degree;
    e.log2_coeff = b.max == -INFINITY ? 0 : b.max;
    e.terms = b.terms;
}

}  // namespace

namespace {

constexpr int kContext = 30;  // characters shown on each side of an error

// The character at text[pos] as the excerpt shows it (one column each):
// printable ASCII and valid UTF-8 as they are, blanks as a space, anything
// else (control characters, invalid bytes) as '?'. Sets step to its bytes.
std::string shown(const std::string &text, size_t pos, size_t &step) {
    char32_t cp = 0;
    step = host::utf8_sequence(text, pos, &cp);
    if (step == 0) {
        step = 1;
        return "?";
    }
    if (cp < 0x80) return std::isspace((int)cp) ? " " : std::isprint((int)cp) ? std::string(1, (char)cp) : "?";
    return cp < 0xa0 ? "?" : text.substr(pos, step);
}

// The line of text around byte pos, at most kContext characters on each
// side ("..." where it is cut), and under it a caret at pos; both lines
// indented by two spaces. Sets line and column (from 1, in characters).
std::string excerpt(const std::string &text, size_t pos, size_t &line, size_t &column) {
    // At the end of the text, the caret goes just after its last visible character.
    if (pos >= text.size()) pos = text.find_last_not_of(" \t\r\n") + 1;
    const size_t begin = pos == 0 ? 0 : text.rfind('\n', pos - 1) + 1;  // npos + 1 = 0
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    line = 1 + (size_t)std::count(text.begin(), text.begin() + (long)begin, '\n');
    // The starts of the last kContext characters before pos.
    std::vector<size_t> starts;
    column = 1;
    for (size_t k = begin; k < pos; k += std::max<size_t>(1, host::utf8_sequence(text, k)), ++column) {
        starts.push_back(k);
        if (starts.size() > 2 * kContext) starts.erase(starts.begin(), starts.end() - kContext);
    }
    const size_t from = starts.size() >= (size_t)kContext ? starts[starts.size() - kContext] : begin;
    std::string shown_line = from > begin ? "..." : "";
    size_t caret = shown_line.size(), step;
    for (size_t k = from; k < pos; k += step, ++caret) shown_line += shown(text, k, step);
    size_t k = pos;
    for (int n = 0; k < end && n <= kContext; ++n, k += step) shown_line += shown(text, k, step);
    if (k < end) shown_line += "...";
    return "  " + shown_line + "\n  " + std::string(caret, ' ') + "^";
}

}  // namespace

void read_expression(const std::string &text, Expression &e) {
    if (text.find_first_not_of(" \t\n\r") == std::string::npos) throw InputError("empty expression");
    try {
        e.f = e.heap.parse_expr(text).bits;
    } catch (const host::ParseError &err) {
        size_t line, column;
        const std::string where = excerpt(text, err.position(), line, column);
        // Line and column too when the text has more than one line.
        const size_t newline = text.find('\n');
        const bool lines = newline != std::string::npos && text.find_first_not_of(" \t\r\n", newline) != std::string::npos;
        throw InputError("malformed expression at position " + std::to_string(err.position()) +
                         (lines ? " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")" : "") +
                         ": " + err.reason() + "\n" + where);
    } catch (const std::exception &err) {
        throw InputError(std::string("cannot build the expression: ") + err.what());
    }
    std::set<std::string, decltype(&natural_less)> names(natural_less);
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        if (std::isalpha(c) || c == '_') {
            size_t j = i + 1;
            while (j < text.size() && (std::isalnum((unsigned char)text[j]) || text[j] == '_')) ++j;
            names.insert(text.substr(i, j - i));
            i = j;
        } else if (std::isdigit(c)) {
            while (i < text.size() && std::isdigit((unsigned char)text[i])) ++i;
        } else {
            ++i;
        }
    }
    e.names.assign(names.begin(), names.end());
    analyze(e);
}

void random_expression(long terms, int nvars, long degree, uint64_t seed, int bits, Expression &e) {
    if (terms < 0 || nvars < 0 || degree < 0 || bits < 1)
        throw InputError("--random T,N,D,SEED needs T, N, D >= 0 and --bits at least 1");
    if (nvars > kMaxVariables) throw InputError(kTooManyVariables);
    double room = std::pow((double)degree + 1, nvars);
    if ((double)terms > room) throw InputError("--random: more terms than monomials of that degree");
    std::mt19937_64 rng(seed);
    gmp_randclass grand(gmp_randinit_default);
    grand.seed((unsigned long)seed);
    std::set<std::vector<unsigned long long>> seen;
    std::vector<host::Term> poly;
    std::vector<std::pair<host::Word, host::Word>> sum;
    e.names.clear();
    for (int v = 0; v < nvars; ++v) e.names.push_back("x" + std::to_string(v + 1));
    std::vector<host::Word> vars;
    for (int v = 0; v < nvars; ++v) vars.push_back(e.heap.var("x" + std::to_string(v + 1)));
    std::vector<std::vector<unsigned long long>> monomials;
    std::vector<host::Word> coeffs;
    while ((long)monomials.size() < terms) {
        std::vector<unsigned long long> exps(nvars);
        for (auto &x : exps) x = rng() % (UINT64)(degree + 1);
        if (!seen.insert(exps).second) continue;
        mpz_class c;
        do c = grand.get_z_bits(bits);
        while (c == 0);
        if (rng() & 1) c = -c;
        monomials.push_back(exps);
        coeffs.push_back(e.heap.integer(c.get_str()));
    }
    try {
        for (size_t j = 0; j < monomials.size(); ++j) poly.push_back({monomials[j], coeffs[j]});
        e.f = host::ref(e.heap.poly(vars, poly));
    } catch (const std::invalid_argument &) {  // exponents too wide for the packed fields
        for (size_t j = 0; j < monomials.size(); ++j) {
            std::vector<std::pair<host::Word, host::Word>> factors;
            for (int v = 0; v < nvars; ++v)
                if (monomials[j][v]) factors.push_back({vars[v], (long long)monomials[j][v]});
            sum.push_back({factors.empty() ? host::Word(1) : host::Word(e.heap.prod(factors)), coeffs[j]});
        }
        e.f = host::ref(e.heap.sum(sum));
    }
    analyze(e);
}

// The box keeps words of nodes in e.heap rather than copies of them, so e has to outlive it.
Eval64sBox::Eval64sBox(Expression &e) : f_(e.f), X_(e.X), n_((int)e.names.size()) {
    // eval64s builds a table of d + 1 powers per variable on every call and
    // computes powers beyond it; tables of more than kTableCap entries cost
    // more than they save (and a huge exponent would not fit in memory).
    std::vector<host::Word> d;
    for (long long t : e.table) d.push_back(std::min(t, kTableCap));
    D_ = e.heap.list(d);
}

int Eval64sBox::call(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p) {
    const Eval64sBox &box = *static_cast<const Eval64sBox *>(ctx);
    const int n_ = box.n_;
    // A LIST of the values, rebuilt in place for each point: the immediate of
    // a residue v is v itself below 2^62, else v - p (the same residue).
    UINT64 seq[kMaxVariables + 1], list[2];
    seq[0] = host::header(SEQ, (unsigned)n_ + 1);
    list[0] = host::header(LIST, 2);
    list[1] = host::ref(seq);
    for (long k = 0; k < count; ++k) {
        for (int v = 0; v < n_; ++v) {
            UINT64 x = points[(size_t)k * n_ + v];
            seq[v + 1] = host::imm(x <= (UINT64)host::kImmediateMax ? (long long)x : (long long)x - (long long)p);
        }
        long long r = eval64s(box.f_, box.X_, list, box.D_, p);
        if (r < 0) {
            sparseinterp_box_error(("the expression cannot be evaluated: eval64s returned " + std::to_string(r)).c_str());
            return 1;
        }
        values[k] = (uint64_t)r;
    }
    return 0;
}

bool natural_less(const std::string &a, const std::string &b) {
    auto digit = [](char c) { return std::isdigit((unsigned char)c) != 0; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = digit(a[i]), db = digit(b[j]);
        if (da != db) return da;  // a number before any other character
        if (!da) {
            if (a[i] != b[j]) return (unsigned char)a[i] < (unsigned char)b[j];
            ++i, ++j;
            continue;
        }
        // Two runs of digits: without their leading zeros, the shorter is
        // the smaller number, and of two as long the first differing digit
        // decides.
        size_t ei = i, ej = j;
        while (ei < a.size() && digit(a[ei])) ++ei;
        while (ej < b.size() && digit(b[ej])) ++ej;
        while (i + 1 < ei && a[i] == '0') ++i;
        while (j + 1 < ej && b[j] == '0') ++j;
        if (ei - i != ej - j) return ei - i < ej - j;
        if (int c = a.compare(i, ei - i, b, j, ej - j)) return c < 0;
        i = ei, j = ej;
    }
    if (i < a.size() || j < b.size()) return j < b.size();  // a prefix first
    return a < b;  // equal as numbers (x01, x1): by the text, so no two names tie
}

std::string format_polynomial(std::vector<Term> terms, const std::vector<std::string> &names) {
    if (terms.empty()) return "0";
    // The variables in the natural order of their names, whatever order the
    // exponents come in.
    std::vector<size_t> order(names.size());
    for (size_t v = 0; v < order.size(); ++v) order[v] = v;
    std::sort(order.begin(), order.end(), [&](size_t u, size_t v) { return natural_less(names[u], names[v]); });
    auto total = [](const Term &t) {
        long long s = 0;
        for (long long e : t.exps) s += e;
        return s;
    };
    std::sort(terms.begin(), terms.end(), [&](const Term &a, const Term &b) {
        long long da = total(a), db = total(b);
        if (da != db) return da > db;
        for (size_t v : order)
            if (a.exps[v] != b.exps[v]) return a.exps[v] > b.exps[v];
        return false;
    });
    std::string out;
    for (size_t j = 0; j < terms.size(); ++j) {
        const Term &t = terms[j];
        const bool negative = t.coeff[0] == '-';
        const std::string mag = t.coeff.substr(negative);
        if (j == 0) out += negative ? "-" : "";
        else out += negative ? " - " : " + ";
        std::string mono;
        for (size_t v : order) {
            if (!t.exps[v]) continue;
            if (!mono.empty()) mono += "*";
            mono += names[v];
            if (t.exps[v] > 1) mono += "^" + std::to_string(t.exps[v]);
        }
        if (mono.empty()) out += mag;
        else if (mag == "1") out += mono;
        else out += mag + "*" + mono;
    }
    return out;
}

}  // namespace sparse_interp
