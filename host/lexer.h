// Internal to the stand-in host: the tokens its parsers share (blanks,
// names, decimal digits, exponents) over one text and position.
#ifndef SPARSEMOD_HOST_LEXER_H
#define SPARSEMOD_HOST_LEXER_H

#include <cctype>
#include <string>

#include "bignat.h"
#include "host.h"

namespace host {
namespace detail {

class Lexer {
protected:
    explicit Lexer(const std::string &text) : s_(text) {}

    [[noreturn]] void fail(const std::string &reason) const { throw ParseError(i_, reason); }
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void skip() {
        while (i_ < s_.size() && std::isspace((unsigned char)s_[i_])) ++i_;
    }
    static bool name_start(char c) { return std::isalpha((unsigned char)c) || c == '_'; }
    static bool name_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }
    std::string digits() {
        std::size_t start = i_;
        while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) ++i_;
        return s_.substr(start, i_ - start);
    }
    // The decimal digits of an exponent at i_ (its sign, if any, began at
    // exp_pos): their value, at most the largest immediate.
    long long exponent_digits(std::size_t exp_pos) {
        if (!std::isdigit((unsigned char)peek())) fail("expected a decimal exponent after '^'");
        const Limbs e = from_decimal(digits());
        if (e.size() > 1 || (e.size() == 1 && e[0] > (UINT64)kImmediateMax)) {
            i_ = exp_pos;
            fail("exponent too large");
        }
        return e.empty() ? 0 : (long long)e[0];
    }

    // term(negative) for each of a run of terms joined by '+' or '-', the
    // first with an optional sign; stops before the first other character.
    template <class F>
    void signed_terms(F term) {
        skip();
        bool negative = false;
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            ++i_;
        }
        for (;;) {
            term(negative);
            skip();
            const char c = peek();
            if (c != '+' && c != '-') return;
            negative = c == '-';
            ++i_;
        }
    }

    // factor() for each of a run of factors joined by '*'.
    template <class F>
    void star_separated(F factor) {
        for (;;) {
            factor();
            skip();
            if (peek() != '*') return;
            ++i_;
        }
    }

    const std::string &s_;
    std::size_t i_ = 0;
};

}  // namespace detail
}  // namespace host

#endif
