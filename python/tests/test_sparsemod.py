"""The binding checked against Python's own integers."""
import ctypes
import importlib.util
import math
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import unittest
from fractions import Fraction

import sparsemod
from sparsemod import lib

P63 = (1 << 63) - 25
PRIMES = [P63, 4611686018427387847, 101]

try:
    ENGINE, ENGINE_MISSING = sparsemod.load_engine(), ""
except ImportError as e:
    ENGINE, ENGINE_MISSING = None, str(e)


def ref_mul(a, b, p):
    if not a or not b:
        return []
    c = [0] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for j, y in enumerate(b):
            c[i + j] = (c[i + j] + x * y) % p
    while c and c[-1] == 0:
        c.pop()
    return c


def ref_divmod(a, b, p):
    a, q = [x % p for x in a], [0] * max(len(a) - len(b) + 1, 0)
    inv = pow(b[-1], -1, p)
    for k in range(len(a) - len(b), -1, -1):
        c = a[k + len(b) - 1] * inv % p
        q[k] = c
        for j, y in enumerate(b):
            a[k + j] = (a[k + j] - c * y) % p
    while a and a[-1] == 0:
        a.pop()
    return q, a


def ref_gcd(a, b, p):
    while b:
        a, b = b, ref_divmod(a, b, p)[1]
    inv = pow(a[-1], -1, p)
    return [x * inv % p for x in a]


def rand_poly(rng, d, p):
    return [rng.randrange(p) for _ in range(d)] + [rng.randrange(1, p)]


HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "include", "sparsemod.h")
ENGINE_HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "engine", "sparseinterp.h")


class Binding(unittest.TestCase):
    @unittest.skipUnless(os.path.exists(HEADER), "needs the source tree's header")
    def test_every_declared_function_is_bound_with_types(self):
        with open(HEADER) as f:
            text = f.read()
        names = re.findall(r"^SPARSEMOD_API (?!extern)[^;(]*?\b(\w+)\s*\(", text, re.M)
        self.assertGreater(len(names), 80)
        for name in names:
            self.assertTrue(name in sparsemod._SIGNATURES, f"{name} has no signature in the binding")
            self.assertIsNotNone(getattr(lib, name).argtypes, name)


    @unittest.skipUnless(ENGINE and os.path.exists(ENGINE_HEADER), "needs the engine and its header")
    def test_every_engine_function_is_bound_with_types(self):
        with open(ENGINE_HEADER) as f:
            names = re.findall(r"^SPARSEINTERP_API [^;(]*?\b(\w+)\s*\(", f.read(), re.M)
        self.assertGreater(len(names), 15)
        self.assertEqual(sorted(names), sorted(sparsemod._ENGINE_SIGNATURES))
        for name in names:
            self.assertIsNotNone(getattr(ENGINE, name).argtypes, name)

    def test_a_missing_engine_is_an_import_error_naming_the_variable(self):
        with self.assertRaisesRegex(ImportError, "set SPARSEINTERP_LIBRARY"):
            sparsemod.load_engine("/nonexistent/libsparseinterp.so")


class Packaging(unittest.TestCase):
    SOURCE = os.path.join(os.path.dirname(__file__), "..")

    @unittest.skipUnless(importlib.util.find_spec("pip"), "needs pip")
    def test_pip_installs_the_package_without_a_build_step(self):
        # No index and no build packages: the in-tree backend is all it takes.
        env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        with tempfile.TemporaryDirectory() as target:
            subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-index", "--no-deps",
                            "--disable-pip-version-check", "--target", target, self.SOURCE],
                           check=True, env=env, stdout=subprocess.DEVNULL)
            for name in os.listdir(os.path.join(self.SOURCE, "sparsemod")):
                if name.endswith(".py"):
                    with open(os.path.join(self.SOURCE, "sparsemod", name), "rb") as a, \
                            open(os.path.join(target, "sparsemod", name), "rb") as b:
                        self.assertEqual(a.read(), b.read(), name)


