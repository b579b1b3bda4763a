// The feedback polynomial by the half-gcd. With the n = 2m values used
// (trailing zeros and then an odd last value dropped) reversed into B,
// BerlekampMassey64s runs the remainder sequence of x^n and B until the
// first remainder of degree below m, and returns that remainder's cofactor
// of B, made monic. The half-gcd gives the same pair of consecutive
// remainders (r_j, r_j+1), deg r_j >= m > deg r_j+1, and their cofactors,
// with two recursive calls on the top halves:
//   - for deg A = n > deg B, h = ceil(n/2): the matrix M of the quotients of
//     the top parts A div x^h, B div x^h down to their own middle is also
//     the start of the quotient sequence of A, B, and M (A, B) = (C, D)
//     with deg C >= h + ceil((n - h)/2) > deg D (the low parts, times
//     cofactors of degree at most n/4, stay below deg C);
//   - one plain division step takes (C, D) to (D, E), l = deg D >= h; the
//     tops of D, E from x^k on, k = 2h - l, have degree 2(l - h), and their
//     matrix brings D, E down to the pair straddling h.
// Each call returns its remainder pair beside the matrix, so that the caller
// applies the matrix to the low parts only. The calls down the first half
// from x^n form the cofactors of B alone (only the cofactor of B is wanted
// in the end, and the low parts of a power of x are zero). Below
// kPlainDegree the quotient steps run one by one on the library's kernels.
// The crossover with BerlekampMassey64s is measured beside
// kFeedbackCrossover in feedback.h; the products take most of the time
// (with transforms, the transforms themselves about 60% at n = 2^18).
#include "feedback.h"

#include "interp.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "field.h"

