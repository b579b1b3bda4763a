#include "roots.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "fastpoly.h"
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

namespace {

// The words a[from], a[from + 2], ... below a[n].
Words every_other(const UINT64 *a, size_t n, size_t from) {
    Words out;
    out.reserve(n > from ? (n - from + 1) / 2 : 0);
    for (size_t i = from; i < n; i += 2) out.push_back(a[i]);
    return out;
}

// out[i] = (-1)^t (u[i] - v[i - 1]) for i < n, words beyond u and v read as 0.
void fold(const Words &u, const Words &v, int t, UINT64 p, UINT64 *out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        UINT64 x = i < u.size() ? u[i] : 0;
        if (i >= 1 && i - 1 < v.size()) x = sub64s(x, v[i - 1], p);
        out[i] = (t & 1) ? neg64s(x, p) : x;
    }
}

// The square of a (n >= 0 words; none for n = 0).
Words square(const PolyRing &R, const Words &a) {
    Words c(a.empty() ? 0 : 2 * a.size() - 1);
    if (!a.empty()) R.sqr(a.data(), a.size(), c.data());
    return c;
}

}  // namespace

// With L(x) = E(x^2) + x O(x^2): L(x) L(-x) = E(x^2)^2 - x^2 O(x^2)^2 =
// (-1)^t prod (x^2 - r^2), so the step is (-1)^t (E^2 - y O^2): two squares
// of half the degree.
std::vector<UINT64> graeffe(const std::vector<UINT64> &L, int t, int steps, UINT64 p, int threads) {
    std::vector<UINT64> f(L.begin(), L.begin() + t + 1);
    if (t <= 0 || steps <= 0) return f;
    const PolyRing R(p, threads);
    for (int step = 0; step < steps; ++step)
        fold(square(R, every_other(f.data(), f.size(), 0)), square(R, every_other(f.data(), f.size(), 1)), t, p,
             f.data(), f.size());
    return f;
}

