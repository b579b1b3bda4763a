// Host expressions. Well-formed trees, built with the stand-in host from a
// shadow tree, are evaluated by eval64s and evallists64s (and, for the shapes
// it accepts, evalLIST64s) and compared with a direct evaluation of the
// shadow tree in GMP's integers modulo p. Type-confused trees (every node in
// bounds, but operands of the wrong kinds, immediates where nodes are
// expected, foreign node types, malformed lists) go to the two entry points
// that answer with codes: they must return a residue or one of their codes,
// and never crash, read outside a node or write outside the output. Now and
// then the same trees go to the entry points whose answer to bad input is a
// fatal exit (evalLIST64s, the sums in one variable), with the process's
// exit caught: exit status 1 is an answer, a crash or a sanitizer report is
// not.
#include <dlfcn.h>
#include <gmp.h>
#include <sanitizer/lsan_interface.h>
#include <setjmp.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "host.h"

namespace {

// ---- well-formed trees ------------------------------------------------------

// Variables are names of a universe of six, the last two ALTNAMEs.
constexpr int kNames = 6;

struct Expr {
    enum Kind { Imm, Big, Var, Sum, Prod, Poly } kind = Imm;
    long long value = 0;              // Imm: the value; Var: the name index
    bool negative = false;            // Big
    std::vector<UINT64> limbs;        // Big
    std::vector<Expr> a, b;           // Sum: terms, coefficients; Prod: bases (a)
    std::vector<long long> exps;      // Prod: exponents
    std::vector<int> vars;            // Poly: distinct name indices
    std::vector<std::vector<unsigned long long>> monos;  // Poly: exponents per term
};

struct Point {
    std::vector<int> X;            // name index of each element of X (repeats allowed)
    std::vector<long long> alpha;  // immediate values
    std::vector<long long> D;      // degree bounds
};

struct Builder {
    FuzzedDataProvider &in;
    const Point &pt;
    int budget = 48;

