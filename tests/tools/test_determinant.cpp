// The determinant black box (sparse-interp --det, and the example plug-in
// built from the same file): its values against the determinant expanded by
// permutations over the integers, the recovered polynomial equal to that
// expansion through the tool and through the plug-in, and bad sizes refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "black_box_determinant.h"
#include "expr.h"
#include "run_program.h"

namespace {

using Exponents = std::vector<long long>;
using Poly = std::map<Exponents, long long>;

// The determinant of (m, v, seed) by Leibniz's formula: for each permutation
// the product of its entries, each a linear form read from the coefficients.
struct Expansion {
    determinant_box d{};
    Poly poly;

    Expansion(int m, int v, uint64_t seed) {
        EXPECT_EQ(determinant_make(&d, m, v, seed), 0);
        std::vector<int> perm(m);
        for (int i = 0; i < m; ++i) perm[i] = i;
        do {
            int inversions = 0;
            for (int a = 0; a < m; ++a)
                for (int b = a + 1; b < m; ++b) inversions += perm[a] > perm[b];
            Poly product{{Exponents(v, 0), inversions % 2 ? -1 : 1}};
            for (int i = 0; i < m; ++i) {
                Poly next;
                for (const auto &[e, c] : product)
                    for (int k = 0; k < v; ++k) {
                        const int a = d.coef[((size_t)i * m + perm[i]) * v + k];
                        if (!a) continue;
                        Exponents f = e;
                        ++f[k];
                        next[f] += c * a;
                    }
                product.swap(next);
            }
            for (const auto &[e, c] : product) poly[e] += c;
        } while (std::next_permutation(perm.begin(), perm.end()));
        for (auto it = poly.begin(); it != poly.end();) it = it->second ? std::next(it) : poly.erase(it);
    }
    ~Expansion() { determinant_free(&d); }

    // The value at x modulo p, term by term.
    uint64_t at(const std::vector<uint64_t> &x, uint64_t p) const {
        unsigned __int128 sum = 0;
        for (const auto &[e, c] : poly) {
            unsigned __int128 t = c >= 0 ? (uint64_t)c % p : p - (uint64_t)(-c) % p;
            for (size_t k = 0; k < e.size(); ++k)
                for (long long j = 0; j < e[k]; ++j) t = t * x[k] % p;
            sum = (sum + t) % p;
        }
        return (uint64_t)sum;
    }

