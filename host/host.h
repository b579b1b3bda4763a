// host.h -- a small stand-in for the computer-algebra host.
//
// It owns and builds expression nodes in exactly the layout libsparsemod
// reads (header word: LENGTH in bits 0-31, type id in bits 32-37; operand
// words: lowest bit 1 for an immediate integer 2v+1, else a node address),
// so that tests, examples and benchmarks can hand real node addresses to the
// library. It is a separate static library and is never linked into
// libsparsemod.so.
//
// Usage:
//
//   host::Heap h;                                  // owns every node it builds
//   DAG x = h.var("x"), y = h.var("y");            // one NAME node per name
//   DAG X = h.vars({"x", "y"});                    // LIST of variables
//   DAG f = h.parse_sum("3*x^2*y - 5*y^3 + 123456789012345678901234567890");
//   DAG g = h.parse_poly("3*x^2*y - 5*y^3", {"x", "y"});
//   DAG e = h.prod({{x, 2}, {y, 1}});              // x^2*y
//   DAG L = h.list({f, g, e, 7, h.bigint("-18446744073709551616")});
//   UINT64 a[2] = {3, 4}, out[5];
//   evalLIST64s(L, X, a, out, p);
//
// Operands are host::Word values: a DAG converts to its address word and an
// int / long / long long to the immediate word of that value (which must lie
// in [-2^62, 2^62)); Word::raw(w) passes any word unchanged (for malformed
// fixtures). Every builder returns the node's address; nodes stay valid and
// unchanged until the Heap is destroyed.
//
// Errors: malformed text given to parse_sum / parse_poly / parse_expr throws
// host::ParseError, whose what() reads "position N: reason" (N counts bytes
// from 0) and which also carries position() and reason(). Builder misuse (an
// immediate out of range, an exponent that does not fit its packed field,
// bad decimal text, more than 63 POLY variables) throws std::invalid_argument
// or std::out_of_range.
//
// Parsed text: terms joined by '+' or '-'; a term is factors joined by '*';
// a factor is an optional sign ('+' or '-', at most one in a row: "x + -3*y",
// "x*-y", "-x") and then a decimal integer of any length or a name
// ([A-Za-z_][A-Za-z0-9_]*) with an optional power: '^' or '**' and a decimal
// exponent, bare or in parentheses ("x^3", "x**3", "x^(3)"; parse_sum also
// takes a signed exponent, "x^-2", "x^(+2)"). A sign negates its term (so
// "x*-y^2" is the term -x*y^2). Blanks (spaces, tabs, newlines) are ignored
// between tokens. Terms are kept in text order and are not combined; the
// integer factors of a term are multiplied into its coefficient and repeated
// names add their exponents. parse_sum gives a SUM with one (term,
// coefficient) pair per term: a constant term is the integer itself paired
// with coefficient 1, a lone name to the power 1 is the NAME itself,
// anything else a PROD of (NAME, exponent) pairs in order of first
// appearance. parse_poly gives a POLY over the given variable order.
// Coefficients and constants are immediates when they fit, NEGINT/POSINT
// nodes otherwise. Every spelling gives the nodes of its plain form: "x**2"
// those of "x^2", "x + -3*y" those of "x - 3*y".
//
// Nested text: parse_expr reads expressions of any nesting and returns the
// word of the expression (an immediate, or the address of its node), ready
// for eval64s or for a list:
//
//   expr     := term (('+' | '-') term)*
//   term     := factor ('*' factor)*
//   factor   := [sign] primary [power]          (one power per factor)
//   power    := ('^' | '**') (exponent | '(' exponent ')')
//   exponent := [sign] digits
//   primary  := integer | name | '(' expr ')' | '[' poly ']'
//
// with integers of any length, names as above and blanks between tokens; a
// sign binds looser than a power ("-x^2" is -(x^2), "2^-1" the power -1 of
// 2) and negates its term. The structure is kept as written (nothing is
// expanded, combined or flattened): a sum of two or more terms is a SUM with one (term,
// coefficient) pair per term, in text order; the integer factors of a term
// without an exponent (also parenthesised ones, such as (-5)) are multiplied
// into its coefficient, the other factors form the term: one factor to the
// power 1 is that factor's own node (a NAME, or the node of a parenthesised
// subexpression), anything else a PROD of (base, exponent) pairs in text
// order, bases of any kind and exponents of either sign. A constant term is
// the integer itself paired with coefficient 1. A single term with
// coefficient 1 is its own node (so "(x+1)^3" is a PROD, "x" the NAME x), a
// single term with any other coefficient a SUM of one pair, and a constant
// text the integer word. '[' poly ']' is a POLY: the bracketed text as
// parse_poly reads it, over its names in order of first appearance. Errors
// throw the same host::ParseError, positions counted from the start of the
// whole text (also inside brackets). Parentheses nested more than 256 deep
// are an error too ("parentheses nested deeper than 256"). A character that
// is not expected is named in the reason as describe_character spells it.
#ifndef SPARSEMOD_HOST_H
#define SPARSEMOD_HOST_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sparsemod.h"