    long long imm_value() {
        UINT64 w = fuzz::word(in);
        return (long long)w >> 2;  // within [-2^61, 2^61)
    }
    Expr integer() {
        Expr e;
        if (in.ConsumeIntegral<uint8_t>() < 200) {
            e.kind = Expr::Imm;
            e.value = imm_value();
        } else {
            e.kind = Expr::Big;
            e.negative = in.ConsumeBool();
            e.limbs.resize(in.ConsumeIntegralInRange<int>(0, 4));
            for (auto &l : e.limbs) l = fuzz::word(in);
        }
        return e;
    }
    // A variable: of X when it has any (and in_x), else any of the universe.
    Expr variable(bool in_x) {
        Expr e;
        e.kind = Expr::Var;
        if (in_x && !pt.X.empty())
            e.value = pt.X[in.ConsumeIntegralInRange<size_t>(0, pt.X.size() - 1)];
        else
            e.value = in.ConsumeIntegralInRange<int>(0, kNames - 1);
        return e;
    }
    long long exponent(bool signed_exp) {
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: return (long long)(fuzz::word(in) >> 2) * (signed_exp && in.ConsumeBool() ? -1 : 1);
            case 1: return in.ConsumeIntegralInRange<long long>(0, 200);
            default: return in.ConsumeIntegralInRange<long long>(signed_exp ? -6 : 0, 12);
        }
    }
    Expr poly(bool in_x) {
        Expr e;
        e.kind = Expr::Poly;
        // Over variables of X only (none when X has none), or of the universe.
        const int n = in_x && pt.X.empty() ? 0 : in.ConsumeIntegralInRange<int>(0, 4);
        for (int i = 0; i < n; ++i) {
            int v = variable(in_x).value;
            bool seen = false;
            for (int u : e.vars) seen = seen || u == v;
            if (!seen) e.vars.push_back(v);
        }
        const int terms = in.ConsumeIntegralInRange<int>(0, 5);
        for (int t = 0; t < terms; ++t) {
            std::vector<unsigned long long> m(e.vars.size());
            for (auto &x : m) x = in.ConsumeIntegralInRange<unsigned>(0, in.ConsumeBool() ? 3 : 200);
            e.monos.push_back(m);
            e.b.push_back(integer());
        }
        return e;
    }
    // The shapes that evalLIST64s takes: integers, variables of X, PRODs of
    // variables of X to non-negative powers, SUMs of such terms (an integer
    // term with any coefficient), POLYs over variables of X.
    Expr shallow() {
        const bool vars = !pt.X.empty();
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: return integer();
            case 1: return vars ? variable(true) : integer();
            case 2: return vars ? flat_prod() : integer();
            case 3: return poly(true);
            default: {
                Expr e;
                e.kind = Expr::Sum;
                const int k = in.ConsumeIntegralInRange<int>(0, 4);
                for (int i = 0; i < k; ++i) {
                    const int kind = vars ? in.ConsumeIntegralInRange<int>(0, 2) : 0;
                    if (kind == 0) {
                        e.a.push_back(integer());
                        e.b.push_back(in.ConsumeBool() ? integer() : vars ? variable(true) : poly(true));
                    } else {
                        e.a.push_back(kind == 1 ? variable(true) : flat_prod());
                        e.b.push_back(integer());
                    }
                }
                return e;
            }
        }
    }
    Expr flat_prod() {
        Expr e;
        e.kind = Expr::Prod;
        const int k = in.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < k; ++i) {
            e.a.push_back(variable(true));
            e.exps.push_back(exponent(false));
        }
        return e;
    }
    // Any nesting: sums of products of sums, powers of any base of either
    // sign, POLYs inside, variables possibly missing from X.
    Expr deep(int depth) {
        const int kind = depth == 0 || budget <= 0 ? in.ConsumeIntegralInRange<int>(0, 2) : in.ConsumeIntegralInRange<int>(0, 6);
        --budget;
        switch (kind) {
            case 0: return integer();
            case 1: return variable(in.ConsumeIntegral<uint8_t>() < 240);
            case 2: return in.ConsumeBool() ? poly(in.ConsumeIntegral<uint8_t>() < 240) : integer();
            case 3:
            case 4: {
                Expr e;
                e.kind = Expr::Sum;
                const int k = in.ConsumeIntegralInRange<int>(0, 3);
                for (int i = 0; i < k; ++i) {
                    e.a.push_back(deep(depth - 1));
                    e.b.push_back(deep(depth - 1));
                }
                return e;
            }
            default: {
                Expr e;
                e.kind = Expr::Prod;
                const int k = in.ConsumeIntegralInRange<int>(0, 3);
                for (int i = 0; i < k; ++i) {
                    e.a.push_back(deep(depth - 1));
                    e.exps.push_back(exponent(true));
                }
                return e;
            }
        }
    }
};

std::string name_of(int v) { return "v" + std::to_string(v); }
DAG var_node(host::Heap &h, int v) { return v >= kNames - 2 ? h.altname(name_of(v)) : h.var(name_of(v)); }

host::Word to_host(host::Heap &h, const Expr &e) {
    switch (e.kind) {
        case Expr::Imm: return host::Word(e.value);
        case Expr::Big: return host::Word(h.bigint(e.negative, e.limbs));
        case Expr::Var: return host::Word(var_node(h, (int)e.value));
        case Expr::Sum: {
            std::vector<std::pair<host::Word, host::Word>> pairs;
            for (size_t i = 0; i < e.a.size(); ++i) pairs.emplace_back(to_host(h, e.a[i]), to_host(h, e.b[i]));
            return host::Word(h.sum(pairs));
        }
        case Expr::Prod: {
            std::vector<std::pair<host::Word, host::Word>> pairs;
            for (size_t i = 0; i < e.a.size(); ++i) pairs.emplace_back(to_host(h, e.a[i]), host::Word(e.exps[i]));
            return host::Word(h.prod(pairs));
        }
        default: {
            std::vector<host::Word> vars;
            for (int v : e.vars) vars.push_back(var_node(h, v));
            std::vector<host::Term> terms;
            for (size_t t = 0; t < e.monos.size(); ++t) terms.push_back(host::Term{e.monos[t], to_host(h, e.b[t])});
            return host::Word(h.poly(vars, terms));
        }
    }
}