class Scalars(unittest.TestCase):
    def test_by_value_records_and_two_word_forms(self):
        rng = random.Random(1)
        for p in PRIMES:
            R = sparsemod.recip(p)
            self.assertIsInstance(R, sparsemod.RECIP)
            for _ in range(50):
                a, b, n = rng.randrange(1 << 64), rng.randrange(p), rng.randrange(1 << 62)
                self.assertEqual(lib.mulrec64(a, b, R), a * b % p)
                self.assertEqual(lib.powmodP64s(b, n, p, R), pow(b, n, p))
        for _ in range(200):
            a, b = rng.randrange(1 << 128), rng.randrange(1 << 128)
            d = rng.randrange(1 << 64, 1 << 128) | 1
            self.assertEqual(sparsemod.mul256(a, b), a * b)
            self.assertEqual(sparsemod.mulmod128(a % d, b % d, d), a * b % d)
            self.assertEqual(sparsemod.mulrec128(a % d, b % d, d), a * b % d)
            x = a * (b % d)
            self.assertEqual(sparsemod.div256(x, d), divmod(x, d))
        # Extremes: every word all ones; a one-word divisor of a two-word value.
        m = (1 << 128) - 1
        self.assertEqual(sparsemod.mul256(m, m), m * m)
        self.assertEqual(sparsemod.mulmod128(m - 1, m - 1, m), (m - 1) ** 2 % m)
        self.assertEqual(sparsemod.div256((7 << 128) - 12345, 7), divmod((7 << 128) - 12345, 7))


class Polynomials(unittest.TestCase):
    def test_products_division_gcds_roots(self):
        rng = random.Random(2)
        for p in PRIMES:
            for da, db in [(0, 0), (1, 3), (7, 4), (40, 33)]:
                a, b = rand_poly(rng, da, p), rand_poly(rng, db, p)
                self.assertEqual(sparsemod.mul(a, b, p), ref_mul(a, b, p))
                q, r = sparsemod.divmod_poly(a, b, p)
                self.assertEqual((q, r), ref_divmod(a, b, p) if da >= db else ([], a))
                c = rand_poly(rng, 3, p)
                ac, bc = ref_mul(a, c, p), ref_mul(b, c, p)
                self.assertEqual(sparsemod.gcd(ac, bc, p), ref_gcd(ac, bc, p))
                g, s, t = sparsemod.gcdext(ac, bc, p)
                self.assertEqual(g, ref_gcd(ac, bc, p))
                sa, tb = ref_mul(s, ac, p), ref_mul(t, bc, p)
                n = max(len(sa), len(tb))
                comb = [((sa + [0] * n)[i] + (tb + [0] * n)[i]) % p for i in range(n)]
                while comb and comb[-1] == 0:
                    comb.pop()
                self.assertEqual(comb, g)
            self.assertEqual(sparsemod.mul([], [1, 2], p), [])
            with self.assertRaises(ZeroDivisionError):
                sparsemod.divmod_poly([1, 2], [0], p)
            # Roots: a product of distinct linear factors, with 0 among them.
            rs = sorted({rng.randrange(1, p) for _ in range(min(20, p - 2))})
            f = [1]
            for r in rs + [0]:
                f = ref_mul(f, [(-r) % p, 1], p)
            got = sparsemod.roots(f, p)
            self.assertEqual(got[0], 0)
            self.assertEqual(sorted(got[1:]), rs)
        # The library's fixed order (modulo 101, x^2 + 1).
        self.assertEqual(sparsemod.roots([1, 0, 1], 101), [91, 10])
        self.assertEqual(sparsemod.roots([1, 0, 1], 103), [])

    def test_berlekamp_massey(self):
        rng = random.Random(3)
        for p in PRIMES[:2]:
            t = 12
            c = [rng.randrange(1, p) for _ in range(t)]
            r = [rng.randrange(1, p) for _ in range(t)]
            seq = [sum(ci * pow(ri, i, p) for ci, ri in zip(c, r)) % p for i in range(2 * t)]
            lam = sparsemod.berlekamp_massey(seq, p)
            self.assertEqual(len(lam) - 1, t)
            self.assertEqual(lam[-1], 1)
            for ri in r:
                self.assertEqual(sum(l * pow(ri, k, p) for k, l in enumerate(lam)) % p, 0)
        self.assertEqual(sparsemod.berlekamp_massey([], 101), [1])
        self.assertIsNone(sparsemod.berlekamp_massey([0, 0, 5], 101))