// Tangent Graeffe transforms. Let N = 2^s be the order of omega, L split
// with the roots r_i = omega^(E_i), and m = 2^l the least power of two of at
// least kSpread * t (at most N). L(x + eps) mod eps^2 = A + eps B with A = L,
// B = L' has the roots r_i - eps; s - l Graeffe steps on both parts (the
// step below) give A_l + eps B_l whose roots are (r_i - eps)^(N/m) = rho_i -
// eps (N/m) rho_i / r_i, rho_i = r_i^(N/m) an m-th root of unity. Where rho
// = w^a (w = omega^(N/m)) is a simple root of A_l, the root it comes from is
// moved by eps B_l(rho) / A_l'(rho), so (without the factor 2 of each step
// in B_l) r = rho A_l'(rho) / B_l(rho), and E = a mod m. So one
// evaluation of A_l, A_l' and B_l at the m-th roots of unity (a transform
// each) gives every root whose E is alone in its class mod m, with l bits
// of its logarithm; with m >= 8t about seven in eight of random exponents.
//
// A simple root of A_l comes from one root of L exactly, and one of order
// dividing N (its (N/m)-th power is an m-th root of unity), so in the field:
// the roots found are roots of L whatever L is. Roots that meet in their
// class are left. Every map of the cyclic group of order N onto the
// subgroup of order m has the same kernel, so no random dilation within the
// group parts them; but when all the classes met share their low b bits
// (exponents with common low bits, as a Kronecker map whose first radix is
// a power of two gives), the roots lie in one coset omega^a H of the
// subgroup H of order N / 2^b, and the dilation x = omega^a y moves them
// into H, where their exponents are spread again: the whole route once more
// there (for the rest of L after the roots found, where only the crowded
// classes share bits). Otherwise they are found by climbing: L divided by
// the roots found, the rest's tangent Graeffe transforms kept at every
// level l' above l, and at each level those evaluated (on a subproduct
// tree) at the two square roots of each class still crowded; a candidate
// that is a simple root gives its root, with l' bits of E. At the top level (the rest itself)
// only repeated roots of L are left crowded: they are not roots to report.
// Every step is a fixed number of products and evaluations, and each
// dilation halves N at least, so any L ends.
//
// Why this and not equal-degree splitting with fast powering modulo L: one
// powering x^(N/2) mod L alone costs s squarings with a division each,
// some 3 s M(t) (M(t) a product of degree t), before the gcds and the
// further levels of its tree; the s - l steps here cost about 2 M(t) each
// (four products of half the degree), the values at the first level three
// transforms of length m, and they leave only s - l bits of each logarithm
// to find. Measured (bench/bench_roots.cpp, one thread, subgroup of order
// 2^40): 6.4 ms against 47 ms for today's splitting and polroots64s at t =
// 1024, 57 ms against 1.6 s at 8192, 0.53 s at 2^16; exponents sharing
// their low 12 bits 8 ms against 82 ms, 66 ms against 5.1 s, 0.61 s.
// kSpread = 4 and 8 took 0.63 and 0.55 s at 2^16 (8: the values take 16
// words per root, one array of m at a time).
namespace {

// m >= kSpread * t at the first level of the tangent route.
constexpr UINT64 kSpread = 8;

// A + eps B: A monic of degree t (t + 1 words), B of t words.
struct Tangent {
    Words A, B;
};

Tangent tangent_of(const UINT64 *L, int t, UINT64 p) {
    Tangent T{Words(L, L + t + 1), Words(t)};
    poldiff64s(T.A.data(), t, T.B.data(), p);
    return T;
}

// (A + eps B)(x) (A + eps B)(-x) times (-1)^t as a polynomial in y = x^2,
// with the eps part halved: with A = Ae(x^2) + x Ao(x^2) and B likewise,
// (-1)^t (Ae^2 - y Ao^2) + eps (-1)^t (Ae Be - y Ao Bo). t >= 1. The four
// products side by side on long inputs, the ring's threads shared among
// them.
void tangent_step(const PolyRing &R, Tangent &T, int t) {
    const UINT64 p = R.p();
    const Words ae = every_other(T.A.data(), T.A.size(), 0), ao = every_other(T.A.data(), T.A.size(), 1),
                              be = every_other(T.B.data(), T.B.size(), 0), bo = every_other(T.B.data(), T.B.size(), 1);
    const Words *in[4][2] = {{&ae, &ae}, {&ao, &ao}, {&ae, &be}, {&ao, &bo}};
    Words out[4];
    // Threads cost some 20 us each to start: side by side from 2^12 words.
    const int side = ae.size() >= 4096 ? std::min(4, R.threads()) : 1, share = std::max(1, R.threads() / side);
    parallel_for(side, 4, 1, [&](long k, long) {
        const Words &a = *in[k][0], &b = *in[k][1];
        if (a.empty() || b.empty()) return;
        out[k].resize(a.size() + b.size() - 1);
        if (k < 2) R.sqr(a.data(), a.size(), out[k].data(), share);
        else R.mul(a.data(), a.size(), b.data(), b.size(), out[k].data(), share);
    });
    fold(out[0], out[1], t, p, T.A.data(), T.A.size());
    fold(out[2], out[3], t, p, T.B.data(), T.B.size());
}

// What the values of A, A' and B at a point c of order dividing 2^l say.
enum class Seen { none, root, crowded };

Seen classify(UINT64 a, UINT64 d, UINT64 b, UINT64 c, const Field &F, UINT64 *root) {
    if (a != 0) return Seen::none;
    if (d == 0) return Seen::crowded;
    if (b == 0) return Seen::none;  // never for a simple root (see above)
    *root = F.mul(F.mul(c, d), modinv64s((long long)b, (long long)F.p()));
    return Seen::root;
}

void tangent_roots(const std::vector<UINT64> &L, int t, const Field &F, int threads, std::atomic<long> *found,
                   FoundRoots &out);

// The number of low bits that all the classes share (beyond those that
// `differ` already tells apart from the first), at most l.
int shared_bits(const std::vector<UINT64> &classes, UINT64 differ, int l) {
    for (UINT64 a : classes) differ |= a ^ classes[0];
    return differ ? std::min(l, two_adic(differ)) : l;
}

// The roots of L, all of them omega^E with E = a mod 2^b (b >= 1), as
// omega^a times those of M(y) = omega^(-a t) L(omega^a y) in the subgroup of
// order N / 2^b, whose logarithms to base omega^(2^b) give the rest of E.
void dilated_roots(const std::vector<UINT64> &L, int t, const Field &F, int threads, std::atomic<long> *found,
                   UINT64 a, int b, FoundRoots &out) {
    const UINT64 p = F.p(), g = F.pow(F.omega(), a);
    std::vector<UINT64> M(t + 1);
    UINT64 c = modinv64s((long long)F.pow(g, (UINT64)t), (long long)p);  // g^(k - t)
    for (int k = 0; k <= t; ++k, c = F.mul(c, g)) M[k] = F.mul(L[k], c);
    FoundRoots inner;
    tangent_roots(M, t, F.sub(F.order() >> b), threads, found, inner);
    for (size_t j = 0; j < inner.roots.size(); ++j) {
        out.roots.push_back(F.mul(g, inner.roots[j]));
        out.low.push_back(a + (inner.low[j] << b));
        out.bits.push_back((unsigned char)(inner.bits[j] + b));
    }
}

void tangent_roots(const std::vector<UINT64> &L, int t, const Field &F, int threads, std::atomic<long> *found,
                   FoundRoots &out) {
    const UINT64 p = F.p(), N = F.order();
    const int s = two_adic(N), l0 = std::min(s, ceil_log2(kSpread * (UINT64)t));
    // Below 2^14 the transforms run on one thread anyway, and the ring's
    // trees would start threads for small nodes.
    const PolyRing R(p, t >= (1 << 14) ? threads : 1);
    auto keep = [&](UINT64 root, UINT64 low, int bits) {
        out.roots.push_back(root);
        out.low.push_back(low);
        out.bits.push_back((unsigned char)bits);
    };

    // The first level: every m-th root of unity.
    std::vector<UINT64> crowded;  // classes a mod 2^level still holding several roots
    {
        Tangent T = tangent_of(L.data(), t, p);
        for (int l = s; l > l0; --l) tangent_step(R, T, t);
        const UINT64 m = 1ULL << l0, w = F.pow(F.omega(), N >> l0);
        // One array of values at a time, then only those at the zeros of A.
        Words v(m), D(t);
        std::vector<UINT64> zeros;
        poldiff64s(T.A.data(), t, D.data(), p);
        R.evaluate_powers(T.A.data(), T.A.size(), w, m, v.data());
        for (UINT64 i = 0; i < m; ++i)
            if (v[i] == 0) zeros.push_back(i);
        const size_t nz = zeros.size();
        std::vector<UINT64> vd(nz), vb(nz), root(nz);
        R.evaluate_powers(D.data(), D.size(), w, m, v.data());
        for (size_t k = 0; k < nz; ++k) vd[k] = v[zeros[k]];
        R.evaluate_powers(T.B.data(), T.B.size(), w, m, v.data());
        for (size_t k = 0; k < nz; ++k) vb[k] = v[zeros[k]];
        v = Words();
        std::vector<Seen> seen(nz);
        parallel_for(threads, (long)nz, 1024, [&](long b, long e) {
            for (long k = b; k < e; ++k) seen[k] = classify(0, vd[k], vb[k], F.pow(w, zeros[k]), F, &root[k]);
        });
        std::vector<std::pair<UINT64, UINT64>> first;  // (root, a)
        for (size_t k = 0; k < nz; ++k) {
            if (seen[k] == Seen::root) first.push_back({root[k], zeros[k]});
            if (seen[k] == Seen::crowded) crowded.push_back(zeros[k]);
        }
        // The bits below 2^b that every class met shares: with b >= 1 and
        // some class crowded, the roots lie in the coset omega^a H, H of
        // order N / 2^b: L(omega^a y) has its roots in H, where their
        // exponents have shed the bits they share. (Where only the crowded
        // classes share bits, the same below for the rest of L.)
        if (!crowded.empty() && l0 < s) {
            UINT64 differ = 0;
            for (auto &r : first) differ |= r.second ^ crowded[0];
            const int b = shared_bits(crowded, differ, l0);
            if (b > 0) {
                dilated_roots(L, t, F, threads, found, crowded[0] & ((1ULL << b) - 1), b, out);
                return;
            }
        }
        for (auto &r : first) keep(r.first, r.second, l0);
        if (found) *found += (long)first.size();
    }
    if (crowded.empty() || l0 == s) return;  // at the top level: repeated roots
    const int b = shared_bits(crowded, 0, l0);

    // The rest: L over the roots found (an exact division), its transforms
    // at every level above l0.
    std::vector<UINT64> rest(L.begin(), L.begin() + t + 1);
    if (!out.roots.empty()) {
        const ProductTree P(R, out.roots.data(), out.roots.size());
        std::vector<UINT64> q, r;
        R.divrem(rest.data(), rest.size(), P.product().data(), P.product().size(), &q, &r);
        if (std::count(r.begin(), r.end(), 0ULL) != (long)r.size())
            throw std::logic_error("tangent Graeffe: a root found does not divide the polynomial");
        rest = std::move(q);
    }
    const int tr = (int)rest.size() - 1;
    if (b > 0) {
        dilated_roots(rest, tr, F, threads, found, crowded[0] & ((1ULL << b) - 1), b, out);
        return;
    }
    std::vector<Tangent> level(s - l0);  // level[l - l0 - 1] for l0 < l <= s
    {
        Tangent T = tangent_of(rest.data(), tr, p);
        for (int l = s; l > l0; --l) {
            if (l > l0 + 1) {
                level[l - l0 - 1] = T;
                tangent_step(R, T, tr);
            } else {
                level[0] = std::move(T);
            }
        }
    }
    for (int l = l0 + 1; l <= s && !crowded.empty(); ++l) {
        Tangent T = std::move(level[l - l0 - 1]);
        const UINT64 w = F.pow(F.omega(), N >> l), half = 1ULL << (l - 1);
        std::vector<UINT64> cand, pts;
        for (UINT64 a : crowded) {
            cand.push_back(a);
            cand.push_back(a + half);
        }
        pts.resize(cand.size());
        parallel_for(threads, (long)cand.size(), 256, [&](long b, long e) {
            for (long k = b; k < e; ++k) pts[k] = F.pow(w, cand[k]);
        });
        Words D(std::max(tr, 1), 0);
        std::vector<UINT64> va(pts.size()), vd(pts.size()), vb(pts.size());
        poldiff64s(T.A.data(), tr, D.data(), p);
        if (pts.size() <= 32) {  // a tree does not pay
            polmultieval64s(T.A.data(), tr, pts.data(), va.data(), (int)pts.size(), p);
            polmultieval64s(D.data(), tr - 1, pts.data(), vd.data(), (int)pts.size(), p);
            polmultieval64s(T.B.data(), tr - 1, pts.data(), vb.data(), (int)pts.size(), p);
        } else {
            const ProductTree P(R, pts.data(), pts.size());
            P.evaluate(T.A.data(), T.A.size(), va.data());
            P.evaluate(D.data(), tr, vd.data());
            P.evaluate(T.B.data(), T.B.size(), vb.data());
        }
        crowded.clear();
        for (size_t k = 0; k < pts.size(); ++k) {
            UINT64 root = 0;
            const Seen seen = classify(va[k], vd[k], vb[k], pts[k], F, &root);
            if (seen == Seen::root) {
                keep(root, cand[k], l);
                if (found) ++*found;
            }
            if (seen == Seen::crowded && l < s) crowded.push_back(cand[k]);  // at the top: a repeated root
        }
    }
}

}  // namespace