// The direct evaluation, in GMP integers reduced modulo p after every step.
// list_mode: evalLIST64s's reading (integer SUM terms ignore their
// coefficient; a POLY variable takes its first occurrence in X). Otherwise
// eval64s's: every coefficient evaluated, codes for what fails, a POLY
// variable's last occurrence.
struct Reference {
    const Point &pt;
    UINT64 p;
    bool list_mode;
    mpz_t P;
    Reference(const Point &pt_, UINT64 p_, bool list) : pt(pt_), p(p_), list_mode(list) { mpz_init_set_ui(P, p); }
    ~Reference() { mpz_clear(P); }

    UINT64 reduce(mpz_t z) {
        mpz_fdiv_r(z, z, P);
        return mpz_get_ui(z);
    }
    UINT64 of_integer(const Expr &e) {
        mpz_t z;
        mpz_init(z);
        if (e.kind == Expr::Imm) {
            mpz_set_si(z, e.value);
        } else {
            mpz_import(z, e.limbs.size(), -1, sizeof(UINT64), 0, 0, e.limbs.data());
            if (e.negative) mpz_neg(z, z);
        }
        UINT64 r = reduce(z);
        mpz_clear(z);
        return r;
    }
    UINT64 mul(UINT64 a, UINT64 b) { return fuzz::ref_mulmod(a, b, p); }
    UINT64 power(UINT64 a, UINT64 e) {
        mpz_t z, b, x;
        mpz_init_set_ui(b, a);
        mpz_init_set_ui(x, e);
        mpz_init(z);
        mpz_powm(z, b, x, P);
        UINT64 r = mpz_get_ui(z);
        mpz_clear(z), mpz_clear(b), mpz_clear(x);
        return r;
    }
    UINT64 inverse(UINT64 a) {
        mpz_t z, b;
        mpz_init_set_ui(b, a);
        mpz_init(z);
        mpz_invert(z, b, P);
        UINT64 r = mpz_get_ui(z);
        mpz_clear(z), mpz_clear(b);
        return r;
    }
    // Position (1-based) of name v in X, first or last occurrence; 0 if none.
    int position(int v, bool last) const {
        int k = 0;
        for (size_t i = 0; i < pt.X.size(); ++i)
            if (pt.X[i] == v && (last || k == 0)) k = (int)i + 1;
        return k;
    }
    UINT64 value_at(int k) {
        mpz_t z;
        mpz_init_set_si(z, pt.alpha[k - 1]);
        UINT64 r = reduce(z);
        mpz_clear(z);
        return r;
    }

    long long eval(const Expr &e) {
        switch (e.kind) {
            case Expr::Imm:
            case Expr::Big: return (long long)of_integer(e);
            case Expr::Var: {
                const int k = position((int)e.value, false);
                return k ? (long long)value_at(k) : -4;
            }
            case Expr::Sum: {
                UINT64 r = 0;
                for (size_t i = 0; i < e.a.size(); ++i) {
                    const bool integer_term = e.a[i].kind == Expr::Imm || e.a[i].kind == Expr::Big;
                    const long long t = eval(e.a[i]);
                    if (list_mode && integer_term) {
                        r = (r + (UINT64)t) % p;
                        continue;
                    }
                    const long long c = eval(e.b[i]);
                    if (t < 0) return t;
                    if (c < 0) return c;
                    r = (UINT64)(((unsigned __int128)r + mul((UINT64)t, (UINT64)c)) % p);
                }
                return (long long)r;
            }
            case Expr::Prod: {
                UINT64 r = 1 % p;
                for (size_t i = 0; i < e.a.size(); ++i) {
                    const long long x = e.exps[i];
                    const UINT64 ax = x < 0 ? -(UINT64)x : (UINT64)x;
                    const long long b = eval(e.a[i]);
                    if (b < 0) return b;
                    UINT64 t = power((UINT64)b, ax);
                    if (x < 0) {
                        if (t == 0) return -2;
                        t = inverse(t);
                    }
                    r = mul(r, t);
                }
                return (long long)r;
            }
            default: {
                std::vector<UINT64> vals;
                for (int v : e.vars) {
                    const int k = position(v, !list_mode);
                    if (k == 0) return -7;
                    vals.push_back(value_at(k));
                }
                UINT64 r = 0;
                for (size_t t = 0; t < e.monos.size(); ++t) {
                    UINT64 m = of_integer(e.b[t]);
                    for (size_t i = 0; i < vals.size(); ++i) m = mul(m, power(vals[i], e.monos[t][i]));
                    r = (UINT64)(((unsigned __int128)r + m) % p);
                }
                return (long long)r;
            }
        }
    }
};

