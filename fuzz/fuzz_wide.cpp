// Two- and four-word integers and both two-word-modulus routes (the record
// route and the long division) against GMP, with the aliasings that the
// contracts allow.
#include <gmp.h>

#include <cstring>

#include "fuzz_common.h"

using fuzz::u128;

namespace {

// An mpz_t that clears itself.
struct Z {
    mpz_t v;
    Z() { mpz_init(v); }
    explicit Z(const UINT64 *w, size_t n) {
        mpz_init(v);
        mpz_import(v, n, -1, sizeof(UINT64), 0, 0, w);
    }
    ~Z() { mpz_clear(v); }
    Z(const Z &) = delete;
    Z &operator=(const Z &) = delete;
    operator mpz_ptr() { return v; }
};

// x mod 2^(64n) into n words.
void to_words(mpz_t x, UINT64 *w, size_t n) {
    Z r;
    mpz_fdiv_r_2exp(r, x, 64 * n);
    memset(w, 0, n * sizeof(UINT64));
    mpz_export(w, nullptr, -1, sizeof(UINT64), 0, 0, r);
}

// The words of x mod 2^(64n) equal w[0..n-1].
bool equals(mpz_t x, const UINT64 *w, size_t n) {
    UINT64 t[4];
    to_words(x, t, n);
    return memcmp(t, w, n * sizeof(UINT64)) == 0;
}

void words(FuzzedDataProvider &in, UINT64 *w, size_t n) {
    for (size_t i = 0; i < n; ++i) w[i] = fuzz::word(in);
}

u128 u128_of(const UINT64 *w) { return ((u128)w[1] << 64) | w[0]; }

// Makes the top two words of the four-word X a two-word number below D, so
// that X < D*2^128: reduced modulo D, or (now and then) set to D - 1.
void bound_dividend(UINT64 *X, const UINT64 *D, bool largest) {
    Z d(D, 2), top(X + 2, 2);
    if (largest)
        mpz_sub_ui(top, d, 1);
    else
        mpz_mod(top, top, d);
    to_words(top, X + 2, 2);
}

// A two-word divisor: non-zero, or with a non-zero high word for the record.
void divisor(FuzzedDataProvider &in, UINT64 *D, bool record) {
    words(in, D, 2);
    if (in.ConsumeBool()) D[1] = 0;  // one-word divisors for the long division
    if (record && D[1] == 0) D[1] = 1;
    if (D[0] == 0 && D[1] == 0) D[0] = 1;
}

// X + Y or X - Y on n words (add128, sub128, add256, sub256); Y may be X.
void check_addsub(const UINT64 *X, const UINT64 *Y, size_t n, bool alias, bool sub,
                  void (*op)(UINT64 *, const UINT64 *)) {
    UINT64 out[4];
    memcpy(out, X, n * sizeof(UINT64));
    op(out, alias ? out : Y);
    Z x(X, n), y(alias ? X : Y, n), r;
    if (sub)
        mpz_sub(r, x, y);
    else
        mpz_add(r, x, y);
    FUZZ_CHECK(equals(r, out, n));
}

void check_plain(FuzzedDataProvider &in) {
    UINT64 X[4], Y[4], A[2], B[2], out[4];
    words(in, X, 4);
    words(in, Y, 4);
    const bool alias = in.ConsumeBool();
    Z x2(X, 2), x4(X, 4), r;
    switch (in.ConsumeIntegralInRange<int>(0, 10)) {
        case 0: check_addsub(X, Y, 2, alias, false, add128); break;
        case 1: check_addsub(X, Y, 2, alias, true, sub128); break;
        case 2: {  // mul128, fma128, fms128
            UINT64 a = Y[0], b = Y[1];
            Z za(&a, 1), zb(&b, 1), prod;
            mpz_mul(prod, za, zb);
            mul128(out, a, b);
            FUZZ_CHECK(equals(prod, out, 2));
            memcpy(out, X, 16);
            fma128(out, a, b);
            mpz_add(r, x2, prod);
            FUZZ_CHECK(equals(r, out, 2));
            memcpy(out, X, 16);
            fms128(out, a, b);
            mpz_sub(r, x2, prod);
            FUZZ_CHECK(equals(r, out, 2));
            break;
        }
        case 3: check_addsub(X, Y, 4, alias, false, add256); break;
        case 4: check_addsub(X, Y, 4, alias, true, sub256); break;
        case 5: {  // mul256 (X disjoint from A and B), mul256i
            memcpy(A, Y, 16);
            memcpy(B, Y + 2, 16);
            Z za(A, 2), zb(B, 2);
            mpz_mul(r, za, zb);
            mul256(out, A, alias ? A : B);
            if (alias) mpz_mul(r, za, za);
            FUZZ_CHECK(equals(r, out, 4));
            mpz_mul(r, za, zb);
            mul256i(out, u128_of(A), u128_of(B));
            FUZZ_CHECK(equals(r, out, 4));
            break;
        }
        default: {  // fma256, fms256: X may overlap A and B
            const bool sub = in.ConsumeBool();
            const int layout = in.ConsumeIntegralInRange<int>(0, 4);
            UINT64 buf[4];
            memcpy(buf, X, 32);
            // A and B: separate words, or the low/high halves of X itself.
            const UINT64 *pa = Y, *pb = Y + 2;
            if (layout == 1) pa = buf;
            if (layout == 2) pb = buf + 2;
            if (layout == 3) pa = pb = buf + 1;
            if (layout == 4) pa = buf, pb = buf + 2;
            Z za(pa, 2), zb(pb, 2);
            mpz_mul(r, za, zb);
            if (sub) {
                mpz_sub(r, x4, r);
                fms256(buf, pa, pb);
            } else {
                mpz_add(r, x4, r);
                fma256(buf, pa, pb);
            }
            FUZZ_CHECK(equals(r, buf, 4));
            break;
        }
    }
}

// rec256 by the record and div256 / div256i by long division on the same
// dividend and divisor: quotient and remainder as GMP's.
void check_division(FuzzedDataProvider &in) {
    const bool record = in.ConsumeBool();
    UINT64 D[2], X[4];
    divisor(in, D, record);
    words(in, X, 4);
    bound_dividend(X, D, in.ConsumeIntegral<uint8_t>() < 16);
    Z x(X, 4), d(D, 2), q, r;
    mpz_tdiv_qr(q, r, x, d);
    UINT64 want[4];
    to_words(q, want, 2);
    to_words(r, want + 2, 2);

    UINT64 Y[4];
    memcpy(Y, X, 32);
    div256(Y, D);
    FUZZ_CHECK(memcmp(Y, want, 32) == 0);

    // div256i leaves X alone; Q and R may be X itself.
    UINT64 Q[2], R[2], Xc[4];
    memcpy(Xc, X, 32);
    div256i(Xc, u128_of(D), Q, R);
    FUZZ_CHECK(memcmp(Xc, X, 32) == 0);
    FUZZ_CHECK(memcmp(Q, want, 16) == 0 && memcmp(R, want + 2, 16) == 0);
    div256i(Xc, u128_of(D), Xc, Xc + 2);
    FUZZ_CHECK(memcmp(Xc, want, 32) == 0);

    if (record) {
        memcpy(Y, X, 32);
        rec256(Y, recip2(D));
        FUZZ_CHECK(memcmp(Y, want, 32) == 0);
    }
}

// mulrec128 / mulrec128i (record) and mulmod128 / mulmod128i (long
// division): A*B mod D with A, B < D, the output aliasing an input.
void check_product(FuzzedDataProvider &in) {
    const bool record = in.ConsumeBool();
    UINT64 D[2], A[2], B[2];
    divisor(in, D, record);
    words(in, A, 2);
    words(in, B, 2);
    Z d(D, 2), a(A, 2), b(B, 2), r;
    mpz_mod(a, a, d);
    mpz_mod(b, b, d);
    to_words(a, A, 2);
    to_words(b, B, 2);
    mpz_mul(r, a, b);
    mpz_mod(r, r, d);
    UINT64 want[2];
    to_words(r, want, 2);

    const int alias = in.ConsumeIntegralInRange<int>(0, 3);
    UINT64 a2[2], b2[2], d2[2], z[2];
    memcpy(a2, A, 16), memcpy(b2, B, 16), memcpy(d2, D, 16);
    UINT64 *out = alias == 1 ? a2 : alias == 2 ? b2 : alias == 3 ? d2 : z;
    mulmod128(out, a2, b2, d2);
    FUZZ_CHECK(memcmp(out, want, 16) == 0);
    u128 v = mulmod128i(u128_of(A), u128_of(B), u128_of(D));
    FUZZ_CHECK(v == u128_of(want));

    if (record) {
        const RECIP R = recip2(D);
        memcpy(a2, A, 16), memcpy(b2, B, 16);
        out = alias == 1 ? a2 : alias == 2 ? b2 : z;
        mulrec128(out, a2, b2, R);
        FUZZ_CHECK(memcmp(out, want, 16) == 0);
        FUZZ_CHECK(mulrec128i(u128_of(A), u128_of(B), R) == u128_of(want));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0: check_plain(in); break;
            case 1: check_division(in); break;
            default: check_product(in); break;
        }
    }
    return 0;
}