    // In the tool's syntax, over x1 .. xv.
    std::string text() const {
        std::vector<sparse_interp::Term> terms;
        for (const auto &[e, c] : poly) terms.push_back({e, std::to_string(c)});
        std::vector<std::string> names;
        for (int k = 0; k < d.v; ++k) names.push_back("x" + std::to_string(k + 1));
        return sparse_interp::format_polynomial(terms, names) + "\n";
    }
};

struct Size {
    int m, v;
    uint64_t seed;
};
const Size kSizes[] = {{1, 1, 5}, {1, 3, 2}, {2, 2, 1}, {3, 4, 7}, {4, 4, 1}, {5, 3, 11}, {6, 2, 3}, {6, 4, 4}};

std::string det_arg(const Size &s) {
    return std::to_string(s.m) + "," + std::to_string(s.v) + "," + std::to_string(s.seed);
}

// Values modulo primes from 2 up to just below 2^63, at random points and at
// points with zeros (singular matrices for the small primes, so pivots are
// searched for and rows swapped), one call for many points.
TEST(Determinant, ValuesMatchTheExpansion) {
    const uint64_t primes[] = {2, 3, 5, 101, 65537, 1000000007, 180143985094819841ULL, 9223372036854775783ULL};
    std::mt19937_64 rng(3);
    for (const Size &s : kSizes) {
        Expansion want(s.m, s.v, s.seed);
        for (uint64_t p : primes) {
            SCOPED_TRACE(det_arg(s) + " mod " + std::to_string(p));
            const int count = 40;
            std::vector<uint64_t> points(count * s.v), values(count);
            for (size_t k = 0; k < points.size(); ++k) points[k] = rng() % 3 == 0 ? rng() % 2 * (p - 1) : rng() % p;
            ASSERT_EQ(determinant_values(&want.d, points.data(), count, values.data(), p), 0);
            for (int k = 0; k < count; ++k) {
                std::vector<uint64_t> x(points.begin() + k * s.v, points.begin() + (k + 1) * s.v);
                ASSERT_EQ(values[k], want.at(x, p)) << "point " << k;
            }
        }
    }
}

// The whole recovery through the tool and through the plug-in (whose size
// comes from SPARSE_INTERP_DET) gives the expansion exactly; the first sizes
// are pinned as text, so that the generator of the coefficients cannot change.
TEST(Determinant, RecoveredExactlyByTheToolAndThePlugin) {
    EXPECT_EQ(Expansion(2, 2, 1).text(), "-51*x1^2 + 7*x1*x2 + 42*x2^2\n");
    EXPECT_EQ(Expansion(1, 3, 2).text(), "2*x1 - 9*x2\n");
    EXPECT_EQ(Expansion(6, 4, 4).poly.size(), 84u);  // every monomial of degree 6 in 4 variables
    for (const Size &s : kSizes) {
        SCOPED_TRACE(det_arg(s));
        Expansion want(s.m, s.v, s.seed);
        size_t monomials = 1;  // of degree m: C(m + v - 1, v - 1)
        for (int k = 1; k < s.v; ++k) monomials = monomials * (s.m + k) / k;
        EXPECT_LE(want.poly.size(), monomials);
        Outcome tool = run({"--det", det_arg(s), "--threads", "2"});
        EXPECT_EQ(tool.status, 0) << tool.err;
        EXPECT_EQ(tool.out, want.text());
        EXPECT_NE(tool.err.find("checked: the result agrees with the determinant"), std::string::npos) << tool.err;
        Outcome modular = run({"--quiet", "--det", det_arg(s), "--mod", "101"});
        EXPECT_EQ(modular.status, 0) << modular.err;
#ifdef SPARSE_INTERP_PLUGIN
        setenv("SPARSE_INTERP_DET", det_arg(s).c_str(), 1);
        Outcome plugin = run({"--quiet", "--black-box", SPARSE_INTERP_PLUGIN, "--vars", std::to_string(s.v), "--degree",
                              std::to_string(s.m)});
        unsetenv("SPARSE_INTERP_DET");
        EXPECT_EQ(plugin.status, 0) << plugin.err;
        EXPECT_EQ(plugin.out, want.text());
#endif
    }
}

// Bad sizes: status 2 and the message, never a result.
TEST(Determinant, BadArgumentsRefused) {
    const char *needs = "--det needs M,V,SEED";
    expect_refused({
        {{"--det", "4,3"}, needs},
        {{"--det", ""}, needs},
        {{"--det", "4,,1"}, needs},
        {{"--det", "4,3,1,2"}, needs},
        {{"--det", "0,3,1"}, needs},
        {{"--det", "4,0,1"}, needs},
        {{"--det", "1001,1,1"}, needs},
        {{"--det", "4,1001,1"}, needs},
        {{"--det", "4,3,-1"}, needs},
        {{"--det", "+4,3,1"}, needs},
        {{"--det", "4,3,9223372036854775808"}, needs},
        {{"--det", "a,b,c"}, needs},
        {{"--det"}, "--det needs a value"},
        {{"--det", "4,3,1", "x + 1"}, "give exactly one of"},
        {{"--det", "4,3,1", "--random", "5,2,3,1"}, "give exactly one of"},
        {{"--det", "4,3,1", "--vars", "3"}, "--vars and --degrees go with --black-box"},
        {{"--det", "30,6,1", "--max-terms", "1000"}, "too many terms: --det 30,6,1 has up to 324632 terms"},
        {{"--det", "1000,1000,1"}, "too many terms: --det 1000,1000,1 has more than 10^18 terms"},
    });
    // A degree bound below M: no result.
    Outcome low = run({"--det", "4,3,1", "--degree", "2"});
    EXPECT_EQ(low.status, 1);
    EXPECT_EQ(low.out, "");
#ifdef SPARSE_INTERP_PLUGIN
    // The plug-in's size is read at its first call: a bad one fails the run.
    setenv("SPARSE_INTERP_DET", "4,x,1", 1);
    Outcome plugin = run({"--black-box", SPARSE_INTERP_PLUGIN, "--vars", "4", "--degree", "4"});
    unsetenv("SPARSE_INTERP_DET");
    EXPECT_EQ(plugin.status, 1);
    EXPECT_EQ(plugin.out, "");
    EXPECT_NE(plugin.err.find("SPARSE_INTERP_DET needs M,V,SEED"), std::string::npos) << plugin.err;
#endif
}

}  // namespace