void check_well_formed(FuzzedDataProvider &in, bool shallow) {
    const UINT64 p = fuzz::prime(in);
    Point pt;
    const int n = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < n; ++i) {
        pt.X.push_back(in.ConsumeIntegralInRange<int>(0, kNames - 1));
        pt.alpha.push_back((long long)fuzz::word(in) >> 2);
        pt.D.push_back(in.ConsumeIntegralInRange<long long>(0, 24));
    }
    Builder b{in, pt};
    const int rows = in.ConsumeIntegralInRange<int>(0, 3), cols = in.ConsumeIntegralInRange<int>(1, 3);
    std::vector<Expr> exprs;
    for (int i = 0; i < rows * cols; ++i) exprs.push_back(shallow ? b.shallow() : b.deep(4));

    host::Heap h;
    std::vector<host::Word> xs, as, ds;
    for (int i = 0; i < n; ++i) {
        xs.push_back(var_node(h, pt.X[i]));
        as.push_back(host::Word(pt.alpha[i]));
        ds.push_back(host::Word(pt.D[i]));
    }
    const DAG X = h.list(xs), A = h.list(as), Dl = h.list(ds);
    std::vector<host::Word> words;
    for (const Expr &e : exprs) words.push_back(to_host(h, e));

    // eval64s, one expression at a time.
    Reference rec(pt, p, false);
    std::vector<long long> want;
    for (size_t i = 0; i < exprs.size(); ++i) {
        want.push_back(rec.eval(exprs[i]));
        FUZZ_CHECK(eval64s(words[i].bits, X, A, Dl, p) == want.back());
    }

    // evallists64s on rows lists of cols expressions: row-major at stride
    // cols up to the first failure, which it returns.
    std::vector<host::Word> lists;
    for (int j = 0; j < rows; ++j)
        lists.push_back(host::Word(h.list(std::vector<host::Word>(words.begin() + j * cols, words.begin() + (j + 1) * cols))));
    fuzz::Guarded out(rows * cols);
    const long long got = evallists64s(h.list(lists), X, A, Dl, out.data(), p);
    FUZZ_CHECK(out.intact());
    long long expect = 1;
    size_t k = 0;
    for (; k < want.size() && expect == 1; ++k)
        if (want[k] < 0) expect = want[k];
    FUZZ_CHECK(got == expect);
    for (size_t i = 0; i < want.size(); ++i) FUZZ_CHECK(out[i] == (i + 1 < k || expect == 1 ? (UINT64)want[i] : fuzz::kMarker));

    // evalLIST64s with the values reduced, on the shapes it accepts.
    if (shallow) {
        Reference list(pt, p, true);
        std::vector<UINT64> a;
        for (int i = 0; i < n; ++i) a.push_back(list.value_at(i + 1));
        fuzz::Guarded res(exprs.size());
        evalLIST64s(h.list(words), X, a.data(), res.data(), p);
        FUZZ_CHECK(res.intact());
        for (size_t i = 0; i < exprs.size(); ++i) {
            const long long v = list.eval(exprs[i]);
            FUZZ_CHECK(res[i] == (UINT64)v);
            // Where the two readings agree (no integer SUM term with a
            // coefficient other than 1, no repeated POLY variable), the two
            // evaluators agree with each other.
            if (v == want[i]) FUZZ_CHECK(res[i] == (UINT64)eval64s(words[i].bits, X, A, Dl, p));
        }
    }
}

// ---- type-confused trees ------------------------------------------------------

// Nodes of any type id and length, each in its own block of exactly its
// LENGTH words (big integers: their limbs too), operands immediates or
// addresses of earlier nodes. Compound nodes take operands that no other
// node has taken (leaves may be shared), so the evaluation stays linear.
struct Confused {
    FuzzedDataProvider &in;
    host::Heap h;
    std::vector<UINT64> leaves, roots;