FoundRoots find_roots(const std::vector<UINT64> &L, int t, const Field &F, int threads, std::atomic<long> *found,
                      int tangent_from) {
    FoundRoots out;
    const UINT64 N = F.order();
    if (t <= 0) return out;
    if (t >= tangent_from && (N & (N - 1)) == 0) {
        tangent_roots(L, t, F, threads, found, out);
        return out;
    }
    out.roots = feedback_roots(L, t, F, threads, found);
    out.low.assign(out.roots.size(), 0);
    out.bits.assign(out.roots.size(), 0);
    return out;
}

// The bits known already are taken off: log r = a + 2^l log_(omega^(2^l))
// (r omega^-a), a logarithm in the subgroup of order N / 2^l.
std::vector<UINT64> root_logs(const FoundRoots &r, const Field &F, int threads, std::atomic<long> *done) {
    const size_t n = r.roots.size();
    const UINT64 N = F.order();
    std::vector<UINT64> logs(n);
    std::vector<std::unique_ptr<Field>> sub(65);
    for (unsigned char b : r.bits)
        if (b > 0 && !sub[b] && (N >> b) > 1) sub[b].reset(new Field(F.sub(N >> b)));
    const UINT64 inverse = modinv64s((long long)F.omega(), (long long)F.p());
    parallel_for(threads, (long)n, 256, [&](long b, long e) {
        for (long j = b; j < e; ++j) {
            const int bits = r.bits[j];
            const UINT64 a = r.low[j];
            if (bits == 0) {
                logs[j] = F.log(r.roots[j]);
            } else if ((N >> bits) <= 1) {
                logs[j] = F.pow(F.omega(), a) == r.roots[j] ? a : ~0ULL;
            } else {
                const UINT64 E = sub[bits]->log(F.mul(r.roots[j], F.pow(inverse, a)));
                logs[j] = E == ~0ULL ? E : a + (E << bits);
            }
        }
        if (done) *done += e - b;
    });
    return logs;
}

}  // namespace sparse_interp
