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
    // Fails with "unexpected <the character at i_>, expected <expected>".
    [[noreturn]] void unexpected(const std::string &expected) const {
        fail("unexpected " + (i_ < s_.size() ? describe_character(s_, i_) : "end of the text") + ", expected " +
             expected);
    }

    // The power operator at i_ ('^' or '**', after blanks): its spelling,
    // empty when there is none. Consumes nothing.
    std::string power_operator() {
        skip();
        if (peek() == '^') return "^";
        if (peek() == '*' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') return "**";
        return "";
    }

    // A power operator and its exponent, if one follows: false when none
    // does. The exponent is decimal digits, with a sign ('+' or '-') when
    // signed_exponent, bare or in parentheses; exp_pos is where it starts
    // (its sign or parenthesis).
    bool power(bool signed_exponent, long long &exp, std::size_t &exp_pos) {
        const std::string op = power_operator();
        if (op.empty()) return false;
        i_ += op.size();
        skip();
        exp_pos = i_;
        const bool parenthesised = peek() == '(';
        if (parenthesised) {
            ++i_;
            skip();
        }
        bool negative = false;
        if (signed_exponent && (peek() == '-' || peek() == '+')) {
            negative = peek() == '-';
            ++i_;
            skip();
        }
        if (!std::isdigit((unsigned char)peek()))
            fail(parenthesised ? "expected a decimal exponent in the parentheses after '" + op + "'"
                               : "expected a decimal exponent after '" + op + "'");
        const Limbs e = from_decimal(digits());
        if (e.size() > 1 || (e.size() == 1 && e[0] > (UINT64)kImmediateMax)) {
            i_ = exp_pos;
            fail("exponent too large");
        }
        exp = e.empty() ? 0 : (long long)e[0];
        if (negative) exp = -exp;
        if (parenthesised) {
            skip();
            if (peek() != ')') unexpected("')' after the exponent (an exponent is an integer)");
            ++i_;
        }
        return true;
    }

    // A sign before an operand (at the start, after an operator or '('):
    // whether it is '-'. One sign at most: a second is left for the
    // operand, which fails on it.
    bool operand_sign() {
        skip();
        const char c = peek();
        if (c != '+' && c != '-') return false;
        ++i_;
        return c == '-';
    }

    // term(negative) for each of a run of terms joined by '+' or '-' (a
    // sign at the start belongs to the first factor); stops before the
    // first other character.
    template <class F>
    void signed_terms(F term) {
        bool negative = false;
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
