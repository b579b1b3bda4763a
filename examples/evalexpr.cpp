// evalexpr: reads polynomials as text, builds them as host nodes with the
// stand-in host (as a SUM of products and as a packed POLY), and evaluates
// both modulo p at a point with evalLIST64s.
//
//   evalexpr "3*x^2*y - 5*y^3 + 123456789012345678901234567890*z" [x y z values...]
//
// The variables are the names x, y, z; missing values default to 2, 3, 5.
// p = 2^63 - 25.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"
#include "sparsemod.h"

int main(int argc, char **argv) {
    const UINT64 p = 9223372036854775783ULL;
    std::string text = argc > 1 ? argv[1] : "3*x^2*y - 5*y^3 + 123456789012345678901234567890*z";
    std::vector<std::string> names = {"x", "y", "z"};
    UINT64 a[3] = {2, 3, 5};
    for (int i = 0; i < 3 && i + 2 < argc; ++i) a[i] = strtoull(argv[i + 2], nullptr, 10) % p;

    host::Heap h;
    DAG X = h.vars(names);
    DAG L;
    try {
        L = h.list({h.parse_sum(text), h.parse_poly(text, names)});
    } catch (const host::ParseError &e) {
        printf("cannot read \"%s\": %s\n", text.c_str(), e.what());
        return 2;
    } catch (const std::exception &e) {
        printf("cannot build \"%s\": %s\n", text.c_str(), e.what());
        return 2;
    }
    UINT64 out[2];
    evalLIST64s(L, X, a, out, p);
    printf("f = %s at (x, y, z) = (%llu, %llu, %llu) mod %llu\n", text.c_str(), a[0], a[1], a[2], p);
    printf("  as a SUM of products: %llu\n  as a POLY:             %llu\n", out[0], out[1]);
    return out[0] == out[1] ? 0 : 1;
}