class HostNodes(unittest.TestCase):
    def test_the_guides_byte_level_example(self):
        # 3*x^2*y + 2^64 + y laid out word by word as docs/guide.md shows it,
        # at the addresses of one array; then X = [x, y], alpha = [2, 3] and
        # degree bounds [2, 1] as LIST nodes.
        mem = (ctypes.c_uint64 * 40)()
        base = ctypes.addressof(mem)
        at = lambda i: base + 8 * i
        imm = lambda v: 2 * v + 1
        header = lambda ident, length: (ident << 32) | length
        words = [header(8, 1), header(8, 1),                                  # x at 0, y at 1
                 header(14, 5), at(0), imm(2), at(1), imm(1),                 # PROD at 2
                 header(2, 5), 2, 0, 0, 1,                                    # POSINT 2^64 at 7
                 header(16, 7), at(2), imm(3), at(7), imm(1), at(1), imm(1)]  # SUM at 12
        seqs = {}
        for name, elems in (("X", [at(0), at(1)]), ("alpha", [imm(2), imm(3)]), ("D", [imm(2), imm(1)])):
            start = len(words)
            words += [header(31, 3)] + elems + [header(32, 2), at(start)]
            seqs[name] = at(start + 3)
        for i, w in enumerate(words):
            mem[i] = w
        self.assertEqual(bytes(mem)[7 * 8:7 * 8 + 8], bytes.fromhex("0500000002000000"))
        self.assertEqual(lib.eval64s(at(12), seqs["X"], seqs["alpha"], seqs["D"], 101), 17)
        self.assertEqual(lib.ID(at(12)), 16)
        self.assertEqual(lib.LENGTH(at(12)), 7)
        self.assertEqual(lib.GMPsize(at(7)), 2)


def flat_box(terms):
    """A black box f(point, q) of the polynomial {exponents: coefficient}, the
    coefficients ints or Fractions (their denominators inverted mod q)."""
    def f(x, q):
        s = 0
        for e, c in terms.items():
            v = c.numerator * pow(c.denominator, -1, q) if isinstance(c, Fraction) else c
            for xi, ei in zip(x, e):
                v = v * pow(xi, ei, q) % q
            s += v
        return s % q
    return f


def engine_order(terms):
    """The terms by total degree descending, then exponents descending."""
    return sorted(terms, key=lambda e: (sum(e), e), reverse=True)