namespace sparse_interp {

namespace {

// Degrees of the tops below which the quotient steps run one at a time.
constexpr int kPlainDegree = 32;
// Quotients of at most this many words by the library's division in place.
constexpr size_t kPlainQuotient = 32;

// Constant term first, no leading zero: the zero polynomial is empty.
using Poly = Words;

int deg(const Poly &a) { return (int)a.size() - 1; }

void trim(Poly &a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

Poly product(const PolyRing &R, const Poly &a, const Poly &b, int threads) {
    if (a.empty() || b.empty()) return {};
    Poly c(a.size() + b.size() - 1);
    R.mul(a.data(), a.size(), b.data(), b.size(), c.data(), threads);
    trim(c);  // (a leading product never vanishes modulo a prime)
    return c;
}

// Shorter factors from which the independent products of a step run side
// by side, the ring's threads shared among them (a thread costs some 20 us
// to start; most of the products of the half-gcd are too short for threaded
// transforms of their own).
constexpr size_t kSideBySide = 512;

// out[k] = a[k] * b[k] for k < count.
void products(const PolyRing &R, const Poly *const (*in)[2], Poly *out, int count) {
    size_t longest = 0;
    int real = 0;
    for (int k = 0; k < count; ++k)
        if (!in[k][0]->empty() && !in[k][1]->empty()) {
            longest = std::max(longest, std::min(in[k][0]->size(), in[k][1]->size()));
            ++real;
        }
    const int side = longest >= kSideBySide ? std::min(real, R.threads()) : 1;
    if (side <= 1) {
        for (int k = 0; k < count; ++k) out[k] = product(R, *in[k][0], *in[k][1], R.threads());
        return;
    }
    const int share = std::max(1, R.threads() / side);
    parallel_for(side, count, 1, [&](long k, long) { out[k] = product(R, *in[k][0], *in[k][1], share); });
}

// a += b, or a -= b.
void accumulate(Poly &a, const Poly &b, bool subtract, UINT64 p) {
    if (a.size() < b.size()) a.resize(b.size(), 0);
    for (size_t i = 0; i < b.size(); ++i) a[i] = subtract ? sub64s(a[i], b[i], p) : add64s(a[i], b[i], p);
    trim(a);
}

// a div x^k and a mod x^k.
Poly high(const Poly &a, size_t k) { return a.size() > k ? Poly(a.begin() + k, a.end()) : Poly(); }
Poly low(const Poly &a, size_t k) {
    Poly r(a.begin(), a.begin() + std::min(k, a.size()));
    trim(r);
    return r;
}

// c x^k + d.
Poly join(const Poly &c, size_t k, const Poly &d, UINT64 p) {
    Poly r(std::max(c.empty() ? 0 : c.size() + k, d.size()), 0);
    std::copy(d.begin(), d.end(), r.begin());
    for (size_t i = 0; i < c.size(); ++i) r[k + i] = add64s(r[k + i], c[i], p);
    trim(r);
    return r;
}

// Row i of the matrix holds the cofactors of A and B in the i-th remainder
// of the pair it reaches.
struct Matrix {
    Poly m[2][2] = {{{1}, {}}, {{}, {1}}};
};

// What a call needs: the cofactors of B alone when A is a power of x (then
// the low parts of A are zero and the cofactors of A are not formed: their
// words stay empty); from the outermost call down its second calls, only
// the matrix's second row and no pair (in the end only M[1][1] is read).
struct Needs {
    bool cofactors_of_a = true, second_row_only = false;
    int first_column() const { return cofactors_of_a ? 0 : 1; }
};

// The matrix, and the pair (c, d) = M (A, B) it reaches.
struct Half {
    Matrix M;
    Poly c, d;
};

// (r0, r1) = M (a, b).
void apply(const PolyRing &R, const Matrix &M, const Poly &a, const Poly &b, Poly &r0, Poly &r1) {
    const Poly *const in[4][2] = {{&M.m[0][0], &a}, {&M.m[0][1], &b}, {&M.m[1][0], &a}, {&M.m[1][1], &b}};
    Poly out[4];
    products(R, in, out, 4);
    r0 = std::move(out[0]);
    accumulate(r0, out[1], false, R.p());
    r1 = std::move(out[2]);
    accumulate(r1, out[3], false, R.p());
}

// M2 M1, in the rows and columns from `row`, `column` on.
Matrix compose(const PolyRing &R, const Matrix &M2, const Matrix &M1, int row, int column) {
    const Poly *in[8][2];
    int ij[4][2], count = 0;
    for (int i = row; i < 2; ++i)
        for (int j = column; j < 2; ++j) {
            in[2 * count][0] = &M2.m[i][0], in[2 * count][1] = &M1.m[0][j];
            in[2 * count + 1][0] = &M2.m[i][1], in[2 * count + 1][1] = &M1.m[1][j];
            ij[count][0] = i, ij[count][1] = j;
            ++count;
        }
    Poly out[8];
    products(R, in, out, 2 * count);
    Matrix M;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) M.m[i][j].clear();
    for (int k = 0; k < count; ++k) {
        Poly &e = M.m[ij[k][0]][ij[k][1]];
        e = std::move(out[2 * k]);
        accumulate(e, out[2 * k + 1], false, R.p());
    }
    return M;
}

// One quotient step: M <- (0 1; 1 -q) M, in the columns from `first` on.
void step(const PolyRing &R, Matrix &M, const Poly &q, int first) {
    const Poly *const in[2][2] = {{&q, &M.m[1][first]}, {&q, &M.m[1][1]}};
    Poly out[2];
    products(R, in, out, 2 - first);
    for (int j = first; j < 2; ++j) {
        Poly next = std::move(M.m[0][j]);
        accumulate(next, out[j - first], true, R.p());
        M.m[0][j] = std::move(M.m[1][j]);
        M.m[1][j] = std::move(next);
    }
}

// c = q d + r, d != 0, deg c >= deg d: short quotients by the library's
// division in place, long ones through PolyRing.
void divide(const PolyRing &R, const Poly &c, const Poly &d, Poly &q, Poly &r) {
    if (c.size() - d.size() + 1 <= kPlainQuotient) {
        Poly w = c;
        poldiv64s(w.data(), d.data(), deg(c), deg(d), R.p());
        q.assign(w.begin() + deg(d), w.end());
        w.resize(d.size() - 1);
        r = std::move(w);
    } else {
        R.divrem(c.data(), c.size(), d.data(), d.size(), &q, &r);
    }
    trim(r);
}

// The caller's report of progress, and the sum of the quotients' degrees
// so far: each quotient of the whole remainder sequence is formed once, and
// their degrees add up to the degree of the feedback polynomial.
struct Steps {
    const std::function<void(size_t)> &report;
    size_t degree = 0;
};

// The remainder sequence of (A, B) step by step, down to the pair
// straddling h.
Half plain(const PolyRing &R, const Poly &A, const Poly &B, int h, Needs need, Steps &steps) {
    Half H{Matrix(), A, B};
    if (!need.cofactors_of_a) H.M.m[0][0].clear();
    Poly q, r;
    while (deg(H.d) >= h) {
        divide(R, H.c, H.d, q, r);
        step(R, H.M, q, need.first_column());
        steps.degree += deg(q);
        H.c = std::move(H.d);
        H.d = std::move(r);
    }
    if (steps.report) steps.report(2 * steps.degree);
    return H;
}

// deg A = n > deg B: the matrix of the quotients of (A, B) down to the pair
// of remainders straddling ceil(n/2), and that pair.
Half half_gcd(const PolyRing &R, const Poly &A, const Poly &B, Needs need, Steps &steps) {
    const int n = deg(A), h = (n + 1) / 2;
    if (deg(B) < h) {
        Half H{Matrix(), A, B};
        if (!need.cofactors_of_a) H.M.m[0][0].clear();
        return H;
    }
    if (n < kPlainDegree) return plain(R, A, B, h, need, steps);
    const UINT64 p = R.p();
    const int first = need.first_column();
    Half top = half_gcd(R, high(A, h), high(B, h), Needs{need.cofactors_of_a, false}, steps);
    const Poly Al = low(A, h), Bl = low(B, h);
    Poly C, D;
    apply(R, top.M, Al, Bl, C, D);
    C = join(top.c, h, C, p);
    D = join(top.d, h, D, p);
    if (deg(D) < h) return Half{std::move(top.M), std::move(C), std::move(D)};
    Poly q, E;
    divide(R, C, D, q, E);
    step(R, top.M, q, first);
    steps.degree += deg(q);
    const size_t k = 2 * h - deg(D);
    Half sub = half_gcd(R, high(D, k), high(E, k), Needs{true, need.second_row_only}, steps);
    Half H;
    if (!need.second_row_only) {
        const Poly Dl = low(D, k), El = low(E, k);
        apply(R, sub.M, Dl, El, H.c, H.d);
        H.c = join(sub.c, k, H.c, p);
        H.d = join(sub.d, k, H.d, p);
    }
    H.M = compose(R, sub.M, top.M, need.second_row_only ? 1 : 0, first);
    return H;
}

}  // namespace

int feedback_polynomial(const PolyRing &R, const UINT64 *a, size_t N, UINT64 *L,
                        const std::function<void(size_t)> &report) {
    while (N > 0 && a[N - 1] == 0) --N;
    // The half-gcd pays only with transforms: their products of up to 2N
    // words need 2N to divide p - 1 (else the library's kernels serve
    // them, and Berlekamp-Massey is faster at every length).
    if (N >= kFeedbackCrossover && (UINT64)ceil_log2(2 * (UINT64)N) <= (UINT64)R.two_adic())
        return feedback_half_gcd(R, a, N, L, report);
    std::vector<UINT64> W(6 * (N / 2) + 3);
    return BerlekampMassey64s(a, (int)N, L, W.data(), R.p());
}

int feedback_half_gcd(const PolyRing &R, const UINT64 *a, size_t N, UINT64 *L,
                      const std::function<void(size_t)> &report) {
    const UINT64 p = R.p();
    while (N > 0 && a[N - 1] == 0) --N;
    const size_t m = N / 2, n = 2 * m;
    if (n == 0) {
        L[0] = 1;
        return 0;
    }
    Poly B(a, a + n);
    std::reverse(B.begin(), B.end());
    trim(B);
    if (B.empty()) return -1;
    if (deg(B) < (int)m) {
        L[0] = 1;
        return 0;
    }
    Poly A(n + 1, 0);
    A[n] = 1;
    Steps steps{report};
    const Half H = half_gcd(R, A, B, Needs{false, true}, steps);
    const Poly &v = H.M.m[1][1];
    const UINT64 u = modinv64s((long long)v.back(), (long long)p);
    for (size_t i = 0; i < v.size(); ++i) L[i] = mulrec64(v[i], u, R.recip());
    return deg(v);
}

double feedback_work(double n) { return quasi_linear_work(n, (double)kFeedbackCrossover, 1); }

}  // namespace sparse_interp
