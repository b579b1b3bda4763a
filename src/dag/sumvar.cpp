// A SUM read as a polynomial in one main variable x, the other variables at
// given values: term counts by degree, the terms grouped by degree, and the
// dense polynomial.
#include <cstdio>
#include <cstdlib>

#include "dag/node.h"
#include "packed/powers.h"
#include "poly/dense.h"

namespace sparsemod {

namespace {

// The other variables and their values, from the checked arguments, with
// the record of p and the powers of the values for the call.
struct Point {
    DAG X;               // the SEQ of the variables
    const UINT64 *vals;  // word i of the value SEQ, i = 1 .. LENGTH - 1
    RECIP P;             // the record of p
    LazyRows pw;         // the powers of the values met so far
};

// The argument checks shared by getSUMsupport64s and evalSUM64s: false
// for a bad argument, after its line (no line for sequences of different
// lengths). The values are then checked, fatally.
bool check_arguments(DAG f, DAG X, DAG alpha, DAG x, UINT64 p, Point *pt) {
    if (dag_id(f) != SUM) return puts("f must be a sum"), false;
    const DAG xs = list_seq_or_null(X);
    if (xs == nullptr) return puts("X must be a list"), false;
    const DAG as = list_seq_or_null(alpha);
    if (as == nullptr) return puts("alpha must be a list"), false;
    const int xid = dag_id(x);
    if (xid != NAME && xid != ALTNAME) return puts("x must be a name"), false;
    const unsigned n = node_length(xs);
    if (node_length(as) != n) return false;
    for (unsigned i = 1; i < n; ++i) {
        if (!is_immediate(as[i])) fatal("alpha[i] must be immediate");
        const long long v = immediate_value(as[i]);
        if (v < 0 || (UINT64)v >= p) fatal("alpha[i] must be on [0,p)");
    }
    pt->X = xs;
    pt->vals = as;
    pt->P = recip1(p);
    return true;
}

// The value of element i of X: its immediate word in the value SEQ, checked
// to lie in [0, p).
inline UINT64 value_at(const Point &pt, int i) { return (UINT64)immediate_value(pt.vals[i]); }

// v^e mod p for a value v and an exponent of either sign: a negative
// exponent gives the inverse power, fatal "division by zero" for v = 0.
UINT64 signed_power(UINT64 v, long long e, UINT64 p, const RECIP &P) {
    if (e >= 0) return powmodP64s(v, e, p, P);
    if (v == 0) fatal("division by zero");
    return modinv64s((long long)powmodP64s(v, (long long)(-(UINT64)e), p, P), (long long)p);
}

// The coefficient word of the pair at word i of f (the term at i - 1), which
// must be an immediate: its value reduced into [0, p). A missing word (an
// even LENGTH) is read as 0, which is no immediate.
UINT64 term_coefficient_mod(DAG f, unsigned len, UINT64 i, UINT64 p, const RECIP &P) {
    const UINT64 w = i < len ? f[i] : 0;
    immediate_coefficient(w);
    return reduce_immediate(w, p, P);
}

// The line for a degree k outside 0 .. d, which has no entry in C or F:
// true when k is rejected.
bool degree_rejected(long long k, int d) {
    if (k > d) return puts("degree too big"), true;
    if (k < 0) return puts("negative degree"), true;
    return false;
}

// Fatal unless 0 <= k <= d.
void check_degree(long long k, int d) {
    if (degree_rejected(k, d)) exit(1);
}

// A PROD term: its degree in x and its monomial value at the point. Every
// exponent must be an immediate ("power too big"), every base other than x
// an element of X ("variable not evaluated %d\n" with the base's word
// position); the degree is checked against d at each factor x.
// A PROD that names x more than once has the sum of those exponents as its
// degree (the monomial x^a x^b is x^(a+b)), in all three functions alike;
// each partial sum must lie in 0 .. d, so it never leaves the signed word.
long long prod_term(DAG t, UINT64 x, Point &pt, int d, UINT64 p, UINT64 *mono) {
    const unsigned len = node_length(t);
    const long long xn = node_length(pt.X);
    long long k = 0;
    UINT64 m = 1;
    for (UINT64 i = 1; i < len; i += 2) {
        if (i + 1 >= len || !is_immediate(t[i + 1])) fatal("power too big");
        const long long e = immediate_value(t[i + 1]);
        if (t[i] == x) {
            k += e;
            check_degree(k, d);
            continue;
        }
        const int j = find_index(pt.X, xn, t[i]);
        if (j == 0) fatal_printf("variable not evaluated %d\n", (int)i);
        const UINT64 v = value_at(pt, j);
        m = mulrec(m, LazyRows::covers(j, e) ? pt.pw.power(j, v, e, pt.P) : signed_power(v, e, p, pt.P), pt.P);
    }
    check_degree(k, d);
    *mono = m;
    return k;
}

// A lone variable other than x: its value ("variable not evaluated\n" when
// it is not in X).
UINT64 lone_variable(UINT64 t, const Point &pt) {
    const int j = find_index(pt.X, node_length(pt.X), t);
    if (j == 0) {
        printf("variable not evaluated\n");
        exit(1);
    }
    return value_at(pt, j);
}

}  // namespace

}  // namespace sparsemod