    explicit Confused(FuzzedDataProvider &in_) : in(in_) {
        for (int v = 0; v < kNames; ++v) leaves.push_back(host::ref(var_node(h, v)));
        leaves.push_back(host::ref(h.node(host::header(SEQ, 1), {})));
        leaves.push_back(host::ref(h.bigint(true, {fuzz::word(in), fuzz::word(in)})));
    }
    UINT64 immediate() { return fuzz::word(in) | 1; }
    UINT64 operand() {
        const int kind = in.ConsumeIntegralInRange<int>(0, 3);
        if (kind == 0 || (kind == 1 && roots.empty())) return immediate();
        if (kind == 1) {
            const size_t i = in.ConsumeIntegralInRange<size_t>(0, roots.size() - 1);
            UINT64 w = roots[i];
            roots.erase(roots.begin() + i);
            return w;
        }
        return leaves[in.ConsumeIntegralInRange<size_t>(0, leaves.size() - 1)];
    }
    int type_id() {
        static const int ids[] = {NEGINT, POSINT, NAME, ALTNAME, PROD, SUM, POLY, SEQ, LIST};
        const unsigned k = in.ConsumeIntegral<uint8_t>();
        return k < 216 ? ids[k % 9] : (int)(k & 63);
    }
    // A node of type id: a big integer with as many limbs as its count
    // says, or LENGTH 1 + operands.
    UINT64 node(int id) {
        std::vector<UINT64> words;
        if (id == NEGINT || id == POSINT) {
            const unsigned n = in.ConsumeIntegralInRange<unsigned>(0, 4);
            words.push_back(n | (fuzz::word(in) << 32));  // count, then bytes 12-15
            words.push_back(fuzz::word(in));
            for (unsigned i = 0; i < n; ++i) words.push_back(fuzz::word(in));
        } else {
            const int len = in.ConsumeIntegralInRange<int>(0, 7);
            for (int i = 0; i < len; ++i) words.push_back(id == POLY && i % 2 == 1 ? fuzz::word(in) : operand());
        }
        // LENGTH as built, now and then 0 (no words read at all).
        const unsigned length = in.ConsumeIntegral<uint8_t>() < 8 ? 0 : (unsigned)(1 + words.size());
        return host::ref(h.node(host::header(id, length, fuzz::word(in) >> 38), words));
    }
    void grow(int count) {
        for (int i = 0; i < count; ++i) roots.push_back(node(type_id()));
    }
    // A LIST of a SEQ of the given words, as a well-formed point would have.
    DAG list_of(std::vector<UINT64> elements) {
        std::vector<host::Word> w;
        for (UINT64 e : elements) w.push_back(host::Word::raw(e));
        return h.list(w);
    }
    // Any word as a node argument: a confused node, a leaf, or an immediate.
    DAG any() {
        const int kind = in.ConsumeIntegralInRange<int>(0, 2);
        if (kind == 0) return (DAG)(uintptr_t)immediate();
        return (DAG)(uintptr_t)(kind == 1 && !roots.empty() ? roots[in.ConsumeIntegralInRange<size_t>(0, roots.size() - 1)]
                                                            : leaves[in.ConsumeIntegralInRange<size_t>(0, leaves.size() - 1)]);
    }
};

// Degree bounds so large that building the tables runs out of memory, a
// fatal exit that is the entry points' one legitimate way to end the
// process: such points are not evaluated. Read as the entry points read D.
bool huge_bounds(DAG D) {
    if (((UINT64)(uintptr_t)D & 1) || ID(D) != LIST || LENGTH(D) < 2 || (D[1] & 1)) return false;
    DAG ds = (DAG)(uintptr_t)D[1];
    for (unsigned i = 1; i < LENGTH(ds); ++i)
        if ((ds[i] & 1) && (long long)ds[i] >> 1 > 100000) return true;
    return false;
}

bool is_code(long long r, UINT64 p) { return (r >= 0 && (UINT64)r < p) || (r >= -11 && r <= -1); }

// The words evallists64s may write for L, read the way its contract reads
// L: a LIST whose word 1 addresses the SEQ of its inner LISTs, each with its
// SEQ at word 1, all of one length K; rows times K words (0 when L is not so).
size_t output_words(DAG L) {
    auto seq = [](UINT64 w) -> DAG {
        if (w & 1) return nullptr;
        DAG f = (DAG)(uintptr_t)w;
        if (ID(f) != LIST || LENGTH(f) < 2 || (f[1] & 1) || ID((DAG)(uintptr_t)f[1]) != SEQ) return nullptr;
        return (DAG)(uintptr_t)f[1];
    };
    DAG ls = seq((UINT64)(uintptr_t)L);
    if (ls == nullptr || LENGTH(ls) < 2) return 0;
    DAG first = seq(ls[1]);
    if (first == nullptr || LENGTH(first) < 1) return 0;
    return (size_t)(LENGTH(ls) - 1) * (LENGTH(first) - 1);
}

