// One-word modular arithmetic against unsigned __int128: sums, differences,
// negation, the hardware and record products, the 2-by-1 divisions, the
// record itself, powers and inverses.
#include "fuzz_common.h"

using fuzz::u128;

namespace {

using testkit::ref_gcd;
using testkit::ref_powmod;

void check_one(FuzzedDataProvider &in) {
    const unsigned op = in.ConsumeIntegralInRange<unsigned>(0, 9);
    switch (op) {
        case 0: {  // add64s, sub64s, neg64s: residues modulo p < 2^63
            UINT64 p = fuzz::word(in) >> 1;
            if (p < 2) p = 2;
            UINT64 a = fuzz::word(in) % p, b = fuzz::word(in) % p;
            FUZZ_CHECK(add64s(a, b, p) == (UINT64)(((u128)a + b) % p));
            FUZZ_CHECK(sub64s(a, b, p) == (UINT64)(((u128)a + p - b) % p));
            FUZZ_CHECK(neg64s(a, p) == (a == 0 ? 0 : p - a));
            break;
        }
        case 1: {  // mul64s, mulmod64: any p != 0 with the product's high word below p
            UINT64 p = fuzz::word(in);
            if (p == 0) p = 1;
            UINT64 a = fuzz::word(in), b = fuzz::word(in);
            if ((UINT64)(((u128)a * b) >> 64) >= p) b %= p;
            UINT64 want = (UINT64)(((u128)a * b) % p);
            FUZZ_CHECK(mul64s(a, b, p) == want);
            FUZZ_CHECK(mulmod64(a, b, p) == want);
            break;
        }
        case 2: {  // recip1: the record of any non-zero word
            UINT64 p = fuzz::word(in);
            if (p == 0) p = 1;
            RECIP R = recip1(p);
            int s = __builtin_clzll(p);
            UINT64 d = p << s;
            FUZZ_CHECK(R.shift == (UINT64)s);
            FUZZ_CHECK(R.dlo == d && R.dhi == d);
            FUZZ_CHECK(R.inv == (UINT64)(~(u128)0 / d - ((u128)1 << 64)));
            break;
        }
        case 3: {  // mulrec64: a any word, b < p
            UINT64 p = fuzz::word(in);
            if (p == 0) p = 1;
            UINT64 a = fuzz::word(in), b = fuzz::word(in) % p;
            FUZZ_CHECK(mulrec64(a, b, recip1(p)) == (UINT64)(((u128)a * b) % p));
            break;
        }
        case 4: {  // rec128 and div128: X[1] below the divisor
            UINT64 d = fuzz::word(in);
            if (d == 0) d = 1;
            UINT64 lo = fuzz::word(in), hi = fuzz::word(in) % d;
            u128 x = ((u128)hi << 64) | lo;
            UINT64 X[2] = {lo, hi}, Y[2] = {lo, hi};
            rec128(X, recip1(d));
            div128(Y, d);
            FUZZ_CHECK(X[0] == (UINT64)(x / d) && X[1] == (UINT64)(x % d));
            FUZZ_CHECK(Y[0] == X[0] && Y[1] == X[1]);
            break;
        }
        case 5: {  // powmod64s: -p <= a < p, any signed n
            UINT64 p = fuzz::word(in) >> 1;
            if (p < 2) p = 2;
            long long a = (long long)(fuzz::word(in) % (2 * p) - p);  // in [-p, p)
            long long n = (long long)fuzz::word(in);
            if (in.ConsumeBool()) n &= 0xff;
            UINT64 x = a < 0 ? (UINT64)(a + (long long)p) : (UINT64)a;
            UINT64 want = n == 0 ? 1 : n == 1 ? x : n < 0 ? 1 : ref_powmod(x, (UINT64)n, p);
            FUZZ_CHECK(powmod64s(a, n, p) == want);
            break;
        }
        case 6: {  // powmodP64s: residue a, n >= 0, any modulus below 2^63
            UINT64 p = fuzz::word(in) >> 1;
            if (p < 2) p = 2;
            UINT64 a = fuzz::word(in) % p;
            long long n = (long long)(fuzz::word(in) >> 1);
            if (in.ConsumeBool()) n &= 0xff;
            UINT64 want = n == 1 ? a : ref_powmod(a, (UINT64)n, p);
            FUZZ_CHECK(powmodP64s(a, n, p, recip1(p)) == want);
            break;
        }
        case 7: {  // modinv64s: a >= 0, m >= 0
            long long a = (long long)(fuzz::word(in) >> 1), m = (long long)(fuzz::word(in) >> 1);
            if (in.ConsumeBool()) m &= 0xffff;
            UINT64 r = modinv64s(a, m);
            if (m == 0) {
                FUZZ_CHECK(r == (a == 1 ? 1u : 0u));
            } else if (m == 1 || ref_gcd((UINT64)a, (UINT64)m) != 1) {
                FUZZ_CHECK(r == 0);
            } else {
                FUZZ_CHECK(r < (UINT64)m);
                FUZZ_CHECK(testkit::ref_mulmod((UINT64)a % (UINT64)m, r, (UINT64)m) == 1);
            }
            break;
        }
        case 8: {  // modinv64s modulo a prime agrees with Fermat's a^(p-2)
            UINT64 p = fuzz::prime(in);
            UINT64 a = fuzz::word(in) % p;
            UINT64 want = a == 0 || p == 1 ? 0 : ref_powmod(a, p - 2, p);
            FUZZ_CHECK(modinv64s((long long)a, (long long)p) == want);
            break;
        }
        default: {  // min32s, max32s
            int a = in.ConsumeIntegral<int>(), b = in.ConsumeIntegral<int>();
            FUZZ_CHECK(min32s(a, b) == (b < a ? b : a));
            FUZZ_CHECK(max32s(a, b) == (b > a ? b : a));
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    while (in.remaining_bytes() > 0) check_one(in);
    return 0;
}