using namespace sparsemod;

extern "C" {

int gettermsSUM64s(DAG f, int *C, int d, DAG x) {
    if (dag_id(f) != SUM) fatal("gettermsSUM: input not a SUM");
    for (int k = 0; k <= d; ++k) C[k] = 0;
    const UINT64 xw = node_word(x);
    const unsigned len = node_length(f);
    for (UINT64 i = 1; i < len; i += 2) {
        const UINT64 t = f[i];
        if (t == xw) {
            if (d < 1) return -1;
            C[1] += 1;
            continue;
        }
        if (!is_immediate(t)) {
            const DAG g = word_node(t);
            const int id = node_id(g);
            if (id == PROD) {
                // The term is counted at its factor x, and moved when x
                // comes again (its degree is then the sum), so a failure
                // later in the PROD leaves it counted, once.
                const unsigned plen = node_length(g);
                long long k = 0;
                bool found = false;
                for (UINT64 j = 1; j < plen; j += 2) {
                    if (j + 1 >= plen || !is_immediate(g[j + 1])) {
                        puts("exponent must be immediate");
                        return -2;
                    }
                    if (g[j] == xw) {
                        const long long nk = k + immediate_value(g[j + 1]);
                        // Degrees outside 0 .. d have no entry in C.
                        if (degree_rejected(nk, d)) return -3;
                        if (found) C[k] -= 1;
                        C[nk] += 1;
                        k = nk;
                        found = true;
                    }
                    const int bid = word_id(g[j]);
                    if (bid != NAME && bid != ALTNAME) return -4;
                }
                if (found) continue;
            } else if (id != NAME && id != ALTNAME) {
                printf("bad term in SUM: id=%d \n", id);
                return -1;
            }
        }
        if (degree_rejected(0, d)) return -3;  // d < 0: no entry at all
        C[0] += 1;
    }
    return 1;
}

int getSUMsupport64s(DAG f, DAG X, DAG alpha, DAG x, int d, int *C, UINT64 *A, UINT64 *M, UINT64 p) {
    Point pt;
    if (!check_arguments(f, X, alpha, x, p, &pt)) return -1;
    if (gettermsSUM64s(f, C, d, x) < 0) fatal("gettermsSUM64s: not handled");
    // From here every term's degree lies in 0 .. d (so d >= 0 unless f has
    // no terms); S[k] is where the terms of degree k start.
    const int groups = d >= 0 ? d + 1 : 0;
    int *S = array32s((UINT64)groups);
    for (int k = 0, at = 0; k < groups; ++k) {
        S[k] = at;
        at += C[k];
        C[k] = 0;
    }
    const RECIP &P = pt.P;
    const UINT64 xw = node_word(x);
    const unsigned len = node_length(f);
    for (UINT64 i = 1; i < len; i += 2) {
        const UINT64 t = f[i];
        const UINT64 cv = term_coefficient_mod(f, len, i + 1, p, P);  // for every term
        long long k = 0;
        UINT64 a = cv, m = 1;
        if (is_immediate(t)) {
            // Stored reduced into [0, p), like every other entry of A.
            a = reduce_immediate(t, p, P);
        } else {
            if (t == xw)
                k = 1;
            else if (node_id(word_node(t)) == PROD)
                k = prod_term(word_node(t), xw, pt, d, p, &m);
            else
                m = lone_variable(t, pt);
        }
        const int at = S[k] + C[k]++;
        A[at] = a;
        M[at] = m;
    }
    free(S);
    return 1;
}

int evalSUM64s(DAG f, DAG X, DAG alpha, DAG x, int d, UINT64 *F, UINT64 p) {
    Point pt;
    if (!check_arguments(f, X, alpha, x, p, &pt)) exit(1);
    for (int k = 0; k <= d; ++k) F[k] = 0;
    const RECIP &P = pt.P;
    const UINT64 xw = node_word(x);
    const unsigned len = node_length(f);
    for (UINT64 i = 1; i < len; i += 2) {
        const UINT64 t = f[i];
        if (is_immediate(t)) {
            check_degree(0, d);
            F[0] = addmod(F[0], reduce_immediate(t, p, P), p);
            continue;
        }
        const UINT64 cv = term_coefficient_mod(f, len, i + 1, p, P);
        const int id = node_id(word_node(t));
        long long k = 0;
        UINT64 m = 1;
        if (t == xw) {
            k = 1;
        } else if (id == NAME || id == ALTNAME) {
            m = lone_variable(t, pt);
        } else if (id == PROD) {
            k = prod_term(word_node(t), xw, pt, d, p, &m);
        } else {
            // Rejected as getSUMsupport64s rejects it (through the term count).
            fatal_printf("bad term in SUM: id=%d \n", id);
        }
        check_degree(k, d);
        F[k] = addmod(F[k], mulrec(m, cv, P), p);
    }
    return strip_degree(F, d);
}

}  // extern "C"
