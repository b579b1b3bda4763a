// The packed functions read their points only at their n values (each
// point ends at an inaccessible page, so a read past it faults in every
// build) and their own power tables, sized from the OR of the monomial
// words, only where an exponent occurs (the address sanitizer watches the
// end of their block): POLYs whose exponents have an OR above their largest
// value (1 | 2, 4 | 3, 2^k | 2^k - 1), with one table per variable (few
// terms) and grouped tables (many terms).
#include <gtest/gtest.h>

#include "guard_words.h"
#include "reference.h"

using namespace packedref;
using testkit::PageEndWords;

namespace {

// t terms in n variables, the exponents of every variable drawn from
// {2^j, 2^j - 1, 0} (j = 0: {1, 2} or {4, 3}), each value at least once.
Poly or_above_max(host::Heap &h, int n, int t, int j) {
    std::vector<Term> terms(t);
    for (int i = 0; i < t; ++i) {
        terms[i].e.resize(n);
        for (int v = 0; v < n; ++v) {
            const std::vector<unsigned long long> s =
                j == 0 ? (v % 2 ? std::vector<unsigned long long>{4, 3} : std::vector<unsigned long long>{1, 2})
                       : std::vector<unsigned long long>{1ULL << j, (1ULL << j) - 1, 0};
            terms[i].e[v] = s[(size_t)i < s.size() ? i : testkit::random_below(s.size())];
        }
        terms[i].c = (long long)testkit::random_below(1ULL << 40) - (1LL << 39);
    }
    return make_poly(h, n, terms);
}

}  // namespace

TEST(PackedTableEnds, PointsAndTablesReadOnlyWhereExponentsOccur) {
    const UINT64 p = testkit::P63;
    for (int n : {1, 2, 3, 6, 9}) {
        for (int j : {0, 1, 2, 3, 5}) {
            if ((j == 0 ? 4ULL : 1ULL << j) >= (1ULL << (64 / (n + 1))) / 2) continue;  // fields and total fit
            for (int t : {3, 1000}) {
                host::Heap h;
                const Poly f = or_above_max(h, n, t, j);
                const std::vector<UINT64> alpha = random_point(n, p), beta = random_point(n, p);
                PageEndWords a(alpha), b(beta);
                const std::string what = "n=" + std::to_string(n) + " j=" + std::to_string(j) + " t=" + std::to_string(t);
                const int dx = 64;  // above every degree and total degree used
                for (int k : {1, n}) {
                    std::vector<int> C(dx + 1);
                    std::vector<UINT64> A(t), M(t), E(dx + 1);
                    getdilatedsupport64s(f.f, t, a.data(), b.data(), n, k, dx, C.data(), A.data(), M.data(), p);
                    std::vector<int> start(dx + 1, 0);
                    for (int d = 1; d <= dx; ++d) start[d] = start[d - 1] + C[d - 1];
                    std::vector<UINT64> want_e(dx + 1, 0);
                    for (const Term &term : f.terms) {
                        const size_t pos = start[term.e[k - 1]]++;
                        ASSERT_EQ(M[pos], monomial(term, alpha, k, p)) << what;
                        ASSERT_EQ(A[pos], ref_mulmod(ref_reduce(term.c, p), monomial(term, beta, k, p), p)) << what;
                        UINT64 &e = want_e[term.e[k - 1]];
                        e = testkit::ref_addmod(e, ref_mulmod(ref_reduce(term.c, p), monomial(term, alpha, k, p), p), p);
                    }
                    evaldeg64s(f.f, t, E.data(), dx, a.data(), n, k, p);
                    EXPECT_EQ(E, want_e) << what;
                }
                std::vector<int> C(dx * n + 1);
                std::vector<UINT64> A(t), M(t);
                testkit::capture_stdout([&] { getsupporthomo64s(f.f, t, a.data(), n, dx * n, C.data(), A.data(), M.data(), p); });
                for (int i = 0; i < t; ++i) ASSERT_EQ(M[i], monomial(f.terms[i], alpha, 0, p)) << what;
            }
        }
    }
}
