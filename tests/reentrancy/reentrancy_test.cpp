// Reentrancy: every function that keeps no state (all but the generator and
// the root finders that use it) runs on many threads at once, each thread on
// its own arrays and all of them reading the same host nodes, and every
// result must equal the one computed on a single thread. Built with the
// thread sanitizer (the tsan preset), any shared write is reported as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host.h"
#include "testkit.h"

namespace {

using Words = std::vector<UINT64>;

// A small generator of its own per call, so that threads share nothing.
struct Gen {
    UINT64 s;
    // The state moves by an odd constant, so it takes 2^64 steps to come back to its start; the
    // shifts and multiplications mix only the copy z. The same starting s therefore gives the same
    // draws on any thread.
    UINT64 next() {
        UINT64 z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Maps a full word to [0, n) by remainder, so n must not be zero. Callers that need a non-zero
    // value draw below n - 1 and add 1.
    UINT64 below(UINT64 n) { return next() % n; }
    // A count of zero or less gives an empty vector, which is what poly(-1, p) relies on for the
    // zero polynomial.
    Words residues(int n, UINT64 p) {
        Words v(n > 0 ? n : 0);
        for (auto &w : v) w = below(p);
        return v;
    }
    // Degree d, top word non-zero.
    Words poly(int d, UINT64 p) {
        // A top word drawn as zero becomes 1, so the vector size always gives the true degree and
        // the leading coefficient can be inverted modulo a prime.
        Words v = residues(d + 1, p);
        if (d >= 0 && v[d] == 0) v[d] = 1;
        return v;
    }
};

// The moduli run from near 2^63 down to 101, so the same job meets both nearly full words and
// small residues. run() picks one by seed % 4.
const UINT64 kPrimes[] = {testkit::P63, testkit::P62, 4294967291ULL, 101};

// Host nodes built once and only read by the threads.
struct Nodes {
    host::Heap h;
    DAG X, L, big, poly, x, YZ, flat, nested, matrix, packed;
    Nodes() {
        X = h.vars({"x", "y", "z"});
        x = h.var("x");
        // Six terms, of degree at most 3 in any one variable and total degree at most 4.
        // packed_job hard-codes these bounds as t, dx and the five words of Ch, so a change here
        // must be carried over there.
        packed = h.parse_poly("3*x^2*y + 5*x*y^2*z + x + 7 + 11*z^3 - 2*x^2*z^2", {"x", "y", "z"});
        YZ = h.vars({"y", "z"});
        // Six terms in which x has degree 0, 1 or 2, two terms for each power. nested_job sizes
        // its arrays from these counts, and the factor z^-1 is why it never draws zero for z.
        flat = h.parse_sum("3*x^2*y + 5*x*y^2 + x + 7 - z^-1*x^2 + y");
        nested = h.node(SEQ, {h.parse_expr("(x+1)^3*(y - [2*x*y^2 + 7])^-2 + 123456789012345678901234567890*z"),
                              h.parse_expr("((x*y)^5 + z)^-1 - 4")});
        // Two rows of two entries, matching the four words of M in nested_job.
        matrix = h.list({h.list({(DAG)(uintptr_t)nested[1], h.var("y")}), h.list({flat, (DAG)(uintptr_t)nested[2]})});
        big = h.bigint("-123456789012345678901234567890123456789");
        poly = h.parse_poly("3*x^5*y - 7*z^3 + 123456789012345678901234567890*x*y*z + 11", {"x", "y", "z"});
        DAG s = h.parse_sum("3*x^2*y - 5*y^3 + 123456789012345678901234567890 + z - 4");
        // Six entries, one for each of the first six words of out in dag_job, which also picks the
        // sum and the product by their positions 2 and 3. Reordering this list breaks those picks.
        L = h.list({poly, s, h.prod({{h.var("x"), 4}, {h.var("z"), 0}}), h.var("y"), -17, big});
    }
};
const Nodes &nodes() {
    // A function-local static is built on the first call and shared afterwards. The test makes
    // that call before it starts threads, so the building itself is not part of the concurrent
    // work.
    static Nodes n;
    return n;
}

// One family of functions on inputs drawn from seed: all their outputs.
typedef Words (*Job)(Gen &g, UINT64 p);

Words scalar_job(Gen &g, UINT64 p) {
    UINT64 a = g.below(p), b = g.below(p);
    Words out = {add64s(a, b, p), sub64s(a, b, p), neg64s(a, p), mul64s(a, b, p), mulmod64(a, b, p),
                 modinv64s((long long)a, (long long)p), powmod64s((long long)a, (long long)g.below(1000), p),
                 (UINT64)min32s((int)a, (int)b), (UINT64)max32s((int)a, (int)b)};
    UINT64 *w = array(16);
    int *v = array32s(16);
    for (int i = 0; i < 16; ++i) w[i] = a + (UINT64)i, v[i] = i;
    // One word stands for both arrays: a + 15 from w plus 15 from v, so a = 7 gives 37. The caller
    // owns both arrays and releases them with free.
    out.push_back(w[15] + (UINT64)v[15]);
    free(w);
    free(v);
    return out;
}

Words recip_job(Gen &g, UINT64 p) {
    const RECIP R = recip1(p);
    UINT64 a = g.next(), b = g.below(p);
    // The high word is below p, so the two-word value is below p * 2^64 and its quotient by p fits
    // one word. Y is a copy because both divisions get the same dividend.
    UINT64 X[2] = {g.next(), g.below(p)}, Y[2] = {X[0], X[1]};
    rec128(X, R);
    div128(Y, p);
    return {R.shift, R.inv, mulrec64(a, b, R), X[0], X[1], Y[0], Y[1], powmodP64s(b, (long long)g.below(1u << 20), p, R)};
}

Words wide_job(Gen &g, UINT64) {
    UINT64 X[4] = {g.next(), g.next(), g.next(), g.next()}, Y[4] = {g.next(), g.next(), g.next(), g.next()};
    UINT64 A[2] = {g.next(), g.next()}, B[2] = {g.next(), g.next()}, P[4], Q[4];
    add128(X, Y);
    sub128(Y, X);
    // P starts uninitialised, so this product must fill it before fma128 adds to it. The same
    // order holds for Q, which mul256 writes before it is gathered.
    mul128(P, A[0], B[0]);
    fma128(P, A[1], B[1]);
    fms128(X, A[0], B[1]);
    add256(X, Y);
    sub256(Y, X);
    mul256(Q, A, B);
    fma256(X, A, B);
    fms256(Y, A, B);
    Words out(X, X + 4);
    out.insert(out.end(), Y, Y + 4);
    out.insert(out.end(), P, P + 2);
    out.insert(out.end(), Q, Q + 4);
    // The operands of the earlier mul256 again, now packed as 128-bit integers with the high word
    // shifted up. Q has already been copied to out, so it can be reused.
    mul256i(Q, ((UINT128)A[1] << 64) | A[0], ((UINT128)B[1] << 64) | B[0]);
    out.insert(out.end(), Q, Q + 4);
    return out;
}

Words twoword_job(Gen &g, UINT64) {
    // Setting the low bit of the high word keeps it non-zero, so the divisor really has two words.
    UINT64 D[2] = {g.next(), g.next() | 1};
    const UINT128 d = ((UINT128)D[1] << 64) | D[0];
    // The top word of X is below D[1], hence the upper half of X is below D and the quotient fits
    // two words. With D[1] = 9 the top word is 4.
    UINT64 X[4] = {g.next(), g.next(), g.next(), D[1] >> 1}, Y[4], Q[2], R[2], Z[2], W[2];
    const RECIP rec = recip2(D);
    for (int i = 0; i < 4; ++i) Y[i] = X[i];
    rec256(Y, rec);
    Words out(Y, Y + 4);
    // Y is loaded afresh so that div256 starts from the same dividend as rec256.
    for (int i = 0; i < 4; ++i) Y[i] = X[i];
    div256(Y, D);
    out.insert(out.end(), Y, Y + 4);
    div256i(X, d, Q, R);
    // Both factors are below D: A is a remainder by D, and the high word of B is D[1] >> 2, which
    // is less than D[1].
    UINT64 A[2] = {R[0], R[1]}, B[2] = {Q[0], D[1] >> 2};
    mulrec128(Z, A, B, rec);
    mulmod128(W, A, B, D);
    const UINT128 a = ((UINT128)A[1] << 64) | A[0], b = ((UINT128)B[1] << 64) | B[0];
    const UINT128 u = mulrec128i(a, b, rec), v = mulmod128i(a, b, d);
    out.insert(out.end(), {Q[0], Q[1], R[0], R[1], Z[0], Z[1], W[0], W[1], (UINT64)u, (UINT64)(u >> 64), (UINT64)v,
                           (UINT64)(v >> 64)});
    return out;
}

Words linear_job(Gen &g, UINT64 p) {
    // Degrees stay at 29 or less, so a result needs at most 30 words and fits the 64-word arrays
    // with room to spare.
    const int d = (int)g.below(30);
    Words A = g.poly(d, p), B = g.poly((int)g.below(30), p), C(64), D(64), E(64);
    const int dB = (int)B.size() - 1;
    vecfill64s(g.below(p), C.data(), 8);
    polcopy64s(A.data(), d, D.data());
    Words out = {(UINT64)vecequal64s(A.data(), D.data(), d + 1), (UINT64)polequal64s(A.data(), C.data(), d),
                 poleval64s(A.data(), d, g.below(p), p)};
    Words pts = g.residues(5, p), vals(5);
    polmultieval64s(A.data(), d, pts.data(), vals.data(), 5, p);
    out.insert(out.end(), vals.begin(), vals.end());
    out.push_back((UINT64)poladd64s(A.data(), B.data(), C.data(), d, dB, p));
    out.push_back((UINT64)polsub64s(A.data(), B.data(), E.data(), d, dB, p));
    // The scalar lies in [1, p), so the leading coefficient stays non-zero and monic64s has
    // something to invert.
    polscamul64s(1 + g.below(p - 1), D.data(), d, p);
    monic64s(D.data(), d, p);
    out.push_back((UINT64)poldiff64s(D.data(), d, D.data(), p));
    // The translate starts at word 32, clear of the difference held in the first 30 words of E,
    // and ends at word 61 at the latest.
    poltranslate64s(A.data(), d, g.below(p), E.data() + 32, p);
    out.insert(out.end(), C.begin(), C.end());
    out.insert(out.end(), D.begin(), D.end());
    out.insert(out.end(), E.begin(), E.end());
    return out;
}

Words product_job(Gen &g, UINT64 p) {
    const int dA = (int)g.below(40), dB = (int)g.below(40);
    Words A = g.poly(dA, p), B = g.poly(dB, p), C(dA + dB + 1), S(2 * dA + 1);
    Words out = {(UINT64)polmul64s(A.data(), B.data(), C.data(), dA, dB, p),
                 (UINT64)polsqr64s(A.data(), S.data(), dA, p)};
    Words Q = C;
    // C is the product of A and B, so this division by B is exact. It works on the copy Q, and C
    // is still gathered below.
    out.push_back((UINT64)poldiv64s(Q.data(), B.data(), dA + dB, dB, p));
    // One degree-one step of A by B' = A's top part, exact quotient taken.
    Words U = g.poly(dB + 1, p), V = B;
    // With b below, a*x + b is the quotient that cancels the two top words of U. Modulo 101, top
    // words 6, 7 of U and 2, 1 of V give w = 51, a = 306 mod 101 = 3 and b = (7 - 3) * 51 mod 101
    // = 2; indeed (3x + 2)(2x + 1) starts 6x^2 + 7x.
    const UINT64 w = modinv64s((long long)V[dB], (long long)p), a = testkit::ref_mulmod(U[dB + 1], w, p);
    // A constant V has no word V[dB - 1], so b is then 0 and polsubmulP is not called. U2 is still
    // gathered, holding its starting words.
    const UINT64 b = dB > 0 ? testkit::ref_mulmod(testkit::ref_submod(U[dB], testkit::ref_mulmod(a, V[dB - 1], p), p), w, p) : 0;
    Words U2 = U;
    out.push_back((UINT64)polsubmul(U.data(), V.data(), a, b, dB + 1, dB, p));
    if (dB > 0) out.push_back((UINT64)polsubmulP(U2.data(), V.data(), a, b, dB + 1, dB, p, recip1(p)));
    for (const Words *v : {&C, &S, &Q, &U, &U2}) out.insert(out.end(), v->begin(), v->end());
    return out;
}

Words gcd_job(Gen &g, UINT64 p) {
    const int dF = (int)g.below(8);
    // A and B are both multiples of F, so their gcd has degree at least dF and is usually not
    // trivial. The products have degree at most 7 + 14 = 21, well within 64 words.
    Words F = g.poly(dF, p), A1 = g.poly((int)g.below(15), p), B1 = g.poly((int)g.below(15), p);
    Words A(64), B(64);
    const int dA = polmul64s(F.data(), A1.data(), A.data(), dF, (int)A1.size() - 1, p);
    const int dB = polmul64s(F.data(), B1.data(), B.data(), dF, (int)B1.size() - 1, p);
    // The two gcd functions each get their own copy of the inputs, so neither sees what the other
    // did to its arrays.
    Words A2 = A, B2 = B;
    const int m = std::max(dA, dB) + 1;
    Words G(m), S(m), T(m), W(2 * m);
    int dG, dS, dT;
    polgcdext64s(A2.data(), B2.data(), dA, dB, G.data(), S.data(), T.data(), &dG, &dS, &dT, W.data(), p);
    Words out = {(UINT64)polgcd64s(A.data(), B.data(), dA, dB, p), (UINT64)dG, (UINT64)dS, (UINT64)dT};
    for (const Words *v : {&A, &G, &S, &T}) out.insert(out.end(), v->begin(), v->end());
    return out;
}

Words powmod_job(Gen &g, UINT64 p) {
    const int dF = 1 + (int)g.below(10), dA = (int)g.below(20);
    // dF is at least 1, so R and W are never empty. Both start as zeros, so words of R above the
    // degree of the result compare equal from run to run.
    Words F = g.poly(dF, p), A = g.poly(dA, p), R(dF), W(2 * dF - 1);
    Words out = {(UINT64)polpowmod64s(A.data(), (long long)g.next() >> 1, F.data(), dA, dF, R.data(), W.data(), p)};
    out.insert(out.end(), R.begin(), R.end());
    return out;
}

Words interp_job(Gen &g, UINT64 p) {
    // A sum of t geometric terms, its feedback polynomial, the product of
    // its roots' factors and their Vandermonde matrix.
    const int t = 1 + (int)g.below(8), N = 2 * t;
    // Term i of a is the sum of c[j] * r[j]^i, and 2t terms are enough to fix a recurrence of
    // order t. For c = {1, 1} and r = {2, 3} the terms are 2, 5, 13, 35, which obey a[i] = 5a[i-1]
    // - 6a[i-2].
    Words c = g.residues(t, p), r = g.residues(t, p), a(N, 0);
    for (int j = 0; j < t; ++j)
        for (int i = 0; i < N; ++i)
            a[i] = testkit::ref_addmod(a[i], testkit::ref_mulmod(c[j], powmod64s((long long)r[j], i, p), p), p);
    Words L(t + 1), W(6 * t + 3), Lam(t + 1), T(t), M(t * t);
    Words out = {(UINT64)BerlekampMassey64s(a.data(), N, L.data(), W.data(), p)};
    polLambda64s(r.data(), t, Lam.data(), T.data(), p);
    VandermondeMatrix(M.data(), t, r.data(), p);
    for (const Words *v : {&L, &Lam, &M}) out.insert(out.end(), v->begin(), v->end());
    return out;
}

Words dag_job(Gen &g, UINT64 p) {
    const Nodes &n = nodes();
    const RECIP P = recip1(p);
    Words a = g.residues(3, p), out(6);
    evalLIST64s(n.L, n.X, a.data(), out.data(), p);
    DAG seq = (DAG)(uintptr_t)n.X[1];
    // Elements of a host sequence count from 1, so word 0 is padding and the value of seq[i] sits
    // at index i.
    Words shifted = {0, a[0], a[1], a[2]};
    const DAG sum = (DAG)(uintptr_t)((DAG)(uintptr_t)n.L[1])[2];
    const DAG prod = (DAG)(uintptr_t)((DAG)(uintptr_t)n.L[1])[3];
    out.insert(out.end(), {evalPOLY64s(n.poly, seq, shifted.data(), p, P), evalSUM64s2(sum, seq, shifted.data(), p, P),
                           evalPROD64s(prod, seq, shifted.data(), p, P),
                           evalNAME64s((DAG)(uintptr_t)seq[2], seq, shifted.data(), p),
                           modINT((UINT64)(uintptr_t)n.big, p, P), Zmodp(GMPint(n.big), GMPsize(n.big), p, P),
                           (UINT64)ID(n.big), (UINT64)LENGTH(seq), (UINT64)indexofx(seq, (int)LENGTH(seq), seq[3])});
    return out;
}

// The recursive evaluator and the sums in one variable: the point's lists
// are built per call in a heap of the call's own, over the shared variables.
Words nested_job(Gen &g, UINT64 p) {
    const Nodes &n = nodes();
    // Building lists changes a heap, so each call has its own and the shared one is only read.
    host::Heap h;
    const UINT64 top = p < (1ULL << 62) ? p : 1ULL << 62;  // values as immediates
    // Only x may be zero; y and z are drawn from [1, top) because negative powers occur in the
    // shared expressions.
    const long long vx = (long long)g.below(top), vy = 1 + (long long)g.below(top - 1), vz = 1 + (long long)g.below(top - 1);
    DAG alpha = h.list({vx, vy, vz}), D = h.list({(long long)g.below(8), 3, (long long)g.below(3)});
    Words out = {(UINT64)eval64s(n.nested[1], n.X, alpha, D, p), (UINT64)eval64s(n.nested[2], n.X, alpha, D, p)};
    Words M(4);
    out.push_back((UINT64)evallists64s(n.matrix, n.X, alpha, D, M.data(), p));
    out.insert(out.end(), M.begin(), M.end());
    DAG ayz = h.list({vy, vz});
    std::vector<int> C(3);
    Words A(6), Mv(6), F(3);
    // C is filled here and handed to getSUMsupport64s on the next line, so these two calls must
    // keep their order.
    out.push_back((UINT64)gettermsSUM64s(n.flat, C.data(), 2, n.x));
    out.push_back((UINT64)getSUMsupport64s(n.flat, n.YZ, ayz, n.x, 2, C.data(), A.data(), Mv.data(), p));
    out.push_back((UINT64)evalSUM64s(n.flat, n.YZ, ayz, n.x, 2, F.data(), p));
    for (int c : C) out.push_back((UINT64)c);
    for (const Words *v : {&A, &Mv, &F}) out.insert(out.end(), v->begin(), v->end());
    return out;
}

// Packed polynomials and the monomial evaluation sequences built on them.
Words packed_job(Gen &g, UINT64 p) {
    const Nodes &n = nodes();
    // k picks the main variable, counted from 1. dx = 4 is above the highest degree in any of the
    // three, so one size of E, S and C serves every k.
    const int t = 6, nv = 3, k = 1 + (int)g.below(3), dx = 4;
    Words alpha = g.residues(nv, p), beta = g.residues(nv, p), A(t), M(t), A2(t), M2(t), E(dx + 1), S(dx + 1);
    std::vector<int> B(nv), C(dx + 1), Ch(5), C2(dx + 1);
    getdegs64s(n.packed, t, B.data(), nv);
    getterms64s(n.packed, t, C.data(), dx, k, nv);
    gettermshomo64s(n.packed, t, Ch.data(), 4, nv);
    getsupport64s(n.packed, t, alpha.data(), nv, k, dx, C.data(), A.data(), M.data(), p);
    getdilatedsupport64s(n.packed, t, alpha.data(), beta.data(), nv, k, dx, C2.data(), A2.data(), M2.data(), p);
    Words out = {(UINT64)evaldeg64s(n.packed, t, E.data(), dx, alpha.data(), nv, k, p)};
    // Two steps of the sequence: sum by groups, advance by the ratios.
    for (UINT64 &a : A2) a %= p;
    for (int i = 0; i < 2; ++i) {
        // The sum is taken before evalnext64s advances A2, so the first round uses the starting
        // values and the second the values one step on.
        out.push_back((UINT64)evaladd64s(A2.data(), 0, C2.data(), dx, S.data(), p));
        out.insert(out.end(), S.begin(), S.end());
        evalnext64s(A2.data(), M2.data(), t, p);
    }
    // The exponents include 0, 1 and both neighbours 63 and 64 of a 64-entry boundary. evalinit64s
    // overwrites them in place, and the results are gathered from ex at the end.
    Words ex = {0, 1, 5, 63, 64, 1000};
    evalinit64s(ex.data(), (int)ex.size(), alpha[0], p);
    Words T(64);
    for (int j = 0; j < 64; ++j) T[j] = powmod64s((long long)alpha[0], j, p);
    out.push_back(powmodPnew(alpha[0], (long long)g.below(1u << 30), T.data(), recip1(p)));
    for (const std::vector<int> *v : {&B, &C, &Ch, &C2})
        for (int c : *v) out.push_back((UINT64)c);
    for (const Words *v : {&A, &M, &A2, &M2, &E, &ex}) out.insert(out.end(), v->begin(), v->end());
    return out;
}

struct Family {
    const char *name;
    Job job;
};
const Family kFamilies[] = {
    {"scalar", scalar_job}, {"recip", recip_job},   {"wide", wide_job},     {"two-word", twoword_job},
    {"linear", linear_job}, {"product", product_job}, {"gcd", gcd_job},     {"powmod", powmod_job},
    {"interp", interp_job}, {"dag", dag_job},       {"nested", nested_job}, {"packed", packed_job},
};
// With four primes, 24 seeds give each family six inputs per prime.
constexpr int kSeeds = 24, kPasses = 3;

// The result depends only on the family and the seed, which is what makes a rerun comparable. Seed
// 5 starts the generator at 39596 and uses kPrimes[1].
Words run(const Family &f, int seed) {
    Gen g{(UINT64)seed * 7919 + 1};
    return f.job(g, kPrimes[seed % 4]);
}

}  // namespace

TEST(Reentrancy, ConcurrentCallsOnDisjointArraysAgreeWithOneThread) {
    nodes();  // built before any thread starts
    // Indexed by family, then seed. It is complete before the first thread starts and only read
    // from then on.
    std::vector<std::vector<Words>> expect;
    for (const Family &f : kFamilies) {
        std::vector<Words> per_seed;
        for (int s = 0; s < kSeeds; ++s) per_seed.push_back(run(f, s));
        expect.push_back(per_seed);
    }
    const int threads = 8;
    std::atomic<int> mismatches{0};
    // One slot per thread, sized in advance, so threads never write the same string. Only the
    // mismatch count is shared, and it is atomic.
    std::vector<std::string> where(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Each thread walks the families and seeds in its own order.
            for (int k = 0; k < kPasses * kSeeds * (int)std::size(kFamilies); ++k) {
                // Each block of 12 values of k visits every family once with one seed, and 24
                // blocks cover all seeds, so each pair is run kPasses times. Thread 2 begins at
                // family 10 with seed 2 and moves to seed 3 at k = 12. Since 5 and 12 have no
                // common factor, the eight threads begin at different families.
                const int i = (k + t * 5) % (int)std::size(kFamilies), s = (k / (int)std::size(kFamilies) + t) % kSeeds;
                if (run(kFamilies[i], s) != expect[i][s]) {
                    ++mismatches;
                    where[t] = std::string(kFamilies[i].name) + " seed " + std::to_string(s);
                }
            }
        });
    // Joining comes before the checks: it makes the strings in where visible here and keeps the
    // captured locals alive while threads use them.
    for (auto &th : pool) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (const std::string &w : where) EXPECT_TRUE(w.empty()) << w;
}