void check_confused(FuzzedDataProvider &in) {
    const UINT64 p = fuzz::prime(in);
    Confused c(in);
    c.grow(in.ConsumeIntegralInRange<int>(0, 24));
    // The point: well-formed lists (so evaluation reaches the expression)
    // or anything at all.
    const int n = in.ConsumeIntegralInRange<int>(0, 5);
    std::vector<UINT64> xs, as, ds;
    for (int i = 0; i < n; ++i) {
        xs.push_back(in.ConsumeBool() ? c.leaves[in.ConsumeIntegralInRange<int>(0, kNames - 1)] : c.operand());
        as.push_back(in.ConsumeIntegral<uint8_t>() < 230 ? c.immediate() : c.operand());
        ds.push_back(in.ConsumeIntegral<uint8_t>() < 230 ? host::imm(in.ConsumeIntegralInRange<int>(-2, 40)) : c.operand());
    }
    const bool good = in.ConsumeIntegral<uint8_t>() < 200;
    DAG X = good || in.ConsumeBool() ? c.list_of(xs) : c.any();
    DAG A = good || in.ConsumeBool() ? c.list_of(as) : c.any();
    DAG D = good || in.ConsumeBool() ? c.list_of(ds) : c.any();

    if (huge_bounds(D)) return;
    const UINT64 f = (UINT64)(uintptr_t)c.any();
    FUZZ_CHECK(is_code(eval64s(f, X, A, D, p), p));

    // L: rows of expressions from the pool, or anything.
    DAG L;
    if (in.ConsumeIntegral<uint8_t>() < 200) {
        const int rows = in.ConsumeIntegralInRange<int>(0, 3);
        std::vector<UINT64> inner;
        for (int j = 0; j < rows; ++j) {
            const int cols = in.ConsumeIntegralInRange<int>(0, 3);
            std::vector<UINT64> e;
            for (int i = 0; i < cols; ++i) e.push_back((UINT64)(uintptr_t)c.any());
            inner.push_back(in.ConsumeIntegral<uint8_t>() < 240 ? host::ref(c.list_of(e)) : (UINT64)(uintptr_t)c.any());
        }
        L = c.list_of(inner);
    } else {
        L = c.any();
    }
    fuzz::Guarded out(output_words(L));
    const long long r = evallists64s(L, X, A, D, out.data(), p);
    FUZZ_CHECK(r == 1 || (r >= -11 && r <= -1));
    FUZZ_CHECK(out.intact());
}

// The words of the SEQ of a LIST as the fatal-style entry points read it
// (they reject a LIST without one before reading anything else).
DAG list_seq(DAG L) {
    if (((UINT64)(uintptr_t)L & 1) || ID(L) != LIST || LENGTH(L) < 2 || (L[1] & 1)) return nullptr;
    DAG s = (DAG)(uintptr_t)L[1];
    return ID(s) == SEQ ? s : nullptr;
}
size_t elements(DAG L) {
    DAG s = list_seq(L);
    return s && LENGTH(s) > 1 ? LENGTH(s) - 1 : 0;
}

// Exactly sized heap arrays (the sanitizer guards their ends).
template <class T>
std::unique_ptr<T[]> exact(size_t n) {
    return std::unique_ptr<T[]>(new T[n ? n : 1]());
}

