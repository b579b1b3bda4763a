// The stand-in host's parser: sums of products of integers and powers of
// names, into a SUM of PRODs or a POLY over a given variable order.
#include <set>

#include "lexer.h"

namespace host {

namespace {

struct Factor {
    std::string name;
    long long exp;
    std::size_t pos;  // where the name starts
    std::size_t exp_pos;  // where its exponent starts (the name when none)
};

struct ParsedTerm {
    bool negative = false;
    // Starts at 1 so that integer factors can simply be multiplied in; a term with none, such as
    // "x*y", keeps coefficient 1.
    detail::Limbs coeff{1};
    std::vector<Factor> factors;  // distinct names, order of first appearance
    std::size_t pos = 0;
};

class Parser : detail::Lexer {
public:
    Parser(const std::string &text, bool signed_exponents) : Lexer(text), signed_exponents_(signed_exponents) {}

    std::vector<ParsedTerm> terms() {
        std::vector<ParsedTerm> out;
        signed_terms([&](bool negative) { out.push_back(term(negative)); });
        if (i_ < s_.size()) unexpected("'+', '-', '*' or the end of the text");
        return out;
    }

private:
    ParsedTerm term(bool negative) {
        ParsedTerm t;
        t.negative = negative;
        skip();
        // Taken after the blanks, so a total-degree error in parse_poly points at the term's first
        // character.
        t.pos = i_;
        star_separated([&] { factor(t); });
        return t;
    }

    void factor(ParsedTerm &t) {
        // Flips the sign instead of setting it, because the joining operator has already set one:
        // in "x - -3*y" the second term arrives negative and leaves positive.
        if (operand_sign()) t.negative = !t.negative;
        skip();
        char c = peek();
        if (std::isdigit((unsigned char)c)) {
            t.coeff = detail::multiply(t.coeff, detail::from_decimal(digits()));
            // Checked here because star_separated would otherwise take the first '*' of "2**3" as
            // a product and fail on the second with a less exact message.
            const std::string op = power_operator();
            if (!op.empty()) fail("unexpected '" + op + "' after an integer: only a name takes an exponent here");
            return;
        }
        if (!name_start(c)) unexpected("a name or an integer");
        Factor f;
        f.pos = i_;
        while (i_ < s_.size() && name_char(s_[i_])) ++i_;
        f.name = s_.substr(f.pos, i_ - f.pos);
        f.exp = 1;
        f.exp_pos = f.pos;
        // The result can be ignored: without a power operator, power() leaves exp at 1 and exp_pos
        // at the name.
        power(signed_exponents_, f.exp, f.exp_pos);
        for (Factor &g : t.factors) {
            if (g.name == f.name) {
                // Cannot overflow: both operands lie within the immediate range, so the sum stays
                // inside a long long and the range check can follow it.
                long long e = g.exp + f.exp;
                if (e > kImmediateMax || e < kImmediateMin) {
                    // fail() reports i_, so it is moved back to the repeated name that pushed the
                    // sum out of range.
                    i_ = f.pos;
                    fail("exponent too large");
                }
                g.exp = e;
                return;
            }
        }
        t.factors.push_back(f);
    }

    bool signed_exponents_;
};

}  // namespace

DAG Heap::parse_sum(const std::string &text) {
    // The whole text is parsed before the first node is built, so malformed text adds nothing to
    // the heap.
    std::vector<ParsedTerm> terms = Parser(text, true).terms();
    std::vector<std::pair<Word, Word>> pairs;
    for (const ParsedTerm &t : terms) {
        Word c = detail::integer_word(*this, t.negative, t.coeff);
        if (t.factors.empty()) {
            pairs.emplace_back(c, Word(1));
        } else if (t.factors.size() == 1 && t.factors[0].exp == 1) {
            pairs.emplace_back(Word(var(t.factors[0].name)), c);
        } else {
            std::vector<std::pair<Word, Word>> powers;
            for (const Factor &f : t.factors) powers.emplace_back(Word(var(f.name)), Word(f.exp));
            pairs.emplace_back(Word(prod(powers)), c);
        }
    }
    return sum(pairs);
}

DAG Heap::parse_poly(const std::string &text, const std::vector<std::string> &variables) {
    if (variables.size() > 63) throw std::invalid_argument("a POLY has at most 63 variables");
    if (std::set<std::string>(variables.begin(), variables.end()).size() != variables.size())
        throw std::invalid_argument("a POLY variable is listed twice");
    std::vector<ParsedTerm> terms = Parser(text, false).terms();
    const std::size_t n = variables.size();
    // At most 63 variables keeps b at least 1; three variables give 16-bit fields.
    const unsigned b = n ? (unsigned)(64 / (n + 1)) : 64;
    std::vector<Word> vars;
    for (const std::string &name : variables) vars.push_back(Word(var(name)));
    std::vector<std::pair<UINT64, Word>> packed;
    for (const ParsedTerm &t : terms) {
        std::vector<unsigned long long> exps(n, 0);
        for (const Factor &f : t.factors) {
            std::size_t k = 0;
            while (k < n && variables[k] != f.name) ++k;
            if (k == n) throw ParseError(f.pos, "'" + f.name + "' is not a variable of the polynomial");
            // A shift by 64 would be undefined, hence the guard. The cast is sound because parsing
            // without signed exponents yields no negative ones. With two variables b is 21, so
            // 2097152 is the first exponent refused.
            if (b < 64 && ((unsigned long long)f.exp >> b))
                throw ParseError(f.exp_pos, "exponent " + std::to_string(f.exp) + " of " + f.name + " does not fit the " +
                                                std::to_string(b) + "-bit field");
            exps[k] = (unsigned long long)f.exp;
        }
        UINT64 word;
        try {
            // Each exponent already fits its field, so only the total degree can fail here: with
            // three variables, x^40000*y^40000 has degree 80000, above the 65535 its 16 bits hold.
            word = pack_monomial(exps);
        } catch (const std::invalid_argument &) {
            throw ParseError(t.pos, "total degree does not fit the packed monomial word");
        }
        packed.emplace_back(word, detail::integer_word(*this, t.negative, t.coeff));
    }
    return poly_packed(vars, packed);
}

}  // namespace host
