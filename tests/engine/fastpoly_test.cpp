// Large-degree arithmetic modulo the engine's primes against plain
// schoolbook forms (testkit's reference arithmetic): products, squares and
// middle products at lengths on both sides of every crossover, inversion,
// division, the subproduct tree and its evaluation; at transform primes
// just below 2^62 and 2^63, with random operands and with every operand
// p - 1, and at primes whose p - 1 has too small a 2-part for the lengths.
#include "fastpoly.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include "field.h"
#include "interp.h"
#include "testkit.h"

namespace {

using sparse_interp::PolyRing;
using sparse_interp::ProductTree;
using Poly = std::vector<UINT64>;

// The largest prime c*2^k + 1 below 2^bits.
UINT64 largest_prime(int bits, int k) {
    for (UINT64 c = ((1ULL << bits) - 2) >> k;; --c)
        if (testkit::ref_is_prime((c << k) + 1)) return (c << k) + 1;
}

struct Modulus {
    const char *name;
    UINT64 p;
};

// Transform primes at both word sizes the code distinguishes, and primes
// with 2^8 and 2^1 in p - 1 (the library's kernels past those lengths).
const std::vector<Modulus> &moduli() {
    static const std::vector<Modulus> m = {{"c*2^26+1 < 2^62", largest_prime(62, 26)},
                                           {"c*2^26+1 < 2^63", largest_prime(63, 26)},
                                           {"c*2^8+1 < 2^63", largest_prime(63, 8)},
                                           {"2^63 - 25", 0x7fffffffffffffe7ULL}};
    return m;
}

// Random residues, or all p - 1 (the largest products at every step).
Poly operand(std::mt19937_64 &rng, size_t n, UINT64 p, bool top) {
    Poly a(n);
    for (UINT64 &x : a) x = top ? p - 1 : rng() % p;
    return a;
}

Poly schoolbook(const Poly &a, const Poly &b, UINT64 p) {
    Poly c(a.size() + b.size() - 1, 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            c[i + j] = testkit::ref_addmod(c[i + j], testkit::ref_mulmod(a[i], b[j], p), p);
    return c;
}

UINT64 horner(const Poly &a, UINT64 x, UINT64 p) {
    UINT64 v = 0;
    for (size_t i = a.size(); i-- > 0;) v = testkit::ref_addmod(testkit::ref_mulmod(v, x, p), a[i], p);
    return v;
}

// Lengths around each crossover, power of two and transform block.
const size_t kLengths[] = {1, 2, 3, 17, 87, 88, 127, 128, 129, 239, 240, 255, 256, 257, 700, 2047, 2049};

// Arrays grown word by word across the size from which blocks are mapped
// (each reallocation moves the words between the two kinds of block), then
// copied, moved, shrunk and grown again: the words stay those of a plain
// vector doing the same.
TEST(FastPoly, MappedArraysKeepTheirWordsAcrossReallocations) {
    using sparse_interp::Words;
    std::mt19937_64 rng(20);
    const size_t big = 3 * sparse_interp::kMappedBytes / sizeof(UINT64);
    Words w;
    Poly ref;
    for (size_t i = 0; i < big; ++i) {
        const UINT64 x = rng();
        w.push_back(x);
        ref.push_back(x);
    }
    ASSERT_TRUE(std::equal(w.begin(), w.end(), ref.begin(), ref.end()));
    Words copy = w, moved = std::move(w);
    ASSERT_TRUE(std::equal(copy.begin(), copy.end(), ref.begin(), ref.end()));
    ASSERT_TRUE(std::equal(moved.begin(), moved.end(), ref.begin(), ref.end()));
    moved.resize(10);
    moved.shrink_to_fit();  // from a mapped block to a small one
    moved.resize(big, 7);   // and back
    for (size_t i = 0; i < big; ++i) ASSERT_EQ(moved[i], i < 10 ? ref[i] : 7) << i;
    copy = Words(5, 1);
    ASSERT_EQ(copy, Words(5, 1));
}

TEST(FastPoly, ProductsSquaresAndMiddleProductsAgreeWithSchoolbook) {
    std::mt19937_64 rng(11);
    for (const Modulus &M : moduli()) {
        const UINT64 p = M.p;
        PolyRing plain(p), forced(p);  // forced: transforms at every length
        forced.set_crossovers({0, 0, 0});
        for (const PolyRing *ring : {&plain, &forced}) {
            const PolyRing &R = *ring;
            for (size_t na : kLengths)
                for (size_t nb : {size_t(1), size_t(2), size_t(130), na, na / 2 + 1, na + 300}) {
                    if (ring == &forced && na + nb > 1000) continue;
                    for (bool top : {false, true}) {
                        SCOPED_TRACE(std::string(M.name) + " na=" + std::to_string(na) + " nb=" + std::to_string(nb) +
                                     (top ? " all p-1" : "") + (ring == &forced ? " forced" : ""));
                        const Poly a = operand(rng, na, p, top), b = operand(rng, nb, p, top);
                        const Poly want = schoolbook(a, b, p);
                        Poly c(na + nb - 1);
                        R.mul(a.data(), na, b.data(), nb, c.data());
                        ASSERT_EQ(c, want);
                        if (nb == na) {
                            R.sqr(a.data(), na, c.data());
                            ASSERT_EQ(c, schoolbook(a, a, p));
                        }
                        if (na >= nb) {
                            Poly m(na - nb + 1);
                            R.middle(a.data(), na, b.data(), nb, m.data());
                            ASSERT_EQ(m, Poly(want.begin() + (nb - 1), want.begin() + na));
                            // With a shorter second operand, a's transform shared.
                            const Poly b2(b.begin(), b.begin() + (nb + 1) / 2), want2 = schoolbook(a, b2, p);
                            Poly m1(na - nb + 1), m2(na - b2.size() + 1);
                            R.middle_pair(a.data(), na, b.data(), nb, m1.data(), b2.data(), b2.size(), m2.data(), 1);
                            ASSERT_EQ(m1, m);
                            ASSERT_EQ(m2, Poly(want2.begin() + (b2.size() - 1), want2.begin() + na));
                        }
                    }
                }
        }
    }
}

// Lengths past the threaded transforms: checked at random points (a wrong
// coefficient survives one with probability ~ n / p) and against one thread.
TEST(FastPoly, ThreadedProductsAgreeAtRandomPoints) {
    std::mt19937_64 rng(12);
    for (int bits : {62, 63}) {
        const UINT64 p = largest_prime(bits, 26);
        PolyRing R(p, 4), R1(p, 1);
        const size_t na = 70000, nb = 40001;
        const Poly a = operand(rng, na, p, false), b = operand(rng, nb, p, false);
        Poly c(na + nb - 1), c1(na + nb - 1), s(2 * na - 1), m(na - nb + 1), m1(na - nb + 1);
        R.mul(a.data(), na, b.data(), nb, c.data());
        R1.mul(a.data(), na, b.data(), nb, c1.data());
        EXPECT_EQ(c, c1);
        R.sqr(a.data(), na, s.data());
        R.middle(a.data(), na, b.data(), nb, m.data());
        R1.middle(a.data(), na, b.data(), nb, m1.data());
        EXPECT_EQ(m, m1);
        EXPECT_TRUE(std::equal(m.begin(), m.end(), c.begin() + (nb - 1)));
        Poly q1(na - nb + 1), q2(na - 9000 + 1), m2(na - 9000 + 1);
        R.middle_pair(a.data(), na, b.data(), nb, q1.data(), b.data(), 9000, q2.data(), 4);
        R1.middle(a.data(), na, b.data(), 9000, m2.data());
        EXPECT_EQ(q1, m);
        EXPECT_EQ(q2, m2);
        for (int i = 0; i < 3; ++i) {
            const UINT64 x = rng() % p, ax = horner(a, x, p);
            EXPECT_EQ(horner(c, x, p), testkit::ref_mulmod(ax, horner(b, x, p), p));
            EXPECT_EQ(horner(s, x, p), testkit::ref_mulmod(ax, ax, p));
        }
        // Thread counts that split unevenly, and more threads than quarters.
        for (int threads : {3, 8}) {
            Poly ct(na + nb - 1);
            R.mul(a.data(), na, b.data(), nb, ct.data(), threads);
            EXPECT_EQ(ct, c1) << threads << " threads";
        }
    }
}

TEST(FastPoly, InverseAndDivisionAgreeWithSchoolbook) {
    std::mt19937_64 rng(13);
    for (const Modulus &M : moduli()) {
        const UINT64 p = M.p;
        PolyRing R(p, 2);
        for (size_t n : {1, 2, 5, 129, 300, 1500})
            for (size_t na : {size_t(1), n / 2 + 1, n, n + 7}) {
                SCOPED_TRACE(std::string(M.name) + " n=" + std::to_string(n) + " na=" + std::to_string(na));
                Poly a = operand(rng, na, p, na == n), q(n);
                a[0] = a[0] ? a[0] : 1;
                R.inverse(a.data(), na, n, q.data());
                Poly one = schoolbook(a, q, p);
                one.resize(n);
                Poly want(n, 0);
                want[0] = 1;
                ASSERT_EQ(one, want);
            }
        for (size_t na : {1, 2, 40, 300, 1200, 3000})
            for (size_t nb : {size_t(1), size_t(2), na / 3 + 1, na, na + 5}) {
                SCOPED_TRACE(std::string(M.name) + " na=" + std::to_string(na) + " nb=" + std::to_string(nb));
                const Poly a = operand(rng, na, p, nb == na);
                Poly b = operand(rng, nb, p, nb == na), q, r;
                b.back() = b.back() ? b.back() : p - 1;
                R.divrem(a.data(), na, b.data(), nb, &q, &r);
                ASSERT_EQ(q.size(), na >= nb ? na - nb + 1 : 0u);
                ASSERT_EQ(r.size(), nb - 1);
                Poly back = q.empty() ? Poly(na, 0) : schoolbook(q, b, p);
                back.resize(std::max(na, nb - 1), 0);
                for (size_t i = 0; i < r.size(); ++i) back[i] = testkit::ref_addmod(back[i], r[i], p);
                Poly want = a;
                want.resize(back.size(), 0);
                ASSERT_EQ(back, want);
                Poly r_only;
                R.divrem(a.data(), na, b.data(), nb, nullptr, &r_only);
                ASSERT_EQ(r_only, r);
            }
    }
}

TEST(FastPoly, ProductTreeBuildsAndEvaluates) {
    std::mt19937_64 rng(14);
    for (const Modulus &M : moduli()) {
        const UINT64 p = M.p;
        PolyRing R(p, 3);
        for (size_t n : {1, 2, 3, 7, 200, 1100, 2500}) {
            SCOPED_TRACE(std::string(M.name) + " n=" + std::to_string(n));
            Poly m = operand(rng, n, p, false);
            if (n > 3) m[1] = m[2] = p - 1, m[3] = 0;  // a repeated point, the largest, zero
            ProductTree T(R, m.data(), n);
            Poly want{1};
            for (UINT64 x : m) want = schoolbook(want, Poly{p - x, 1}, p);
            ASSERT_EQ(T.product(), want);
            for (size_t na : {size_t(0), size_t(1), n / 2 + 1, n, n + 1, 2 * n + 3}) {
                const Poly a = operand(rng, na, p, na == n);
                Poly v(n);
                T.evaluate(a.data(), na, v.data());
                for (size_t j = 0; j < n; ++j) ASSERT_EQ(v[j], horner(a, m[j], p)) << "na=" << na << " j=" << j;
            }
        }
    }
}

// Every root of each order, not only the one the transform tables start from.
TEST(FastPoly, EvaluatesAtPowersOfARoot) {
    std::mt19937_64 rng(15);
    for (const Modulus &M : moduli()) {
        const UINT64 p = M.p;
        const int k = sparse_interp::two_adic(p - 1);
        PolyRing R(p), R4(p, 4);
        UINT64 g = 2;  // a non-residue, then of order 2^k
        while (testkit::ref_powmod(g, (p - 1) / 2, p) != p - 1) ++g;
        g = testkit::ref_powmod(g, (p - 1) >> k, p);
        // 2^15 points: in chunks over four threads (every 509th checked).
        for (int l : {0, 1, 3, 6, 9, 11, 15})
            for (UINT64 s : {UINT64(1), UINT64(3), UINT64(rng() | 1)}) {
                if (l > k) continue;
                if (l == 15 && s < 5) continue;
                const size_t m = size_t(1) << l, step = l == 15 ? 509 : 1;
                const UINT64 w = testkit::ref_powmod(g, (s % m | 1) << (k - l), p);  // of order m
                for (size_t na : {size_t(0), size_t(1), m / 3, m, m + 5, 2 * m + 7}) {
                    const bool folds = na == m / 3 || na == 2 * m + 7;  // at 8 and 2^15 points only
                    if (l == 15 ? !folds : folds && l != 3) continue;
                    SCOPED_TRACE(std::string(M.name) + " m=" + std::to_string(m) + " na=" + std::to_string(na));
                    const Poly a = operand(rng, na, p, na == m);
                    Poly v(m);
                    (l == 15 ? R4 : R).evaluate_powers(a.data(), na, w, m, v.data());
                    for (size_t i = 0; i < m; i += step)
                        ASSERT_EQ(v[i], horner(a, testkit::ref_powmod(w, i, p), p));
                }
            }
    }
}

// (c0 + c1 x1 + ... + cn xn)^e, evaluated as that; the primes it was
// asked about kept.
class PowerBox : public sparse_interp::BlackBox {
public:
    PowerBox(std::vector<long long> c, int e) : c_(std::move(c)), e_(e) {}
    void evaluate(const UINT64 *points, int count, UINT64 *values, UINT64 p) const override {
        const size_t n = c_.size() - 1;
        for (int k = 0; k < count; ++k) {
            UINT64 s = testkit::ref_reduce(c_[0], p);
            for (size_t i = 0; i < n; ++i)
                s = testkit::ref_addmod(s, testkit::ref_mulmod(testkit::ref_reduce(c_[i + 1], p), points[k * n + i], p),
                                        p);
            values[k] = testkit::ref_powmod(s, (UINT64)e_, p);
        }
        std::lock_guard<std::mutex> hold(lock_);
        primes_.insert(p);
    }
    // Its expansion (a product of binomials per term), by exponents.
    std::map<std::vector<long long>, mpz_class> terms() const {
        std::map<std::vector<long long>, mpz_class> out;
        std::vector<long long> exps(c_.size() - 1);
        expand(0, e_, 1, exps, out);
        return out;
    }
    sparse_interp::Problem problem() const {
        sparse_interp::Problem pr;
        pr.nvars = (int)c_.size() - 1;
        pr.degree.assign(c_.size() - 1, e_);
        return pr;
    }
    std::set<UINT64> primes() const { return primes_; }

private:
    // Variables from v on share the power `left`; `coeff` so far.
    void expand(size_t v, int left, mpz_class coeff, std::vector<long long> &exps,
                std::map<std::vector<long long>, mpz_class> &out) const {
        if (v == exps.size()) {
            mpz_class power;
            mpz_pow_ui(power.get_mpz_t(), mpz_class((long)c_[0]).get_mpz_t(), (unsigned long)left);
            out[exps] = coeff * power;
            return;
        }
        for (int e = 0; e <= left; ++e) {
            mpz_class power, choose;
            mpz_pow_ui(power.get_mpz_t(), mpz_class((long)c_[v + 1]).get_mpz_t(), (unsigned long)e);
            mpz_bin_uiui(choose.get_mpz_t(), (unsigned long)left, (unsigned long)e);
            exps[v] = e;
            expand(v + 1, left - e, coeff * choose * power, exps, out);
        }
        exps[v] = 0;
    }

    std::vector<long long> c_;
    int e_;
    mutable std::mutex lock_;
    mutable std::set<UINT64> primes_;
};

std::vector<sparse_interp::Term> recover(const PowerBox &box, sparse_interp::Settings s,
                                         sparse_interp::Phases *times = nullptr) {
    sparse_interp::Phases local;
    return sparse_interp::interpolate(box, box.problem(), s, times ? *times : local);
}

void expect_terms(const std::vector<sparse_interp::Term> &got, const std::map<std::vector<long long>, mpz_class> &want,
                  UINT64 modulus) {
    ASSERT_EQ(got.size(), want.size());
    for (const sparse_interp::Term &t : got) {
        auto it = want.find(t.exps);
        ASSERT_NE(it, want.end());
        EXPECT_EQ(t.coeff, modulus ? mpz_class(mpz_fdiv_ui(it->second.get_mpz_t(), modulus)) : it->second);
    }
}

// The whole recovery of (1 + x - 2y + 3z)^26, 3654 terms, past the solve's
// crossover, over the integers and modulo a transform prime, by the tree
// solve and by the quadratic route: the same terms.
TEST(FastPoly, RecoveryAgreesWithTheQuadraticRoute) {
    const PowerBox box({1, 1, -2, 3}, 26);
    const auto want = box.terms();
    for (bool modular : {false, true})
        for (bool quadratic : {false, true}) {
            SCOPED_TRACE(std::string(modular ? "modular" : "integers") + (quadratic ? " quadratic" : " tree"));
            sparse_interp::Settings s;
            s.threads = 2;
            s.quadratic = quadratic;
            s.modular = modular;
            s.modulus = largest_prime(62, 26);
            expect_terms(recover(box, s), want, modular ? s.modulus : 0);
        }
}

// (1 + x - 2y)^60: 1891 terms under a Kronecker map of 61^2 monomials
// (2^12): every prime of the recovery (the check's aside) has 2^14 = 8t in
// p - 1, for the transforms, beyond the order 2^12 of its point.
TEST(FastPoly, PrimesDrawnCarryTheTransformLength) {
    const PowerBox box({1, 1, -2}, 60);
    sparse_interp::Phases times;
    expect_terms(recover(box, sparse_interp::Settings(), &times), box.terms(), 0);
    EXPECT_GE(times.primes, 2);
    for (UINT64 p : box.primes())
        if (p != times.check_prime) EXPECT_GE(sparse_interp::two_adic(p - 1), 14) << p;
}

}  // namespace