// While a fatal-style entry point runs, exit() comes back here with its
// status instead of ending the process (see exit below). The library's
// frames hold nothing to destroy; what a fatal path leaves allocated is not
// released by design, so the leak check is off for that call.
jmp_buf exit_point;
bool catching = false;
int exit_status = 0;
void check_fatal_style(FuzzedDataProvider &in) {
    const UINT64 p = fuzz::prime(in);
    Confused c(in);
    c.grow(in.ConsumeIntegralInRange<int>(0, 16));
    const int n = in.ConsumeIntegralInRange<int>(0, 4);
    std::vector<UINT64> xs, as;
    for (int i = 0; i < n; ++i) {
        xs.push_back(in.ConsumeBool() ? c.leaves[in.ConsumeIntegralInRange<int>(0, kNames - 1)] : c.operand());
        as.push_back(in.ConsumeIntegral<uint8_t>() < 230 ? host::imm((long long)(fuzz::word(in) % p % (1ULL << 62))) : c.operand());
    }
    DAG X = in.ConsumeIntegral<uint8_t>() < 230 ? c.list_of(xs) : c.any();
    DAG A = in.ConsumeIntegral<uint8_t>() < 230 ? c.list_of(as) : c.any();
    std::vector<UINT64> es;
    for (int i = in.ConsumeIntegralInRange<int>(0, 4); i > 0; --i) es.push_back((UINT64)(uintptr_t)c.any());
    DAG L = in.ConsumeIntegral<uint8_t>() < 230 ? c.list_of(es) : c.any();
    // A SUM of pairs from the pool, or anything.
    std::vector<UINT64> pairs;
    for (int i = in.ConsumeIntegralInRange<int>(0, 4); i > 0; --i) {
        pairs.push_back(in.ConsumeBool() ? c.leaves[in.ConsumeIntegralInRange<int>(0, kNames - 1)] : (UINT64)(uintptr_t)c.any());
        pairs.push_back(in.ConsumeIntegral<uint8_t>() < 200 ? host::imm(in.ConsumeIntegralInRange<int>(-9, 9)) : c.operand());
    }
    const DAG f = in.ConsumeIntegral<uint8_t>() < 230 ? c.h.node(host::header(SUM, (unsigned)(1 + pairs.size())), pairs) : c.any();
    const DAG x = in.ConsumeIntegral<uint8_t>() < 240 ? (DAG)(uintptr_t)c.leaves[in.ConsumeIntegralInRange<int>(0, kNames - 1)] : c.any();
    const int d = in.ConsumeIntegralInRange<int>(0, 6);
    const int which = in.ConsumeIntegralInRange<int>(0, 3);
    // The values below p as evalLIST64s wants them (now and then not), one
    // per variable of X.
    const size_t nv = elements(X);
    auto a = exact<UINT64>(nv);
    for (size_t i = 0; i < nv; ++i) a[i] = fuzz::word(in) % (in.ConsumeIntegral<uint8_t>() < 250 ? p : ~0ULL);
    // One entry of A and M per (term, coefficient) pair, a trailing term too.
    const size_t terms = ((UINT64)(uintptr_t)f & 1) ? 0 : LENGTH(f) / 2;
    auto C = exact<int>((size_t)d + 1);
    auto F = exact<UINT64>((size_t)d + 1);
    auto Aw = exact<UINT64>(terms), M = exact<UINT64>(terms), out = exact<UINT64>(elements(L));

    __lsan_disable();
    catching = true;
    if (setjmp(exit_point) == 0) {
        switch (which) {
            case 0: evalLIST64s(L, X, a.get(), out.get(), p); break;
            case 1: evalSUM64s(f, X, A, x, d, F.get(), p); break;
            case 2: getSUMsupport64s(f, X, A, x, d, C.get(), Aw.get(), M.get(), p); break;
            default: gettermsSUM64s(f, C.get(), d, x); break;
        }
        exit_status = 0;
    }
    catching = false;
    __lsan_enable();
    FUZZ_CHECK(exit_status == 0 || exit_status == 1);
}

}  // namespace

// The process's exit: while a fatal-style call runs, back to its caller
// (see catching); otherwise the C library's own.
extern "C" void exit(int status) noexcept {
    if (catching) {
        exit_status = status;
        longjmp(exit_point, 1);
    }
    static void (*real)(int) = (void (*)(int))dlsym(RTLD_NEXT, "exit");
    real(status);
    __builtin_unreachable();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The library's lines go to standard output; keep them out of the log.
    if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
            case 0:
            case 1: check_well_formed(in, true); break;
            case 2:
            case 3: check_well_formed(in, false); break;
            case 7: check_fatal_style(in); break;
            default: check_confused(in); break;
        }
    }
    return 0;
}
