#include "roots.h"

#include <algorithm>
#include <cmath>

#include "interp.h"

namespace sparse_interp {

// With N = c*2^k (c odd) the order of omega and zeta_j = omega^(N/2^j) of
// order 2^j, a root r = omega^E has r^(N/2^j) = zeta_j^(E mod 2^j). A piece
// whose roots all have E = a (mod 2^(j-1)) therefore splits into
//   G = gcd(piece, h_j - zeta_j^a)  (E = a mod 2^j)  and  piece / G
// (E = a + 2^(j-1) mod 2^j), with h_j = x^(N/2^j) reduced modulo the piece.
// Every split is an exact factorisation, so a root that is no power of
// omega is never lost, only placed in some piece. All h_j come from one
// powering modulo L (log2 N - J squarings when N is a power of two) and a
// chain of squarings,
// so a split costs a reduction, a gcd and a division, no powering, and the
// pieces of a level split independently, on several threads. After J
// levels, or below kSplitBelow, each piece goes to polroots64s, whose cost
// falls with the square of the degree. Polynomials whose exponents share
// their low bits split less and leave more to polroots64s, never more than
// the one powering beyond it.
std::vector<UINT64> feedback_roots(const std::vector<UINT64> &L, int t, const Field &F, int threads,
                                   std::atomic<long> *found) {
    const UINT64 p = F.p(), N = F.order();
    std::vector<UINT64> roots;
    if (t <= 0) return roots;
    int k = 0;
    while (((N >> k) & 1) == 0) ++k;
    int J = 0;
    if (t > kSplitBelow) J = std::min(k, (int)std::ceil(std::log2((double)t / kSplitBelow)) + 3);

    struct Piece {
        std::vector<UINT64> f;  // monic, degree f.size() - 1
        UINT64 a;               // its roots' E mod 2^(level - 1)
    };
    std::vector<Piece> level{{std::vector<UINT64>(L.begin(), L.begin() + t + 1), 0}}, done;
    if (J > 0) {
        // h[j] = x^(N/2^j) mod L for j = J down to 1: one powering, then squarings.
        std::vector<std::vector<UINT64>> h(J + 1);
        std::vector<int> dh(J + 1);
        std::vector<UINT64> x = {0, 1}, work(2 * (size_t)t + 1), sq(2 * (size_t)t + 1);
        h[J].assign(t, 0);
        dh[J] = polpowmod64s(x.data(), (long long)(N >> J), L.data(), 1, t, h[J].data(), work.data(), p);
        for (int j = J - 1; j >= 1; --j) {
            int d = dh[j + 1] < 0 ? -1 : polsqr64s(h[j + 1].data(), sq.data(), dh[j + 1], p);
            if (d >= t) d = poldiv64s(sq.data(), L.data(), d, t, p);
            h[j].assign(sq.begin(), sq.begin() + t);
            dh[j] = d;
        }
        for (int j = 1; j <= J && !level.empty(); ++j) {
            const UINT64 zeta = F.pow(F.omega(), N >> j);
            std::vector<std::vector<Piece>> children(level.size());
            parallel_for(threads, (long)level.size(), 1, [&](long b, long e) {
                for (long i = b; i < e; ++i) {
                    Piece &piece = level[i];
                    const int d = (int)piece.f.size() - 1;
                    // r = h_j mod piece, minus zeta^a.
                    std::vector<UINT64> r(h[j].begin(), h[j].begin() + std::max(dh[j], d - 1) + 1);
                    int dr = dh[j];
                    if (dr >= d) dr = poldiv64s(r.data(), piece.f.data(), dr, d, p);
                    r.resize(std::max(d, 1), 0);
                    if (dr < 0) {
                        r[0] = 0;
                        dr = 0;
                    }
                    r[0] = sub64s(r[0], F.pow(zeta, piece.a), p);
                    while (dr >= 0 && r[dr] == 0) --dr;
                    const UINT64 other = piece.a + (1ULL << (j - 1));
                    std::vector<UINT64> g = piece.f;
                    int dg = dr < 0 ? d : polgcd64s(g.data(), r.data(), d, dr, p);
                    if (dg == 0) {
                        children[i].push_back({std::move(piece.f), other});
                        continue;
                    }
                    if (dg == d) {
                        children[i].push_back({std::move(piece.f), piece.a});
                        continue;
                    }
                    g.resize(dg + 1);
                    std::vector<UINT64> q = piece.f;
                    poldiv64s(q.data(), g.data(), d, dg, p);  // exact: g divides the piece
                    children[i].push_back({std::move(g), piece.a});
                    children[i].push_back({std::vector<UINT64>(q.begin() + dg, q.end()), other});
                }
            });
            level.clear();
            for (auto &c : children)
                for (Piece &piece : c) {
                    if ((int)piece.f.size() - 1 <= kSplitBelow) done.push_back(std::move(piece));
                    else level.push_back(std::move(piece));
                }
        }
    }
    for (Piece &piece : level) done.push_back(std::move(piece));
    for (Piece &piece : done) {
        const int d = (int)piece.f.size() - 1;
        if (d <= 0) continue;
        std::vector<UINT64> here(d), work(3 * (size_t)d);
        int n = polroots64s(piece.f.data(), d, here.data(), work.data(), p);
        roots.insert(roots.end(), here.begin(), here.begin() + n);
        if (found) *found += n;
    }
    return roots;
}

// With L(x) = E(x^2) + x O(x^2): L(x) L(-x) = E(x^2)^2 - x^2 O(x^2)^2 =
// (-1)^t prod (x^2 - r^2), so the step is (-1)^t (E^2 - y O^2): two squares
// of half the degree.
std::vector<UINT64> graeffe(const std::vector<UINT64> &L, int t, int steps, UINT64 p) {
    std::vector<UINT64> f(L.begin(), L.begin() + t + 1);
    const int de = t / 2, dodd = (t - 1) / 2;
    std::vector<UINT64> e(de + 1), o(std::max(dodd, 0) + 1), e2(2 * (size_t)de + 1), o2(2 * (size_t)std::max(dodd, 0) + 1);
    for (int step = 0; step < steps && t > 0; ++step) {
        for (int i = 0; i <= de; ++i) e[i] = f[2 * i];
        for (int i = 0; i <= dodd; ++i) o[i] = f[2 * i + 1];
        int d2 = polsqr64s(e.data(), e2.data(), de, p), o2d = dodd >= 0 ? polsqr64s(o.data(), o2.data(), dodd, p) : -1;
        for (int i = 0; i <= t; ++i) {
            UINT64 v = i <= d2 ? e2[i] : 0;
            if (i >= 1 && i - 1 <= o2d) v = sub64s(v, o2[i - 1], p);
            f[i] = (t & 1) && v ? p - v : v;
        }
    }
    return f;
}

}  // namespace sparse_interp
