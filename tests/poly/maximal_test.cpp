// Every path that sums several products before one reduction, run with every
// operand p - 1 at p = 2^63 - 25, where the sums are as large as they get,
// against the schoolbook references. One row per operation; the degrees in a
// row reach each of its branches (block sizes, carries, windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "poly/linstep.h"
#include "guard_words.h"
#include "poly_reference.h"

using namespace polyref;
using testkit::kGuardMarker;
using testkit::P63;

namespace {

constexpr UINT64 p = P63, m1 = P63 - 1;

Poly maximal(int d) { return Poly(d + 1, m1); }

// A(x + a) by the reference: sum of A[i] (x + a)^i.
Poly taylor_shift(const Poly &A, UINT64 a) {
    Poly B = {}, power = {1};
    for (UINT64 c : A) {
        B = add(B, mul(power, Poly{c}, p), p);
        power = mul(power, Poly{a, 1}, p);
    }
    return B;
}

const NamedCheck kRows[] = {
    {"polmul64s",
     [] {
         // Equal small degrees (128-bit and three-word sums), at most three
         // terms a row, four-row blocks without and with carries, eight-row
         // split blocks, and runs of more than one window.
         const std::pair<int, int> degs[] = {{0, 0}, {1, 2}, {3, 3}, {5, 5}, {8, 8},  {2, 40},
                                             {3, 9}, {4, 6}, {6, 5}, {9, 20}, {150, 140}};
         for (auto [dA, dB] : degs) {
             const Poly A = maximal(dA), B = maximal(dB), ref = mul(A, B, p);
             Poly C(dA + dB + 1);
             EXPECT_EQ(polmul64s(A.data(), B.data(), C.data(), dA, dB, p), degree(ref, dA + dB + 1));
             EXPECT_EQ(C, ref) << dA << " x " << dB;
         }
     }},
    {"polsqr64s",
     [] {
         for (int d : {0, 1, 2, 3, 8, 9, 12, 14, 15, 40, 130}) {
             const Poly A = maximal(d), ref = mul(A, A, p);
             Poly C(2 * d + 1);
             EXPECT_EQ(polsqr64s(A.data(), C.data(), d, p), degree(ref, 2 * d + 1));
             EXPECT_EQ(C, ref) << d;
         }
     }},
    {"poldiv64s",
     [] {
         const std::pair<int, int> degs[] = {{1, 1}, {10, 3}, {40, 20}, {40, 39}, {300, 100}};
         for (auto [dA, dB] : degs) {
             Poly A = maximal(dA), Q, Rm;
             const Poly B = maximal(dB);
             divrem(A, B, p, Q, Rm);
             EXPECT_EQ(poldiv64s(A.data(), B.data(), dA, dB, p), degree(Rm, dB));
             EXPECT_EQ(Poly(A.begin(), A.begin() + dB), Rm) << dA << " / " << dB;
             EXPECT_EQ(Poly(A.begin() + dB, A.end()), Q) << dA << " / " << dB;
         }
     }},
    {"polsubmul, polsubmulP",
     [] {
         for (int dB : {0, 1, 5, 30}) {
             const int dA = dB + 1;
             const Poly B = maximal(dB), ref = trimmed(add(maximal(dA), mul(Poly{1, 1}, B, p), p));
             // A - ((p-1) x + (p-1)) B = A + (x + 1) B
             Poly A = maximal(dA), A2 = A;
             A.push_back(kGuardMarker), A2.push_back(kGuardMarker);
             EXPECT_EQ(polsubmul(A.data(), B.data(), m1, m1, dA, dB, p), deg(ref));
             EXPECT_EQ(from_words(A.data(), dA), ref) << dB;
             testkit::capture_stdout([&] { polsubmulP(A2.data(), B.data(), m1, m1, dA, dB, p, recip1(p)); });
             EXPECT_EQ(from_words(A2.data(), dA), ref) << dB;
         }
     }},
    {"polgcd64s",
     [] {
         // (p-1)(x^(a+1) - 1)/(x - 1) and the same for b: the remainder
         // steps run on words p - 1 from the start.
         const std::pair<int, int> degs[] = {{11, 7}, {20, 19}, {35, 14}};
         for (auto [dA, dB] : degs) {
             Poly A = maximal(dA), B = maximal(dB);
             const Poly ref = gcd(A, B, p);
             const int d = polgcd64s(A.data(), B.data(), dA, dB, p);
             EXPECT_EQ(from_words(A.data(), d), ref) << dA << ", " << dB;
         }
     }},
    {"scaled remainder step (gcd without inversions)",
     [] {
         // c*U - (a*x + b)*V with c = p - 1 and a = b = 1, so that every
         // shifted factor and every word is p - 1: both reductions of the
         // three-product sum at their largest.
         const RECIP R = recip1(p);
         const sparsemod::ScaledStep S(m1, 1, 1, p, R);
         for (int k : {0, 1, 7, 40}) {
             Poly U = maximal(k);
             const Poly V = maximal(k);
             const Poly ref = trimmed(add(mul(Poly{m1}, U, p), mul(Poly{m1, m1}, V, p), p));
             sparsemod::scaled_step_range<true>(U.data(), V.data(), k, S);
             // the top word of (a*x + b)*V, index k + 1, is not formed
             EXPECT_EQ(trimmed(U), trimmed(Poly(ref.begin(), ref.begin() + std::min<size_t>(ref.size(), k + 1))))
                 << k;
         }
         // The one-reduction form, for primes up to 2^62, at its largest
         // prime operand sizes (every word p - 1 for a prime just below 2^62).
         const UINT64 q = testkit::P62;
         const sparsemod::ScaledStep Sq(q - 1, 1, 1, q, recip1(q));
         Poly U(41, q - 1);
         const Poly V(41, q - 1);
         const Poly ref = add(mul(Poly{q - 1}, U, q), mul(Poly{q - 1, q - 1}, V, q), q);
         sparsemod::scaled_step_range<false>(U.data(), V.data(), 40, Sq);
         EXPECT_EQ(U, Poly(ref.begin(), ref.begin() + 41));
     }},
    {"polpowmod64s",
     [] {
         // Linear base (p-1)(x + 1) modulo F with every word p - 1: the
         // one-pass product below and at the top degree of F.
         for (int dF : {2, 3, 6, 17}) {
             const Poly f = maximal(dF);
             for (UINT64 n : {2ULL, 3ULL, 5ULL, 1000003ULL, (P63 - 1) / 2}) {
                 UINT64 A[2] = {m1, m1};
                 Poly R(dF), W(2 * dF - 1);
                 const int d = polpowmod64s(A, (long long)n, f.data(), 1, dF, R.data(), W.data(), p);
                 EXPECT_EQ(from_words(R.data(), d), powmod({m1, m1}, n, f, p)) << dF << " " << n;
             }
         }
     }},
    {"poleval64s, polmultieval64s",
     [] {
         for (int d : {0, 3, 7, 8, 11, 64}) {
             const Poly A = maximal(d);
             const UINT64 want = eval(A, m1, p);
             EXPECT_EQ(poleval64s(A.data(), d, m1, p), want) << d;
             UINT64 X[2] = {m1, m1}, Y[2];
             polmultieval64s(A.data(), d, X, Y, 2, p);
             EXPECT_EQ(Y[0], want);
             EXPECT_EQ(Y[1], want);
         }
     }},
    {"poltranslate64s",
     [] {
         for (int d : {0, 1, 9, 30}) {
             const Poly A = maximal(d);
             Poly B(d + 1);
             poltranslate64s(A.data(), d, m1, B.data(), p);
             EXPECT_EQ(trimmed(B), taylor_shift(A, m1)) << d;
         }
     }},
};

TEST(MaximalOperands, EverySummingPathAt2To63Minus25) { run_checks(kRows); }

}  // namespace
