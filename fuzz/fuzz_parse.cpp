// The stand-in host's parsers (parse_sum, parse_poly, parse_expr) on arbitrary
// bytes: every text either parses into a node of the documented shape or
// throws host::ParseError; any other exception, crash or sanitizer report is
// a finding. Differentially, '**' spells '^': the text with every '^'
// written '**' parses exactly when the text does, to the same nodes.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "host.h"

namespace {

// The operand word w is an immediate or addresses a node of one of the ids.
bool is_one_of(UINT64 w, std::initializer_list<int> ids) {
    if (w & 1) return true;
    const int id = ID((DAG)(uintptr_t)w);
    for (int i : ids)
        if (id == i) return true;
    return false;
}

// A SUM from parse_sum: (term, coefficient) pairs; a term is an integer, a
// NAME or a PROD of (NAME, immediate exponent) pairs.
void check_sum(DAG f) {
    FUZZ_CHECK(ID(f) == SUM && LENGTH(f) % 2 == 1);
    for (unsigned k = 1; k + 1 < LENGTH(f); k += 2) {
        FUZZ_CHECK(is_one_of(f[k], {NEGINT, POSINT, NAME, PROD}));
        FUZZ_CHECK(is_one_of(f[k + 1], {NEGINT, POSINT}));
        if ((f[k] & 1) == 0 && ID((DAG)(uintptr_t)f[k]) == PROD) {
            DAG g = (DAG)(uintptr_t)f[k];
            FUZZ_CHECK(LENGTH(g) % 2 == 1);
            for (unsigned j = 1; j + 1 < LENGTH(g); j += 2)
                FUZZ_CHECK((g[j] & 1) == 0 && ID((DAG)(uintptr_t)g[j]) == NAME && (g[j + 1] & 1) == 1);
        }
    }
}

// A POLY from parse_poly over n variables: word 1 a SEQ of n NAMEs, then
// (monomial, integer coefficient) pairs.
void check_poly(DAG f, size_t n) {
    FUZZ_CHECK(ID(f) == POLY && LENGTH(f) % 2 == 0);
    DAG v = (DAG)(uintptr_t)f[1];
    FUZZ_CHECK(ID(v) == SEQ && LENGTH(v) == n + 1);
    for (unsigned k = 3; k < LENGTH(f); k += 2) FUZZ_CHECK(is_one_of(f[k], {NEGINT, POSINT}));
}

// The text with every '^' written "**".
std::string double_stars(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '^' ? std::string("**") : std::string(1, c);
    return out;
}

// parse(text) and parse(double_stars(text)) both fail or give the same nodes.
template <class Parse>
void check_double_stars(const std::string &text, UINT64 word, Parse parse) {
    if (text.find('^') == std::string::npos) return;
    try {
        FUZZ_CHECK(host::same_nodes(word, parse(double_stars(text))));
    } catch (const host::ParseError &) {
        FUZZ_CHECK(!"'**' refused where '^' is read");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // Byte 0: which parser, and for parse_poly how many variables (from the
    // names x, y, z, w, then v4, v5, ... up to 63 of them).
    const unsigned mode = data[0];
    const std::string text((const char *)data + 1, size - 1);
    host::Heap h;
    try {
        if (mode % 4 == 1) {
            DAG f = h.parse_sum(text);
            check_sum(f);
            check_double_stars(text, host::ref(f), [&](const std::string &t) { return host::ref(h.parse_sum(t)); });
        } else if (mode % 4 == 3) {
            // A nested expression: evaluated at an empty point it is a residue
            // or a code (-4 for its first variable), never a crash.
            const UINT64 f = h.parse_expr(text).bits;
            check_double_stars(text, f, [&](const std::string &t) { return h.parse_expr(t).bits; });
            DAG none = h.list({});
            const long long r = eval64s(f, none, none, none, 101);
            FUZZ_CHECK((r >= 0 && r < 101) || r == -1 || r == -2 || r == -4 || r == -7);
        } else {
            size_t n = (mode >> 2) % 64;
            std::vector<std::string> vars;
            static const char *first[] = {"x", "y", "z", "w"};
            for (size_t i = 0; i < n; ++i) vars.push_back(i < 4 ? first[i] : "v" + std::to_string(i));
            check_poly(h.parse_poly(text, vars), n);
        }
    } catch (const host::ParseError &e) {
        FUZZ_CHECK(e.position() <= text.size());
        // A text refused with '^' is refused with '**' too.
        if (mode % 4 == 1 || mode % 4 == 3) {
            bool refused = false;
            try {
                if (mode % 4 == 1) h.parse_sum(double_stars(text));
                else h.parse_expr(double_stars(text));
            } catch (const host::ParseError &) {
                refused = true;
            }
            FUZZ_CHECK(refused);
        }
    }
    return 0;
}
