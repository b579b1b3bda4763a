// The stand-in host's parser of nested expressions: sums, products, integer
// powers and parenthesised subexpressions, into SUM, PROD, integer, NAME and
// (for bracketed parts) POLY nodes.
#include "lexer.h"

namespace host {

namespace {

// What a primary or a whole expression denotes: an integer (kept as sign and
// magnitude, so that integer factors fold into a term's coefficient), or the
// word of a node.
struct Value {
    bool integer = false;
    bool negative = false;
    detail::Limbs mag;
    Word word = Word(0);
};

struct Factor {
    Word base;
    long long exp;
};

struct ExprTerm {
    bool negative = false;
    detail::Limbs coeff{1};
    std::vector<Factor> factors;  // in text order
};

// Parentheses nested deeper than this are rejected: the parser (and the
// recursive evaluation of what it builds) recurses once per level, and
// thousands of levels would overflow the stack.
constexpr int kMaxNesting = 256;

class ExprParser : detail::Lexer {
public:
    ExprParser(Heap &h, const std::string &text) : Lexer(text), h_(h) {}

    Word parse() {
        Value v = expr();
        skip();
        if (i_ < s_.size()) {
            if (s_[i_] == ')') fail("unexpected ')' without its '('");
            unexpected("'+', '-', '*', '^' or the end of the text");
        }
        return word_of(v);
    }

private:

    Word word_of(const Value &v) { return v.integer ? detail::integer_word(h_, v.negative, v.mag) : v.word; }

    // The node of a term's factors: a lone base to the power 1 is the base
    // itself, anything else a PROD of (base, exponent) pairs.
    Word factors_word(const ExprTerm &t) {
        if (t.factors.size() == 1 && t.factors[0].exp == 1) return t.factors[0].base;
        std::vector<std::pair<Word, Word>> pairs;
        for (const Factor &f : t.factors) pairs.emplace_back(f.base, Word(f.exp));
        return Word(h_.prod(pairs));
    }

    // expr := term (('+' | '-') term)*
    Value expr() {
        std::vector<ExprTerm> terms;
        signed_terms([&](bool negative) { terms.push_back(term(negative)); });
        Value v;
        if (terms.size() == 1) {
            const ExprTerm &t = terms[0];
            if (t.factors.empty()) {
                v.integer = true;
                v.negative = t.negative && !t.coeff.empty();
                v.mag = t.coeff;
            } else if (!t.negative && t.coeff == detail::Limbs{1}) {
                v.word = factors_word(t);
            } else {
                v.word = Word(h_.sum({{factors_word(t), detail::integer_word(h_, t.negative, t.coeff)}}));
            }
            return v;
        }
        std::vector<std::pair<Word, Word>> pairs;
        for (const ExprTerm &t : terms) {
            const Word c = detail::integer_word(h_, t.negative, t.coeff);
            if (t.factors.empty())
                pairs.emplace_back(c, Word(1));
            else
                pairs.emplace_back(factors_word(t), c);
        }
        v.word = Word(h_.sum(pairs));
        return v;
    }

    // term := factor ('*' factor)*; integer factors without an exponent are
    // multiplied into the coefficient.
    ExprTerm term(bool negative) {
        ExprTerm t;
        t.negative = negative;
        star_separated([&] { factor(t); });
        return t;
    }

    // factor := [sign] primary [power]; the sign negates the term.
    void factor(ExprTerm &t) {
        if (operand_sign()) t.negative = !t.negative;
        Value v = primary();
        long long k = 1;
        std::size_t exp_pos = 0;
        if (!power(true, k, exp_pos)) {
            if (v.integer) {
                t.coeff = detail::multiply(t.coeff, v.mag);
                if (v.negative) t.negative = !t.negative;
            } else {
                t.factors.push_back({v.word, 1});
            }
            return;
        }
        t.factors.push_back({word_of(v), k});
        if (!power_operator().empty()) fail("a power is raised again: put it in parentheses");
    }

    // primary := integer | name | '(' expr ')' | '[' polynomial ']'
    Value primary() {
        skip();
        const char c = peek();
        Value v;
        if (std::isdigit((unsigned char)c)) {
            v.integer = true;
            v.mag = detail::from_decimal(digits());
            return v;
        }
        if (name_start(c)) {
            const std::size_t start = i_;
            while (i_ < s_.size() && name_char(s_[i_])) ++i_;
            v.word = Word(h_.var(s_.substr(start, i_ - start)));
            return v;
        }
        if (c == '(') {
            if (nesting_ == kMaxNesting) fail("parentheses nested deeper than " + std::to_string(kMaxNesting));
            ++i_;
            ++nesting_;
            v = expr();
            --nesting_;
            skip();
            if (peek() != ')') unexpected("')'");
            ++i_;
            return v;
        }
        if (c == '[') return polynomial();
        unexpected("a name, an integer, '(' or '['");
    }

    // '[' text ']': the text read as parse_poly reads it, over its names in
    // order of first appearance; positions of its errors count from the
    // start of the whole text.
    Value polynomial() {
        const std::size_t open = i_, start = i_ + 1;
        const std::size_t close = s_.find(']', start);
        if (close == std::string::npos) fail("'[' without its ']'");
        const std::string inner = s_.substr(start, close - start);
        std::vector<std::string> names;
        for (std::size_t k = 0; k < inner.size();) {
            if (name_start(inner[k]) && (k == 0 || !name_char(inner[k - 1]))) {
                std::size_t e = k;
                while (e < inner.size() && name_char(inner[e])) ++e;
                const std::string name = inner.substr(k, e - k);
                bool seen = false;
                for (const std::string &n : names) seen = seen || n == name;
                if (!seen) names.push_back(name);
                k = e;
            } else {
                ++k;
            }
        }
        if (names.size() > 63) {
            i_ = open;
            fail("a polynomial has at most 63 variables");
        }
        Value v;
        try {
            v.word = Word(h_.parse_poly(inner, names));
        } catch (const ParseError &e) {
            throw ParseError(start + e.position(), e.reason());
        }
        i_ = close + 1;
        return v;
    }

    Heap &h_;
    int nesting_ = 0;  // open parentheses around the current position
};

}  // namespace

Word Heap::parse_expr(const std::string &text) { return ExprParser(*this, text).parse(); }

}  // namespace host
