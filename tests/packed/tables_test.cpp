// The per-point power tables of the packed functions, built and read term
// by term as on processors without AVX-512 (this file includes the tables
// without the vector kernels): single tables, tables of several fields once
// the terms repay them, fields that never occur left out.
#define SPARSEMOD_NO_X8 1

#include <gtest/gtest.h>

#include "packed/packed.h"
#include "reference.h"

using namespace packedref;

TEST(PackedTables, ProductsAgainstTermByTerm) {
    for (UINT64 p : {testkit::P63, (UINT64)101}) {
        for (int t : {5, 700, 5000}) {
            host::Heap h;
            const Poly f = random_poly_without(h, 6, t, 13, 4);  // x4 never occurs
            const std::vector<UINT64> alpha = random_point(6, p);
            for (int k : {0, 1, 4}) {
                const sparsemod::PackedTerms P(f.f, t, 6, k, p);
                const sparsemod::PointPowers W(P, alpha.data(), t);
                // Five or six fields occur; from 700 terms on some share a table.
                const int fields = k == 0 || k == 4 ? 5 : 4;
                ASSERT_EQ(W.first(W.count()), fields);
                if (t >= 700) ASSERT_LT(W.count(), fields);
                const UINT64 s = P.R.shift;
                for (int i = 0; i < t; ++i) {
                    const UINT64 w = f.f[2 + 2 * i];
                    UINT64 m = (UINT64)1 << s;
                    W.products<1>(&w, &m, P);
                    ASSERT_EQ(m >> s, monomial(f.terms[i], alpha, k, p)) << t << " " << k;
                    if (k) ASSERT_EQ(P.main_degree(w), f.terms[i].e[k - 1]);
                }
            }
        }
    }
}
