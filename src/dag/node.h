// Internal: the host node layout as the library's own loops read it.
//
// Every accessor here is one load or one address computation, inlined; the
// exported ID, LENGTH, GMPsize, GMPint and indexofx are thin wrappers over
// these. Operand words with the lowest bit set are immediate integers and
// are never dereferenced: word_id() reports them as type -1, a type no node
// has, so every "is this a node of type T" test rejects them with the
// message that test already gives for a node of the wrong type.
#ifndef SPARSEMOD_DAG_NODE_H
#define SPARSEMOD_DAG_NODE_H

#include <cstdint>
#include <cstring>

#include "arith/modmul.h"

namespace sparsemod {

// An operand word that is an immediate integer (lowest bit 1).
inline bool is_immediate(UINT64 w) { return (w & 1) != 0; }

// Value of an immediate word: arithmetic shift right by one, in [-2^62, 2^62).
inline long long immediate_value(UINT64 w) { return (long long)w >> 1; }

// The node addressed by an operand word whose lowest bit is 0.
inline DAG word_node(UINT64 w) { return (DAG)(uintptr_t)w; }

// The operand word that addresses node f.
inline UINT64 node_word(DAG f) { return (UINT64)(uintptr_t)f; }

// f a node: its type id, bits 32-37 of the header.
inline int node_id(DAG f) { return (int)((f[0] >> 32) & 63); }

// f a node: its word count, bits 0-31 of the header.
inline unsigned node_length(DAG f) { return (unsigned)(f[0] & 0xffffffffu); }

// f a big-integer node: the 32-bit limb count at bytes 8-11.
inline unsigned bigint_size(DAG f) {
    uint32_t n;
    std::memcpy(&n, (const unsigned char *)f + 8, sizeof n);
    return n;
}

// f a big-integer node: the address of limb 0, byte 24.
inline const UINT64 *bigint_limbs(DAG f) { return f + 3; }

// Type id of the thing an operand word denotes: -1 for an immediate integer.
inline int word_id(UINT64 w) { return is_immediate(w) ? -1 : node_id(word_node(w)); }

// Type id of a node argument, -1 when the argument is an immediate word.
inline int dag_id(DAG f) { return word_id(node_word(f)); }

// Word count of a node argument; an immediate word counts as an empty node
// (LENGTH 0), so no loop over its operands starts and nothing is read.
inline unsigned dag_length(DAG f) { return is_immediate(node_word(f)) ? 0u : node_length(f); }

// The value of a coefficient word, which must be an immediate integer;
// fatal "coefficient is not immediate" otherwise.
inline long long immediate_coefficient(UINT64 w) {
    if (!is_immediate(w)) fatal("coefficient is not immediate");
    return immediate_value(w);
}

// The SEQ of a LIST node L, or null when L is no LIST or its word 1 cannot
// be read as a node (missing, or an immediate).
inline DAG list_seq_or_null(DAG L) {
    if (dag_id(L) != LIST || node_length(L) < 2 || is_immediate(L[1])) return nullptr;
    return word_node(L[1]);
}

// X any words: the smallest i in 1..n-1 with X[i] == v, else 0.
inline int find_index(DAG X, long long n, UINT64 v) {
    for (long long i = 1; i < n; ++i)
        if (X[i] == v) return (int)i;
    return 0;
}

// |v| mod p for an immediate value v, p < 2^63, by one 2-by-1 step with the
// record (no hardware division): |v| < 2^63 so (|v| << s) has a high word
// below the normalised modulus.
inline UINT64 reduce_magnitude(UINT64 m, UINT64 p, const RECIP &P) {
    if (m < p) return m;
    const UINT64 s = P.shift;  // s >= 1 for p < 2^63
    return rem_2by1((m >> 1) >> (63 - s), m << s, P.dlo, P.inv) >> s;
}

// The value of an immediate word reduced into [0, p): the truncated
// remainder by p, plus p when negative.
inline UINT64 reduce_immediate(UINT64 w, UINT64 p, const RECIP &P) {
    long long v = immediate_value(w);
    if (v >= 0) return reduce_magnitude((UINT64)v, p, P);
    return negmod(reduce_magnitude(-(UINT64)v, p, P), p);
}

// Out of line: a NEGINT/POSINT operand word reduced mod p; fatal
// "integer expected" for any other node.
UINT64 reduce_bigint_word(UINT64 w, UINT64 p, const RECIP &P);

// Any host integer word (immediate or NEGINT/POSINT node) reduced mod p.
inline UINT64 reduce_integer(UINT64 w, UINT64 p, const RECIP &P) {
    if (is_immediate(w)) return reduce_immediate(w, p, P);
    return reduce_bigint_word(w, p, P);
}

// The evaluators behind the exported ones. vals[i - 1] is the value of the
// i-th element of the variable SEQ X (so vals is the caller's own array, never
// a view that starts before it). A POLY variable that is not in X takes the
// value *missing, read only then, or 0 when missing is null.
UINT64 eval_name(DAG f, DAG X, const UINT64 *vals);
UINT64 eval_prod(DAG f, DAG X, const UINT64 *vals, UINT64 p, const RECIP &P);
UINT64 eval_sum(DAG f, DAG X, const UINT64 *vals, UINT64 p, const RECIP &P);
UINT64 eval_poly(DAG f, DAG X, const UINT64 *vals, const UINT64 *missing, UINT64 p, const RECIP &P);

}  // namespace sparsemod

#endif
