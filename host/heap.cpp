// The stand-in host's node builders.
#include <algorithm>
#include <cstring>

#include "bignat.h"
#include "host.h"

namespace host {

// The low bit set to 1 marks an immediate, which same_nodes uses to tell it from a node address.
// Casting before doubling keeps negative values in wrapping unsigned arithmetic: 3 becomes 7, and
// -1 becomes the all-ones word.
UINT64 imm(long long v) {
    if (v < kImmediateMin || v > kImmediateMax) throw std::out_of_range("value does not fit an immediate integer");
    return (UINT64)v * 2 + 1;
}

// Length sits in bits 0-31, the id in 32-37 and the high bits in 38-63, hence the limits 63 and 26
// bits. The length counts the header word itself.
UINT64 header(int id, unsigned length, UINT64 high_bits) {
    if (id < 0 || id > 63) throw std::invalid_argument("node type id out of range 0..63");
    if (high_bits >> 26) throw std::invalid_argument("header high bits wider than 26 bits");
    return (UINT64)length | ((UINT64)id << 32) | (high_bits << 38);
}

// Splits the word into n + 1 fields, the total degree on top and then the exponents, first
// variable highest. For exponents {3, 1}, b is 21 and the word is 4<<42 | 3<<21 | 1. Unsigned
// comparison of two such words therefore ranks total degree first.
UINT64 pack_monomial(const std::vector<unsigned long long> &exps) {
    const size_t n = exps.size();
    if (n > 63) throw std::invalid_argument("a POLY has at most 63 variables");
    if (n == 0) return 0;
    const unsigned b = (unsigned)(64 / (n + 1));
    const unsigned total_bits = 64 - (unsigned)n * b;
    UINT64 word = 0;
    unsigned long long total = 0;
    for (size_t i = 0; i < n; ++i) {
        if (exps[i] >> b) throw std::invalid_argument("exponent does not fit its packed field");
        word |= (UINT64)exps[i] << ((n - 1 - i) * b);
        total += exps[i];
    }
    // Exponents that fit singly can still have too large a sum: with three variables each field
    // has 16 bits, so three exponents of 30000 pass the loop but their total 90000 is rejected
    // here.
    if (total_bits < 64 && (total >> total_bits)) throw std::invalid_argument("total degree does not fit the packed word");
    return word | ((UINT64)total << (n * b));
}

// Position and reason are also kept apart so that a caller can rethrow with a shifted position
// without repeating the prefix.
ParseError::ParseError(std::size_t position, const std::string &reason)
    : std::runtime_error("position " + std::to_string(position) + ": " + reason), position_(position), reason_(reason) {}

bool same_nodes(UINT64 a, UINT64 b) {
    if ((a & 1) || (b & 1) || a == b) return a == b;
    const DAG f = (DAG)(uintptr_t)a, g = (DAG)(uintptr_t)b;
    // Equal headers mean equal type and length, so the loop below stays inside both nodes.
    if (f[0] != g[0]) return false;
    const int id = ID(f);
    if (id == NAME || id == ALTNAME) return false;  // two distinct names
    for (unsigned k = 1; k < LENGTH(f); ++k) {
        // Limbs and packed monomials are plain numbers; an even one would otherwise be followed as
        // an address.
        const bool raw = id == NEGINT || id == POSINT || (id == POLY && k % 2 == 0);
        if (raw ? f[k] != g[k] : !same_nodes(f[k], g[k])) return false;
    }
    return true;
}

Heap::Heap() = default;
Heap::~Heap() = default;

// Blocks are zero-filled, so the unused bytes of a big integer compare equal in same_nodes. The
// heap keeps each block in blocks_; callers get a bare pointer.
UINT64 *Heap::allocate(std::size_t n) {
    blocks_.emplace_back(new UINT64[n ? n : 1]());
    words_ += n;
    return blocks_.back().get();
}

DAG Heap::node(UINT64 header_word, const std::vector<UINT64> &words) {
    UINT64 *w = allocate(1 + words.size());
    w[0] = header_word;
    std::copy(words.begin(), words.end(), w + 1);
    return w;
}

DAG Heap::node(int id, const std::vector<Word> &operands) {
    std::vector<UINT64> words;
    words.reserve(operands.size());
    for (const Word &o : operands) words.push_back(o.bits);
    return node(header(id, (unsigned)(1 + operands.size())), words);
}

// One node per name and heap: same_nodes relies on this when it treats different NAME addresses as
// different names. The text stays in names_, and the node is only a header.
DAG Heap::var(const std::string &name) {
    auto it = names_.find(name);
    if (it != names_.end()) return it->second;
    DAG f = node(NAME, {});
    names_.emplace(name, f);
    return f;
}

DAG Heap::altname(const std::string &name) {
    auto it = altnames_.find(name);
    if (it != altnames_.end()) return it->second;
    DAG f = node(ALTNAME, {});
    altnames_.emplace(name, f);
    return f;
}

DAG Heap::vars(const std::vector<std::string> &names) {
    std::vector<Word> v;
    for (const std::string &name : names) v.push_back(var(name));
    return list(v);
}

DAG Heap::bigint(bool negative, const std::vector<UINT64> &limbs) {
    // Bytes 8-11: the limb count; bytes 12-23: not read; limb i at byte 24+8i.
    UINT64 *w = allocate(3 + limbs.size());
    w[0] = header(negative ? NEGINT : POSINT, (unsigned)(3 + limbs.size()));
    uint32_t n = (uint32_t)limbs.size();
    std::memcpy((unsigned char *)w + 8, &n, sizeof n);
    std::copy(limbs.begin(), limbs.end(), w + 3);
    return w;
}

// Sign and digits of decimal text.
static bool split_sign(const std::string &decimal, std::string &digits) {
    bool negative = !decimal.empty() && decimal[0] == '-';
    size_t start = (!decimal.empty() && (decimal[0] == '-' || decimal[0] == '+')) ? 1 : 0;
    digits = decimal.substr(start);
    return negative;
}

DAG Heap::bigint(const std::string &decimal) {
    std::string digits;
    bool negative = split_sign(decimal, digits);
    detail::Limbs mag = detail::from_decimal(digits);
    // "-0" has no limbs, so its sign is dropped and it becomes a POSINT.
    return bigint(negative && !mag.empty(), mag);
}

namespace detail {
Word integer_word(Heap &h, bool negative, const detail::Limbs &mag) {
    if (mag.empty()) return Word(0);
    if (mag.size() == 1) {
        if (!negative && mag[0] <= (UINT64)kImmediateMax) return Word((long long)mag[0]);
        // The negative side reaches 2^62 itself, as -2^62 doubled is -2^63, which still fits 64
        // bits.
        if (negative && mag[0] <= (UINT64)1 << 62) return Word(-(long long)mag[0]);
    }
    return Word(h.bigint(negative, mag));
}
}  // namespace detail

Word Heap::integer(const std::string &decimal) {
    std::string digits;
    bool negative = split_sign(decimal, digits);
    return detail::integer_word(*this, negative, detail::from_decimal(digits));
}

DAG Heap::seq(const std::vector<Word> &elements) { return node(SEQ, elements); }

DAG Heap::list(const std::vector<Word> &elements) { return node(LIST, {seq(elements)}); }

static std::vector<Word> flatten(const std::vector<std::pair<Word, Word>> &pairs) {
    std::vector<Word> words;
    for (const auto &pr : pairs) {
        words.push_back(pr.first);
        words.push_back(pr.second);
    }
    return words;
}

DAG Heap::prod(const std::vector<std::pair<Word, Word>> &pairs) { return node(PROD, flatten(pairs)); }

DAG Heap::sum(const std::vector<std::pair<Word, Word>> &pairs) { return node(SUM, flatten(pairs)); }

// The variable SEQ takes word 1, which puts monomials at even indices and coefficients at odd
// ones, the layout same_nodes expects.
DAG Heap::poly_packed(const std::vector<Word> &variables, const std::vector<std::pair<UINT64, Word>> &terms) {
    std::vector<Word> words{seq(variables)};
    for (const auto &t : terms) {
        words.push_back(Word::raw(t.first));
        words.push_back(t.second);
    }
    return node(POLY, words);
}

DAG Heap::poly(const std::vector<Word> &variables, const std::vector<Term> &terms) {
    std::vector<std::pair<UINT64, Word>> packed;
    for (const Term &t : terms) {
        if (t.exps.size() != variables.size()) throw std::invalid_argument("term has the wrong number of exponents");
        packed.emplace_back(pack_monomial(t.exps), t.coeff);
    }
    // Still needed after the loop, since with no terms pack_monomial never runs its own check.
    if (variables.size() > 63) throw std::invalid_argument("a POLY has at most 63 variables");
    return poly_packed(variables, packed);
}

}  // namespace host
