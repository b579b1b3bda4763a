// Power tables read no further than the exponents used: every table of the
// caller ends at an inaccessible page (a read past it faults in every
// build), sized by the largest exponent that occurs, on POLYs whose
// exponents have a bitwise OR above their largest value (1 | 2 = 3,
// 4 | 3 = 7, 2^k | 2^k - 1), in one and many variables, on every route
// (pair tables, the plain loop, and for evalPOLY64s the digit rows). The
// library's own tables (eval64s, evallists64s) are checked by the address
// sanitizer at the end of their block, each variable's table last in turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "guard_words.h"
#include "host.h"
#include "testkit.h"

namespace {

using testkit::PageEndWords;
using testkit::ref_powmod;

// A POLY in n variables whose exponents of variable i are drawn from
// pattern[i] (each value occurring at least once), with its value and the
// caller's tables of exactly 1 + (largest exponent) entries at page ends.
struct Case {
    host::Heap h;
    int n;
    UINT64 p;
    std::vector<host::Word> vars;
    std::vector<UINT64> value;           // value[i], i = 1 .. n (value[0] unused)
    std::vector<unsigned long long> top;  // largest exponent of variable i
    std::vector<std::unique_ptr<PageEndWords>> tables;
    std::vector<const UINT64 *> T;
    DAG f, X, Xs;
    UINT64 want = 0;