@unittest.skipUnless(ENGINE, ENGINE_MISSING)
class Interpolation(unittest.TestCase):
    def test_integer_modular_and_rational_recoveries(self):
        big = 3 ** 200  # needs several primes, and its sign
        cases = [  # (f, nvars, degree, p, rational, want)
            (lambda x, q: (x[0] + x[1]) ** 5, 2, 5, None, False,
             {(5 - i, i): math.comb(5, i) for i in range(6)}),
            (lambda x, q: (x[0] * pow(3, -1, q) - x[1] * pow(7, -1, q)) % q, 2, 1, None, True,
             {(1, 0): Fraction(1, 3), (0, 1): Fraction(-1, 7)}),
            (lambda x, q: big * x[0] * x[1] ** 2 - (big + 1) * x[2] + 1, 3, [1, 2, 1], None, False,
             {(1, 2, 0): big, (0, 0, 1): -big - 1, (0, 0, 0): 1}),
            (lambda x, q: (x[0] + 1) ** 3 + 1000000007 * x[0] ** 2, 1, 3, 1000000007, False,  # p - 1 not smooth
             {(3,): 1, (2,): 3, (1,): 3, (0,): 1}),
            (lambda x, q: (x[0] + 1) ** 5 + x[1] + x[0] ** 5 - x[0], 2, 5, 5, False,  # a degree bound above p
             {(5, 0): 2, (1, 0): 4, (0, 1): 1, (0, 0): 1}),
            (lambda x, q: (x[0] - x[1]) ** 2 - 4, 2, 2, (1 << 63) - 25, False,
             {(2, 0): 1, (1, 1): (1 << 63) - 27, (0, 2): 1, (0, 0): (1 << 63) - 29}),
            (lambda x, q: 2 * x[0] + 6, 1, 1, None, True, {(1,): Fraction(2), (0,): Fraction(6)}),
            (lambda x, q: 0, 3, 4, None, False, {}),
            (lambda x, q: -7, 2, 3, None, False, {(0, 0): -7}),
            (lambda x, q: 5, 0, [], None, False, {(): 5}),
        ]
        for f, nvars, degree, p, rational, want in cases:
            with self.subTest(want=want, p=p):
                got = sparsemod.interpolate(f, nvars, degree, p, rational=rational)
                self.assertEqual(got, want)
                self.assertEqual(list(got), engine_order(want))
                self.assertTrue(all(type(c) is (Fraction if rational else int) for c in got.values()))
        with self.assertRaisesRegex(ArithmeticError, r"rational, not integers .*\(rational=True\)$"):
            sparsemod.interpolate(lambda x, q: x[0] * pow(2, -1, q) % q, 1, 1)
        with self.assertRaises(ArithmeticError):  # x^5 with a bound of 2
            sparsemod.interpolate(lambda x, q: pow(x[0], 5, q), 1, 2, 7340033)

    def test_random_sparse_polynomials_batch_and_threads(self):
        rng = random.Random(4)
        p = sparsemod.smooth_prime(1 << 40)
        self.assertTrue(p < 1 << 63 and p - 1 > 1 << 40)
        for nvars, degree, t, q in [(1, 10, 5, p), (3, 6, 40, None), (5, 4, 100, p), (4, 30, 200, None)]:
            want = {}
            while len(want) < t:
                c = rng.randrange(1, p) if q else rng.randrange(-(1 << 90), 1 << 90) or 1
                want[tuple(rng.randrange(degree + 1) for _ in range(nvars))] = c
            f = flat_box(want)
            calls = []

            def batch(points, r):
                calls.append(len(points))
                return [f(x, r) for x in points]

            self.assertEqual(sparsemod.interpolate(f, nvars, degree, q, seed=t), want)
            self.assertEqual(sparsemod.interpolate(batch, nvars, degree, q, batch=True, threads=3), want)
            self.assertGreater(max(calls), 1)  # whole batches, not point by point

    def test_dense_polynomials_modulo_small_primes(self):
        # Values at powers of a generator of a small group repeat and are often
        # 0; a batch that ends in zeros must not be taken as settled.
        for p in (7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53):
            for n in range(1, p - 2):
                rng = random.Random(1000 * p + n)
                coeffs = [rng.randrange(p) for _ in range(n + 1)]

                def f(x, q, c=coeffs):
                    return sum(ci * pow(x[0], i, q) for i, ci in enumerate(c)) % q

                want = {(i,): c for i, c in reversed(list(enumerate(coeffs))) if c}
                for seed in range(2):
                    self.assertEqual(sparsemod.interpolate(f, 1, n, p, seed=seed), want, (p, n, seed))

    def test_many_variables(self):
        # 100 variables of degree 3: beyond the Kronecker map (4^100 monomials).
        rng = random.Random(19)
        want = {}
        while len(want) < 30:
            want[tuple(rng.randrange(4) if rng.random() < 0.1 else 0 for _ in range(100))] = rng.randrange(-99, 100) or 1

        def f(x, q):
            s = 0
            for e, c in want.items():
                v = c
                for xi, ei in zip(x, e):
                    if ei:
                        v = v * pow(xi, ei, q) % q
                s += v
            return s % q

        self.assertEqual(sparsemod.interpolate(f, 100, 3), want)
        # x1 + ... + x100 over the integers and modulo a prime.
        linear = {tuple(int(i == v) for i in range(100)): 1 for v in range(100)}
        self.assertEqual(sparsemod.interpolate(lambda x, q: sum(x) % q, 100, 1), linear)
        self.assertEqual(sparsemod.interpolate(lambda x, q: sum(x) % q, 100, 1, 1000000007), linear)

    def test_an_exception_in_the_black_box_is_raised_again_with_its_traceback(self):
        class Broken(Exception):
            pass

        def value(k):
            if k == 40:
                raise Broken("the fortieth value")
            return k

        for batch, threads in ((False, 1), (True, 2)):
            drawn = []

            def one(x, q):
                drawn.append(1)
                return value(len(drawn))

            def many(points, q):
                return [one(x, q) for x in points]

            with self.subTest(batch=batch):
                try:
                    sparsemod.interpolate(many if batch else one, 2, 20, batch=batch, threads=threads)
                    self.fail("no exception")
                except Broken as e:
                    self.assertEqual(str(e), "the fortieth value")
                    frames = [frame.name for frame in traceback.extract_tb(e.__traceback__)]
                self.assertEqual(frames[0], "test_an_exception_in_the_black_box_is_raised_again_with_its_traceback")
                self.assertEqual(frames[-2:], ["one", "value"])
                self.assertEqual(len(drawn), 40)  # f is called no more
                self.assertEqual(sparsemod.interpolate(lambda x, q: x[0], 1, 1), {(1,): 1})  # the package still works

    def test_ctrl_c_cancels_the_recovery(self):
        # Ctrl-C while the engine runs: SIGINT to this process from within the
        # black box, which then waits (the main thread takes the signal and
        # cancels the run); and a black box that raises KeyboardInterrupt.
        calls = []

        def interrupted(x, q):
            calls.append(1)
            if len(calls) == 1:
                os.kill(os.getpid(), signal.SIGINT)
                time.sleep(0.5)  # the main thread wakes up to the signal within 0.1 s
            return x[0]

        def raising(x, q):
            raise KeyboardInterrupt

        # Each time the run must have ended before interpolate returns: the job
        # is freed then, and a run still going would crash a later one.
        for f in (interrupted, raising) * 2:
            calls.clear()
            with self.subTest(f.__name__):
                with self.assertRaises(KeyboardInterrupt):
                    sparsemod.interpolate(f, 1, 10 ** 6)
                self.assertLess(len(calls), 100)
                self.assertEqual(sparsemod.interpolate(lambda x, q: x[0] + 1, 1, 1), {(1,): 1, (0,): 1})

    @unittest.skipUnless(os.environ.get("SPARSE_INTERP_PROGRAM"), "needs the sparse-interp program (SPARSE_INTERP_PROGRAM)")
    def test_same_results_as_the_tool(self):
        def text(terms, names):
            out = ""
            for e, c in terms.items():
                mono = "*".join(v + (f"^{k}" if k > 1 else "") for v, k in zip(names, e) if k)
                word = f"{abs(c)}*{mono}" if mono and abs(c) != 1 else mono or str(abs(c))
                out += (" - " if c < 0 else " + ") + word if out else ("-" if c < 0 else "") + word
            return out

        cases = [  # (options, expression, names, the same polynomial in Python)
            ([], "(2*a - b)^3", "ab", lambda x, q: (2 * x[0] - x[1]) ** 3),
            ([], "(18446744073709551617*x - 1)^3", "x", lambda x, q: (18446744073709551617 * x[0] - 1) ** 3),
            (["--mod", "5"], "(x+1)^5 + y + x^5 - x", "xy", lambda x, q: (x[0] + 1) ** 5 + x[1] + x[0] ** 5 - x[0]),
            (["--mod", "2305843009213693951"], "(1+x)*(1+y)", "xy", lambda x, q: (1 + x[0]) * (1 + x[1])),
        ]
        for options, expression, names, f in cases:
            with self.subTest(expression):
                tool = subprocess.run([os.environ["SPARSE_INTERP_PROGRAM"], "--quiet", *options, expression],
                                      check=True, capture_output=True, text=True).stdout.strip()
                p = int(options[1]) if options else None
                got = sparsemod.interpolate(f, len(names), 5, p)
                self.assertEqual(text(got, names), tool)