namespace host {

// Immediates hold values in [-2^62, 2^62 - 1].
constexpr long long kImmediateMin = -(1LL << 62);
constexpr long long kImmediateMax = (1LL << 62) - 1;

// The immediate word 2v+1 of v; throws std::out_of_range outside the range.
UINT64 imm(long long v);

// The address word of a node.
inline UINT64 ref(DAG f) { return (UINT64)(uintptr_t)f; }

// A header word: LENGTH in bits 0-31, id in bits 32-37, high_bits (26 bits,
// not read by the library) in bits 38-63.
UINT64 header(int id, unsigned length, UINT64 high_bits = 0);

// An operand word of a node under construction.
struct Word {
    UINT64 bits;
    Word(DAG f) : bits(ref(f)) {}
    Word(int v) : bits(imm(v)) {}
    Word(long v) : bits(imm(v)) {}
    Word(long long v) : bits(imm(v)) {}
    static Word raw(UINT64 w) {
        Word x(0);
        x.bits = w;
        return x;
    }
};

// The packed monomial word of a POLY in exps.size() = n variables (n <= 63):
// fields of b = floor(64/(n+1)) bits, exps[i] (variable i+1) in field n-1-i,
// the total degree from bit n*b up. Throws std::invalid_argument when an
// exponent does not fit b bits or the total degree the bits above.
UINT64 pack_monomial(const std::vector<unsigned long long> &exps);

// One term of a POLY: exponents in the POLY's variable order, a coefficient.
struct Term {
    std::vector<unsigned long long> exps;
    Word coeff;
};

// The length of the valid UTF-8 sequence at text[pos] (1 to 4; 0 for an
// invalid or cut sequence, an overlong form, a surrogate, or pos at the
// end), with its code point in *code_point when not null.
std::size_t utf8_sequence(const std::string &text, std::size_t pos, char32_t *code_point = nullptr);

// The character at text[pos] as messages name it: 'c' for printable ASCII,
// 'é' (U+00E9) for other printable characters, U+0001 for a control
// character, byte 0xff for a byte of no valid UTF-8 sequence, and "the end
// of the text" at the end.
std::string describe_character(const std::string &text, std::size_t pos);

// Whether the words a and b denote equal expressions node for node: the
// same immediate, or nodes with the same header and equal operands (the
// limbs of NEGINT/POSINT and the monomial words of a POLY compared as they
// are, other words as operands), a NAME or ALTNAME only by identity (the
// heap keeps one per name). For node trees as the builders make them.
bool same_nodes(UINT64 a, UINT64 b);

// Malformed text in parse_sum / parse_poly / parse_expr.
class ParseError : public std::runtime_error {
public:
    ParseError(std::size_t position, const std::string &reason);
    std::size_t position() const { return position_; }
    const std::string &reason() const { return reason_; }

private:
    std::size_t position_;
    std::string reason_;
};

class Heap {
public:
    Heap();
    ~Heap();
    Heap(const Heap &) = delete;
    Heap &operator=(const Heap &) = delete;

    // Any node: the header word as given, then the words (LENGTH is whatever
    // the header says, so malformed nodes can be built too).
    DAG node(UINT64 header_word, const std::vector<UINT64> &words);
    // A node of type id with LENGTH 1 + operands.size().
    DAG node(int id, const std::vector<Word> &operands);

    // The NAME node of a name (the same node on every call with that name).
    DAG var(const std::string &name);
    // An ALTNAME node (the same node on every call with that name).
    DAG altname(const std::string &name);
    // A LIST of the named variables.
    DAG vars(const std::vector<std::string> &names);

    // A NEGINT/POSINT node from decimal text ("-" or "+" allowed): minimal
    // limbs, POSINT with no limbs for zero, even when the value would fit an
    // immediate.
    DAG bigint(const std::string &decimal);
    // A NEGINT (negative) or POSINT node with exactly these limbs, least
    // significant first (high zero limbs kept).
    DAG bigint(bool negative, const std::vector<UINT64> &limbs);
    // The host's own choice for an integer: an immediate when it fits, else
    // a big-integer node.
    Word integer(const std::string &decimal);

    DAG seq(const std::vector<Word> &elements);
    // A LIST node whose word 1 addresses a new SEQ of the elements.
    DAG list(const std::vector<Word> &elements);
    // PROD of (base, exponent) pairs; SUM of (term, coefficient) pairs.
    DAG prod(const std::vector<std::pair<Word, Word>> &pairs);
    DAG sum(const std::vector<std::pair<Word, Word>> &pairs);
    // POLY over the variables (a new SEQ), monomials packed from exponents.
    DAG poly(const std::vector<Word> &variables, const std::vector<Term> &terms);
    // POLY with the monomial words given as they are, not checked.
    DAG poly_packed(const std::vector<Word> &variables, const std::vector<std::pair<UINT64, Word>> &terms);

    DAG parse_sum(const std::string &text);
    DAG parse_poly(const std::string &text, const std::vector<std::string> &variables);
    Word parse_expr(const std::string &text);

    // Words held by all nodes built so far.
    std::size_t words() const { return words_; }

private:
    UINT64 *allocate(std::size_t n);
    std::vector<std::unique_ptr<UINT64[]>> blocks_;
    std::map<std::string, DAG> names_, altnames_;
    std::size_t words_ = 0;
};

}  // namespace host

#endif
