// expr.h -- the black box of sparse-interp: an expression built as host
// nodes and evaluated modulo primes by eval64s, with what its structure tells
// beforehand (variables, degree bounds, a bound on the coefficients), random
// flat polynomials, and the printing of the result.
#ifndef SPARSE_INTERP_EXPR_H
#define SPARSE_INTERP_EXPR_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host.h"

namespace sparse_interp {

// Bad input, with the message for the user.
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string &message) : std::runtime_error(message) {}
};

// Variables of an expression, at most.
constexpr int kMaxVariables = 63;

struct Expression {
    host::Heap heap;
    UINT64 f = 1;                    // the expression word
    std::vector<std::string> names;  // the variables (in natural order, for text)
    DAG X = nullptr;                 // LIST of their NAME nodes
    std::vector<long long> degree;   // degree bound per variable from the structure
    std::vector<long long> table;    // largest power of each variable looked up (>= 1)
    double log2_coeff = 0;           // log2 of a bound on the coefficients' absolute values
    double terms = 1;                // a bound on the number of terms from the structure
};

// Reads text in the host's syntax (sums, products, integer powers of
// parenthesised subexpressions, integers of any size, names, [packed]
// polynomials; '**' for '^', signs opening factors, exponents in
// parentheses), of any length. Throws InputError for an empty or malformed
// text (with the position, and the line and column when it has several
// lines, then a window of at most 30 characters each side of the position
// with a caret under it), a negative or non-immediate exponent, or more than
// 63 variables.
void read_expression(const std::string &text, Expression &e);

// A random flat polynomial: terms distinct monomials in x1 .. xn, each
// exponent at most degree, coefficients non-zero of random sign with
// magnitude below 2^bits. A packed POLY when its exponents fit, else a SUM.
void random_expression(long terms, int nvars, long degree, uint64_t seed, int bits, Expression &e);

// The expression as a black box, evaluated by eval64s at each point: call
// is the engine's callback (sparseinterp.h), with ctx this box.
class Eval64sBox {
public:
    explicit Eval64sBox(Expression &e);
    static int call(void *ctx, const uint64_t *points, long count, uint64_t *values, uint64_t p);

private:
    UINT64 f_;
    DAG X_, D_;
    int n_;
};

// The natural order of names: runs of digits compare as numbers (x2 before
// x10), other characters as bytes; names equal as numbers (x01, x1) by their
// text. A strict total order.
bool natural_less(const std::string &a, const std::string &b);

// A term of the result: its exponents, one per variable, and its
// coefficient in decimal, "a" or "a/b", non-zero.
struct Term {
    std::vector<long long> exps;
    std::string coeff;
};

// The polynomial in the host's syntax: each monomial once, the variables in
// the natural order of their names, terms by total degree descending, then by
// exponents in that variable order, descending; "0" for no terms. A rational
// coefficient is printed a/b, as in 1/3*x - 2/7*y (which the host's syntax,
// without division, does not read back).
std::string format_polynomial(std::vector<Term> terms, const std::vector<std::string> &names);

}  // namespace sparse_interp

#endif