class Index:
    """An integer of another library (a numpy integer, say): only __index__."""

    def __init__(self, v):
        self.v = v

    def __index__(self):
        return self.v


class Arguments(unittest.TestCase):
    P = 7340033  # 7 * 2^20 + 1

    def test_wrong_arguments_are_refused_by_name(self):
        # Each of these once hung (a composite modulus), ended the interpreter
        # (a zero divisor), answered wrongly (a value beyond its words) or
        # raised a raw TypeError from inside the package.
        p, box = self.P, (lambda x, q: x[0] + 1)
        cases = [
            (lambda: sparsemod.interpolate(box, 2, 3, 91), "interpolate: the modulus p must be a prime, not 91 (composite)"),
            (lambda: sparsemod.interpolate(box, 2, 3, 1 << 63),
             "interpolate: the modulus p must satisfy 2 <= p < 2^63, not 9223372036854775808"),
            (lambda: sparsemod.interpolate(box, 2, 3, 1), "interpolate: the modulus p must satisfy 2 <= p < 2^63, not 1"),
            (lambda: sparsemod.interpolate(box, 2, 3, float(p)), "interpolate: the modulus p must be an integer, not 7340033.0 (float)"),
            (lambda: sparsemod.interpolate(box, "2", 3, p), "interpolate: nvars must be an integer, not '2' (str)"),
            (lambda: sparsemod.interpolate(box, -1, 3, p), "interpolate: nvars must satisfy nvars >= 0, not -1"),
            (lambda: sparsemod.interpolate(box, True, 3, p), "interpolate: nvars must be an integer, not True (bool)"),
            (lambda: sparsemod.interpolate(box, 2, "3", p),
             "interpolate: degree must be an integer or a list of integers (one per variable), not '3'"),
            (lambda: sparsemod.interpolate(box, 2, 3.0, p),
             "interpolate: degree must be an integer or a list of integers (one per variable), not 3.0"),
            (lambda: sparsemod.interpolate(box, 2, -1, p), "interpolate: degree must satisfy degree >= 0, not -1"),
            (lambda: sparsemod.interpolate(box, 2, [3, 2.5], p), "interpolate: degree[1] must be an integer, not 2.5 (float)"),
            (lambda: sparsemod.interpolate(box, 2, [3, -1], p), "interpolate: degree[1] must satisfy degree[1] >= 0, not -1"),
            (lambda: sparsemod.interpolate(box, 2, [3], p), "interpolate: degree has 1 bounds for 2 variables (one per variable)"),
            (lambda: sparsemod.interpolate(5, 2, 3, p), "interpolate: the black box f must be callable as f(point, p), not 5"),
            (lambda: sparsemod.interpolate(lambda x, q: 1.0, 2, 3, p),
             "interpolate: the black box f must return an integer, not 1.0 (float), at the point [1, 1]"),
            (lambda: sparsemod.interpolate(lambda x, q: x[0] == 1, 1, 3, p),
             "interpolate: the black box f must return an integer, not True (bool), at the point [1]"),
            (lambda: sparsemod.interpolate(lambda x, q: None, 1, 3, p),
             "interpolate: the black box f must return an integer, not None (NoneType), at the point [1]"),
            (lambda: sparsemod.interpolate(box, 2, 3, threads=0), "interpolate: threads must satisfy 1 <= threads <= 1024, not 0"),
            (lambda: sparsemod.interpolate(box, 2, 3, seed=-1), "interpolate: seed must satisfy 0 <= seed < 2^64, not -1"),
            (lambda: sparsemod.interpolate(box, 1 << 31, 1), "interpolate: nvars must be at most 2147483647, not 2147483648"),
            (lambda: sparsemod.interpolate(box, 1, 1 << 63), "interpolate: degree must be below 2^63, not 9223372036854775808"),
            (lambda: sparsemod.interpolate(box, 2, 3, p, rational=True),
             "interpolate: rational=True recovers over the rationals, and takes no modulus p"),
            (lambda: sparsemod.interpolate(lambda xs, q: 5, 1, 3, batch=True),
             "interpolate: the batch black box f must return a list of integers, one per point, not 5"),
            (lambda: sparsemod.interpolate(lambda xs, q: [1], 1, 3, batch=True),
             re.compile(r"interpolate: the batch black box f returned 1 values for \d+ points")),
            (lambda: sparsemod.interpolate(lambda xs, q: [x[0] / 2 for x in xs], 1, 3, batch=True),
             "interpolate: the black box f must return an integer, not 0.5 (float), at the point [1]"),
            (lambda: sparsemod.interpolate(box, 3, (1 << 62) - 1),  # bound + 1 = 2^62: refused by the engine
             re.compile(r"interpolate: degree bound too large .*")),
            (lambda: sparsemod.mul([1, 2], [3], 91), "mul: the modulus p must be a prime, not 91 (composite)"),
            (lambda: sparsemod.gcd([7, 7], [7, 14], 91), "gcd: the modulus p must be a prime, not 91 (composite)"),
            (lambda: sparsemod.roots([1, 0, 1], 0), "roots: the modulus p must satisfy 2 <= p < 2^63, not 0"),
            (lambda: sparsemod.mul([1.5], [1], 101), "mul: a[0] must be an integer, not 1.5 (float)"),
            (lambda: sparsemod.divmod_poly([1], ["2"], 101), "divmod_poly: b[0] must be an integer, not '2' (str)"),
            (lambda: sparsemod.gcdext(5, [1], 101), "gcdext: a must be a list of integers, not 5"),
            (lambda: sparsemod.roots("12", 101), "roots: f must be a list of integers, not '12'"),
            (lambda: sparsemod.berlekamp_massey([1, 2, None], 101),
             "berlekamp_massey: seq[2] must be an integer, not None (NoneType)"),
            (lambda: sparsemod.smooth_prime("5"), "smooth_prime: bound must be an integer, not '5' (str)"),
            (lambda: sparsemod.recip(0), "recip: p must satisfy 1 <= p < 2^128, not 0"),
            (lambda: sparsemod.mulrec(5, 200, 101), "mulrec: b must satisfy 0 <= b < p, not 200"),
            (lambda: sparsemod.mulrec(5, 2, 101, R=3), "mulrec: R must be the RECIP of p (from recip), not 3"),
            (lambda: sparsemod.mul256(1 << 128, 1), "mul256: a must satisfy 0 <= a < 2^128, not 340282366920938463463374607431768211456"),
            (lambda: sparsemod.mulmod128(1, -1, 7), "mulmod128: b must satisfy 0 <= b < 2^128, not -1"),
            (lambda: sparsemod.mulmod128(1 << 127, 1 << 127, 1), "mulmod128: the product a*b must be below d*2^128"),
            (lambda: sparsemod.mulmod128(1, 1, 0), "mulmod128: d must satisfy 1 <= d < 2^128, not 0"),
            (lambda: sparsemod.mulrec128(1, 1, 5), "mulrec128: d must satisfy 2^64 <= d < 2^128, not 5"),
            (lambda: sparsemod.div256(1, 0), "div256: d must satisfy 1 <= d < 2^128, not 0"),
            (lambda: sparsemod.div256(3 << 128, 3), "div256: x must satisfy 0 <= x < d*2^128, not " + str(3 << 128)),
        ]
        for call, message in cases:
            with self.subTest(message):
                with self.assertRaises(ValueError) as e:
                    call()
                if isinstance(message, re.Pattern):
                    self.assertRegex(str(e.exception), message)
                else:
                    self.assertEqual(str(e.exception), message)

    def test_integers_of_other_kinds_and_the_edges_are_taken(self):
        p = self.P
        got = sparsemod.interpolate(lambda x, q: Index(3 * x[0] * x[1] + 2), Index(2), [Index(1), 1], Index(p))
        self.assertEqual(got, {(1, 1): 3, (0, 0): 2})
        self.assertEqual(sparsemod.mul((Index(1), 1), [p - 1, -1], p), [p - 1, p - 2, p - 1])
        self.assertEqual(sparsemod.interpolate(lambda x, q: 5, 0, [], p), {(): 5})  # no variables: a constant
        self.assertEqual(sparsemod.roots([1, 1], 2), [1])
        self.assertEqual(sparsemod.mulrec(2 ** 64 - 1, 100, 101), (2 ** 64 - 1) * 100 % 101)
        d = 1 << 64
        self.assertEqual(sparsemod.mulrec128(d - 1, d - 1, d), 1)
        self.assertEqual(sparsemod.div256(d * (1 << 128) - 1, d), divmod(d * (1 << 128) - 1, d))


if __name__ == "__main__":
    unittest.main()