    Case(const std::vector<std::vector<unsigned long long>> &pattern, int terms, UINT64 prime)
        : n((int)pattern.size()), p(prime), value(n + 1, 0), top(n + 1, 0), T(n + 1, nullptr) {
        for (int i = 1; i <= n; ++i) {
            vars.push_back(h.var("x" + std::to_string(i)));
            value[i] = testkit::random_below(p < (1ULL << 62) ? p : 1ULL << 62);  // immediates
        }
        std::vector<host::Term> ts;
        for (int t = 0; t < terms; ++t) {
            std::vector<unsigned long long> e(n);
            UINT64 c = testkit::random_below(1ULL << 62), v = c % p;
            for (int i = 0; i < n; ++i) {
                const auto &s = pattern[i];
                e[i] = s[(size_t)t < s.size() ? t : testkit::random_below(s.size())];
                if (e[i] > top[i + 1]) top[i + 1] = e[i];
                v = testkit::ref_mulmod(v, ref_powmod(value[i + 1], e[i], p), p);
            }
            want = testkit::ref_addmod(want, v, p);
            ts.push_back({e, host::Word((long long)c)});
        }
        f = h.poly(vars, ts);
        X = h.list(vars);
        Xs = (DAG)(uintptr_t)X[1];
        for (int i = 1; i <= n; ++i) {
            std::vector<UINT64> tab(top[i] + 1);
            for (UINT64 e = 0; e <= top[i]; ++e) tab[e] = ref_powmod(value[i], e, p);
            tables.push_back(std::make_unique<PageEndWords>(tab));
            T[i] = tables.back()->data();
        }
    }
    // X, alpha and D as host lists, the variables rotated by r positions
    // (so each table comes last in eval64s's block in turn).
    void lists(int r, DAG *Xl, DAG *alpha, DAG *D) {
        std::vector<host::Word> xs, as, ds;
        for (int k = 0; k < n; ++k) {
            const int i = 1 + (k + r) % n;
            xs.push_back(vars[i - 1]);
            as.push_back(host::Word((long long)value[i]));
            ds.push_back(host::Word((long long)top[i]));
        }
        *Xl = h.list(xs);
        *alpha = h.list(as);
        *D = h.list(ds);
    }
};

// Exponent patterns whose OR exceeds their largest value, and what they
// exercise in n variables.
std::vector<std::vector<unsigned long long>> patterns_of(int n, int k) {
    std::vector<std::vector<unsigned long long>> s;
    const unsigned long long hi = 1ULL << k;
    for (int i = 0; i < n; ++i) {
        if (k == 0)
            s.push_back(i % 2 ? std::vector<unsigned long long>{4, 3} : std::vector<unsigned long long>{1, 2});
        else
            s.push_back({hi, hi - 1, 0});
    }
    return s;
}

// Whether the terms of a pattern fit the packed word of n variables.
bool fits(int n, int k) {
    const unsigned b = 64 / (n + 1);
    const unsigned long long hi = k == 0 ? 4 : 1ULL << k;
    return hi < (1ULL << b) && n * hi < (1ULL << (64 - n * b));
}

TEST(TableEnds, SmallestCaseReadsNoEntryPastTheTables) {
    // x bound 0 (table {1}), y table {1, 5, 25}; y + y^2 at y = 5 is 30.
    host::Heap h;
    DAG x = h.var("x"), y = h.var("y");
    DAG f = h.poly({x, y}, {{{0, 1}, 1}, {{0, 2}, 1}});
    PageEndWords tx({1}), ty({1, 5, 25}), alpha({});
    const UINT64 *T[3] = {nullptr, tx.data(), ty.data()};
    DAG Xs = (DAG)(uintptr_t)h.list({x, y})[1];
    EXPECT_EQ(evalpoly64s(f, Xs, alpha.data(), T, 101), 30);
    EXPECT_EQ(evalrec(host::ref(f), Xs, alpha.data(), T, 101, recip1(101)), 30);
    EXPECT_EQ(eval64s(host::ref(f), h.list({x, y}), h.list({1, 5}), h.list({0, 2}), 101), 30);
}

TEST(TableEnds, EveryRouteAndVariableCount) {
    int cases = 0;
    for (UINT64 p : {testkit::P101, testkit::P63}) {
        for (int n : {1, 2, 3, 6, 8, 9}) {
            for (int k : {0, 1, 2, 3, 4, 5, 8}) {
                if (!fits(n, k)) continue;
                // 1000 terms take the pair tables wherever they may (up to 8
                // variables, exponents below 16); 3 terms the plain loop.
                for (int terms : {3, 1000}) {
                    Case c(patterns_of(n, k), terms, p);
                    const std::string what = "n=" + std::to_string(n) + " k=" + std::to_string(k) +
                                             " terms=" + std::to_string(terms) + " p=" + std::to_string(p);
                    PageEndWords none({});  // alpha is never read with caller tables
                    const RECIP P = recip1(p);
                    EXPECT_EQ(evalpoly64s(c.f, c.Xs, none.data(), c.T.data(), p), (long long)c.want) << what;
                    // The POLY inside a SUM, next to a PROD of every
                    // variable at its largest exponent and a lone variable.
                    std::vector<std::pair<host::Word, host::Word>> factors;
                    UINT64 prod = 1;
                    for (int i = 1; i <= n; ++i) {
                        factors.push_back({c.vars[i - 1], host::Word((long long)c.top[i])});
                        prod = testkit::ref_mulmod(prod, ref_powmod(c.value[i], c.top[i], p), p);
                    }
                    DAG s = c.h.sum({{c.f, 2}, {c.h.prod(factors), 1}, {c.vars[0], 3}});
                    const UINT64 want_s = testkit::ref_addmod(
                        testkit::ref_addmod(testkit::ref_mulmod(c.want, 2, p), prod, p),
                        testkit::ref_mulmod(c.value[1], 3, p), p);
                    EXPECT_EQ(evalrec(host::ref(s), c.Xs, none.data(), c.T.data(), p, P), (long long)want_s) << what;
                    // The same with the library's tables, bounded by the
                    // largest exponents, and by the list evaluation.
                    for (int r = 0; r < n; ++r) {
                        DAG Xl, alpha, D;
                        c.lists(r, &Xl, &alpha, &D);
                        EXPECT_EQ(eval64s(host::ref(c.f), Xl, alpha, D, p), (long long)c.want) << what << " r=" << r;
                        UINT64 out[1] = {0};
                        EXPECT_EQ(evallists64s(c.h.list({c.h.list({c.f})}), Xl, alpha, D, out, p), 1) << what;
                        EXPECT_EQ(out[0], c.want) << what << " r=" << r;
                    }
                    // evalPOLY64s reads only its values, a[0 .. n] here,
                    // and builds its own rows (digit rows from 16 on).
                    std::vector<UINT64> a(c.value.begin(), c.value.end());
                    PageEndWords va(a);
                    EXPECT_EQ(evalPOLY64s(c.f, c.Xs, va.data(), p, P), c.want) << what;
                    ++cases;
                }
            }
        }
    }
    EXPECT_GT(cases, 60);
}

}  // namespace
