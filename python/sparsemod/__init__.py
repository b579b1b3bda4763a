"""ctypes binding of libsparsemod.

Low level: ``lib`` is the loaded library with every exported function bound by
name (argument and result types set), ``RECIP`` the reciprocal record passed by
value, ``U128`` a two-word value passed or returned by value (low word first).

High level, on lists of ints (dense polynomials, constant term first, ``[]``
for zero) modulo a prime ``p < 2**63``: :func:`mul`, :func:`divmod_poly`,
:func:`gcd`, :func:`gcdext`, :func:`roots`, :func:`berlekamp_massey`,
:func:`interpolate`, and the scalar helpers :func:`recip`, :func:`mulrec`,
:func:`mul256`, :func:`mulmod128`, :func:`mulrec128`, :func:`div256`.

Every one of them checks its arguments first: a modulus that is no prime
below 2^63, a coefficient, degree or count that is no integer (a float, a
string, a bool; anything with ``__index__``, such as a numpy integer, is one)
or out of range, and a black box that returns anything but an integer raise
ValueError with a message naming the argument, before the library is called.
"""
import ctypes
import ctypes.util
import math
import operator
import os
import random

__all__ = [
    "lib", "RECIP", "U128", "load", "recip", "mulrec", "mul256", "mulmod128", "mulrec128", "div256",
    "mul", "divmod_poly", "gcd", "gcdext", "roots", "berlekamp_massey", "interpolate", "smooth_prime",
]

u64 = ctypes.c_uint64
i64 = ctypes.c_longlong
cint = ctypes.c_int
cuint = ctypes.c_uint
P64 = ctypes.POINTER(u64)
PINT = ctypes.POINTER(cint)
DAG = ctypes.c_void_p
W64 = (1 << 64) - 1


class RECIP(ctypes.Structure):
    """Reciprocal record {shift, inv, dlo, dhi}, 32 bytes, passed by value."""
    _fields_ = [("shift", u64), ("inv", u64), ("dlo", u64), ("dhi", u64)]


class U128(ctypes.Structure):
    """A two-word value (unsigned __int128) by value: on x86-64 System V a
    struct of two 64-bit integers travels exactly like it, in two integer
    registers, low word first, and comes back in rax:rdx."""
    _fields_ = [("lo", u64), ("hi", u64)]

    @classmethod
    def of(cls, v):
        return cls(v & W64, (v >> 64) & W64)

    def value(self):
        return self.lo | (self.hi << 64)


# name: (result type, argument types)
_SIGNATURES = {
    "min32s": (cint, [cint, cint]), "max32s": (cint, [cint, cint]),
    "add64s": (u64, [u64, u64, u64]), "sub64s": (u64, [u64, u64, u64]), "neg64s": (u64, [u64, u64]),
    "mul64s": (u64, [u64, u64, u64]), "modinv64s": (u64, [i64, i64]), "powmod64s": (u64, [i64, i64, u64]),
    "rand64s": (u64, [i64]), "array": (P64, [u64]), "array32s": (PINT, [u64]),
    "recip1": (RECIP, [u64]), "mulrec64": (u64, [u64, u64, RECIP]), "rec128": (None, [P64, RECIP]),
    "powmodP64s": (u64, [u64, i64, u64, RECIP]), "mulmod64": (u64, [u64, u64, u64]), "div128": (None, [P64, u64]),
    "add128": (None, [P64, P64]), "sub128": (None, [P64, P64]), "mul128": (None, [P64, u64, u64]),
    "fma128": (None, [P64, u64, u64]), "fms128": (None, [P64, u64, u64]), "add256": (None, [P64, P64]),
    "sub256": (None, [P64, P64]), "mul256": (None, [P64, P64, P64]), "fma256": (None, [P64, P64, P64]),
    "fms256": (None, [P64, P64, P64]), "mul256i": (None, [P64, U128, U128]),
    "recip2": (RECIP, [P64]), "rec256": (None, [P64, RECIP]), "mulrec128": (None, [P64, P64, P64, RECIP]),
    "mulrec128i": (U128, [U128, U128, RECIP]), "div256": (None, [P64, P64]),
    "div256i": (None, [P64, U128, P64, P64]), "mulmod128": (None, [P64, P64, P64, P64]),
    "mulmod128i": (U128, [U128, U128, U128]),
    "vecfill64s": (None, [u64, P64, cint]), "polcopy64s": (None, [P64, cint, P64]),
    "polrand64s": (None, [P64, cint, u64]), "vecprint64s": (None, [P64, cint]),
    "vecequal64s": (cint, [P64, P64, cint]), "polprint64s": (None, [P64, cint]),
    "polequal64s": (cint, [P64, P64, cint]), "poleval64s": (u64, [P64, cint, u64, u64]),
    "polmultieval64s": (None, [P64, cint, P64, P64, cint, u64]),
    "poladd64s": (cint, [P64, P64, P64, cint, cint, u64]), "polsub64s": (cint, [P64, P64, P64, cint, cint, u64]),
    "polscamul64s": (None, [u64, P64, cint, u64]), "monic64s": (None, [P64, cint, u64]),
    "poldiff64s": (cint, [P64, cint, P64, u64]), "poltranslate64s": (None, [P64, cint, u64, P64, u64]),
    "polmul64s": (cint, [P64, P64, P64, cint, cint, u64]), "polsqr64s": (cint, [P64, P64, cint, u64]),
    "poldiv64s": (cint, [P64, P64, cint, cint, u64]),
    "polsubmul": (cint, [P64, P64, u64, u64, cint, cint, u64]),
    "polsubmulP": (cint, [P64, P64, u64, u64, cint, cint, u64, RECIP]),
    "polgcd64s": (cint, [P64, P64, cint, cint, u64]),
    "polgcdext64s": (None, [P64, P64, cint, cint, P64, P64, P64, PINT, PINT, PINT, P64, u64]),
    "polpowmod64s": (cint, [P64, i64, P64, cint, cint, P64, P64, u64]),
    "polsplit64s": (None, [P64, cint, P64, P64, u64]), "polroots64s": (cint, [P64, cint, P64, P64, u64]),
    "BerlekampMassey64s": (cint, [P64, cint, P64, P64, u64]), "polLambda64s": (None, [P64, cint, P64, P64, u64]),
    "VandermondeMatrix": (None, [P64, cint, P64, u64]),
    "evalinit64s": (None, [P64, cint, u64, u64]), "evalnext64s": (None, [P64, P64, cint, u64]),
    "evaladd64s": (cint, [P64, u64, PINT, cint, P64, u64]), "powmodPnew": (u64, [u64, i64, P64, RECIP]),
    "ID": (cint, [DAG]), "LENGTH": (cuint, [DAG]), "GMPsize": (cuint, [DAG]), "GMPint": (P64, [DAG]),
    "indexofx": (cint, [DAG, cint, u64]), "Zmodp": (u64, [P64, i64, u64, RECIP]), "modINT": (u64, [u64, u64, RECIP]),
    "evalLIST64s": (None, [DAG, DAG, P64, P64, u64]), "evalPOLY64s": (u64, [DAG, DAG, P64, u64, RECIP]),
    "evalSUM64s2": (u64, [DAG, DAG, P64, u64, RECIP]), "evalPROD64s": (u64, [DAG, DAG, P64, u64, RECIP]),
    "evalNAME64s": (u64, [DAG, DAG, P64, u64]),
    "eval64s": (i64, [u64, DAG, DAG, DAG, u64]), "evallists64s": (i64, [DAG, DAG, DAG, DAG, P64, u64]),
    "evalrec": (i64, [u64, DAG, P64, ctypes.POINTER(P64), u64, RECIP]),
    "evalpoly64s": (i64, [DAG, DAG, P64, ctypes.POINTER(P64), u64]),
    "gettermsSUM64s": (cint, [DAG, PINT, cint, DAG]),
    "getSUMsupport64s": (cint, [DAG, DAG, DAG, DAG, cint, PINT, P64, P64, u64]),
    "evalSUM64s": (cint, [DAG, DAG, DAG, DAG, cint, P64, u64]),
    "getdegs64s": (None, [DAG, cint, PINT, cint]), "getterms64s": (None, [DAG, cint, PINT, cint, cint, cint]),
    "gettermshomo64s": (None, [DAG, cint, PINT, cint, cint]),
    "getsupport64s": (None, [DAG, cint, P64, cint, cint, cint, PINT, P64, P64, u64]),
    "getdilatedsupport64s": (None, [DAG, cint, P64, P64, cint, cint, cint, PINT, P64, P64, u64]),
    "getsupporthomo64s": (None, [DAG, cint, P64, cint, cint, PINT, P64, P64, u64]),
    "evaldeg64s": (cint, [DAG, cint, P64, cint, P64, cint, cint, u64]),
}


def load(path=None):
    """Loads the library (path, else $SPARSEMOD_LIBRARY, else the installed
    libsparsemod) and binds every known function it exports by name;
    functions it does not export are left out."""
    path = path or os.environ.get("SPARSEMOD_LIBRARY") or ctypes.util.find_library("sparsemod") or "libsparsemod.so.0"
    try:
        handle = ctypes.CDLL(path)
    except OSError as e:
        raise ImportError(f"sparsemod: cannot load {path} ({e}); set SPARSEMOD_LIBRARY to the library's path") from e
    for name, (res, args) in _SIGNATURES.items():
        try:
            f = getattr(handle, name)
        except AttributeError:
            continue
        f.restype = res
        f.argtypes = args
    return handle


lib = load()


def _words(values, n=None, p=None):
    n = len(values) if n is None else n
    a = (u64 * max(n, 1))()
    for i, v in enumerate(values):
        a[i] = v % p if p is not None else v
    return a


def _strip(a, d):
    return [a[i] for i in range(d + 1)]


def _deg(c):
    d = len(c) - 1
    while d >= 0 and c[d] == 0:
        d -= 1
    return d


# ---- arguments --------------------------------------------------------------
# The library takes what it is given on trust: a wrong word is a wrong answer,
# a fatal exit of the whole interpreter or a hang. So every argument is
# checked here first, and refused with a ValueError that names it.

def _as_int(v):
    """v as an int, or None: bool and float are refused, anything with
    __index__ (a numpy integer, say) is taken."""
    if isinstance(v, bool):
        return None
    try:
        return operator.index(v)
    except TypeError:
        return None


def _int(v, what, lo=None, hi=None, bounds=None):
    """v as an int with lo <= v < hi (either may be None); ValueError naming
    what otherwise."""
    n = _as_int(v)
    if n is None:
        raise ValueError(f"{what} must be an integer, not {v!r} ({type(v).__name__})")
    if (lo is not None and n < lo) or (hi is not None and n >= hi):
        raise ValueError(f"{what} must satisfy {bounds}, not {n}")
    return n


def _check_modulus(p, name):
    """p as an int, a prime below 2^63 (name: the function, for the message)."""
    p = _int(p, f"{name}: the modulus p", 2, 1 << 63, "2 <= p < 2^63")
    if not _is_prime(p):
        raise ValueError(f"{name}: the modulus p must be a prime, not {p} (composite)")
    return p


def _ints(c, what, expected="a list of integers"):
    """The integers of c (a list, a tuple, any iterable but a string) as a list."""
    try:
        if isinstance(c, (str, bytes)):
            raise TypeError
        items = list(c)
    except TypeError:
        raise ValueError(f"{what} must be {expected}, not {c!r}") from None
    return [_int(x, f"{what}[{i}]") for i, x in enumerate(items)]


def _poly(c, what, p):
    """The coefficients of c reduced mod p."""
    return [x % p for x in _ints(c, what)]


# ---- scalars --------------------------------------------------------------

W128 = 1 << 128


def recip(p):
    """The RECIP record of a one-word modulus p (or of a two-word modulus p >= 2^64)."""
    p = _int(p, "recip: p", 1, W128, "1 <= p < 2^128")
    if p >> 64:
        return lib.recip2(_words([p & W64, p >> 64]))
    return lib.recip1(p)


def mulrec(a, b, p, R=None):
    """a*b mod p by the record product (b < p)."""
    p = _int(p, "mulrec: p", 1, 1 << 64, "1 <= p < 2^64")
    a = _int(a, "mulrec: a", 0, 1 << 64, "0 <= a < 2^64")
    b = _int(b, "mulrec: b", 0, p, "0 <= b < p")
    if R is not None and not isinstance(R, RECIP):
        raise ValueError(f"mulrec: R must be the RECIP of p (from recip), not {R!r}")
    return lib.mulrec64(a, b, R or lib.recip1(p))


def _two_words(v, name, arg):
    return _int(v, f"{name}: {arg}", 0, W128, f"0 <= {arg} < 2^128")


def mul256(a, b):
    """The exact product of two two-word values, by mul256i."""
    a, b = _two_words(a, "mul256", "a"), _two_words(b, "mul256", "b")
    X = (u64 * 4)()
    lib.mul256i(X, U128.of(a), U128.of(b))
    return sum(X[i] << (64 * i) for i in range(4))


def _product_below(a, b, d, name):
    """a and b two-word values with a*b < d*2^128, as the two-word reductions need."""
    a, b = _two_words(a, name, "a"), _two_words(b, name, "b")
    if a * b >= d * W128:
        raise ValueError(f"{name}: the product a*b must be below d*2^128")
    return a, b


def mulmod128(a, b, d):
    """a*b mod d for a two-word d, by mulmod128i (a*b < d*2^128)."""
    d = _int(d, "mulmod128: d", 1, W128, "1 <= d < 2^128")
    a, b = _product_below(a, b, d, "mulmod128")
    return lib.mulmod128i(U128.of(a), U128.of(b), U128.of(d)).value()


def mulrec128(a, b, d):
    """a*b mod d for 2^64 <= d < 2^128, by mulrec128i and the record of d."""
    d = _int(d, "mulrec128: d", 1 << 64, W128, "2^64 <= d < 2^128")
    a, b = _product_below(a, b, d, "mulrec128")
    return lib.mulrec128i(U128.of(a), U128.of(b), recip(d)).value()


def div256(x, d):
    """(x // d, x % d) for a four-word x and a two-word d, by div256i (x < d*2^128)."""
    d = _int(d, "div256: d", 1, W128, "1 <= d < 2^128")
    x = _int(x, "div256: x", 0, d * W128, "0 <= x < d*2^128")
    X, Q, R = _words([(x >> (64 * i)) & W64 for i in range(4)]), (u64 * 2)(), (u64 * 2)()
    lib.div256i(X, U128.of(d), Q, R)
    return Q[0] | (Q[1] << 64), R[0] | (R[1] << 64)


# ---- dense polynomials ----------------------------------------------------

def _trim(c):
    """c without its zero leading coefficients, and its degree (-1 for zero)."""
    d = _deg(c)
    return c[:d + 1], d


def mul(a, b, p):
    """The product of two polynomials mod p."""
    p = _check_modulus(p, "mul")
    (a, da), (b, db) = _trim(_poly(a, "mul: a", p)), _trim(_poly(b, "mul: b", p))
    if da < 0 or db < 0:
        return []
    C = (u64 * (da + db + 1))()
    d = lib.polmul64s(_words(a), _words(b), C, da, db, p)
    return _strip(C, d)


def divmod_poly(a, b, p):
    """(quotient, remainder) of a by b mod p; ZeroDivisionError for b = 0."""
    p = _check_modulus(p, "divmod_poly")
    (a, da), (b, db) = _trim(_poly(a, "divmod_poly: a", p)), _trim(_poly(b, "divmod_poly: b", p))
    if db < 0:
        raise ZeroDivisionError("division by the zero polynomial")
    if da < db:
        return [], a
    A = _words(a)
    dr = lib.poldiv64s(A, _words(b), da, db, p)
    q = [A[db + i] for i in range(da - db + 1)]
    return q, _strip(A, dr)


def gcd(a, b, p):
    """The monic gcd of a and b mod p (the gcd of zero and zero is [])."""
    p = _check_modulus(p, "gcd")
    (a, da), (b, db) = _trim(_poly(a, "gcd: a", p)), _trim(_poly(b, "gcd: b", p))
    if da < 0 or db < 0:
        rest = b if da < 0 else a
        return _monic(rest, p) if rest else []
    A, B = _words(a), _words(b)
    d = lib.polgcd64s(A, B, da, db, p)
    return _strip(A, d)


def _monic(c, p):
    inv = lib.modinv64s(c[-1], p)
    return [lib.mul64s(x, inv, p) for x in c]


def gcdext(a, b, p):
    """(g, s, t) with g = s*a + t*b the monic gcd, mod p; a and b non-zero."""
    p = _check_modulus(p, "gcdext")
    (a, da), (b, db) = _trim(_poly(a, "gcdext: a", p)), _trim(_poly(b, "gcdext: b", p))
    if da < 0 or db < 0:
        raise ValueError("gcdext: a and b must be non-zero polynomials")
    m = max(da, db) + 1
    G, S, T, W = (u64 * m)(), (u64 * m)(), (u64 * m)(), (u64 * (2 * m))()
    dG, dS, dT = cint(), cint(), cint()
    lib.polgcdext64s(_words(a), _words(b), da, db, G, S, T,
                     ctypes.byref(dG), ctypes.byref(dS), ctypes.byref(dT), W, p)
    return _strip(G, dG.value), _strip(S, dS.value), _strip(T, dT.value)


def roots(f, p):
    """The distinct roots of f mod p in the library's fixed order (0 first)."""
    p = _check_modulus(p, "roots")
    f, d = _trim(_poly(f, "roots: f", p))
    if d < 0:
        raise ValueError("roots: the zero polynomial has every element as a root")
    R, W = (u64 * max(d, 1))(), (u64 * max(3 * d - 1, 1))()
    n = lib.polroots64s(_words(f), d, R, W, p)
    return [R[i] for i in range(n)]


def berlekamp_massey(seq, p):
    """The monic feedback polynomial of seq mod p (characteristic polynomial of
    the shortest recurrence); None when the library reports the degenerate case."""
    p = _check_modulus(p, "berlekamp_massey")
    seq = _poly(seq, "berlekamp_massey: seq", p)
    n = len(seq)
    L, W = (u64 * (n // 2 + 1))(), (u64 * (6 * (n // 2) + 3))()
    d = lib.BerlekampMassey64s(_words(seq), n, L, W, p)
    return None if d < 0 else _strip(L, d)


# ---- sparse interpolation -------------------------------------------------

def _factor(n, limit=1 << 20):
    f, q = [], 2
    while q * q <= n and q < limit:
        e = 0
        while n % q == 0:
            n //= q
            e += 1
        if e:
            f.append((q, e))
        q += 1 if q == 2 else 2
    if n > 1:
        if n >= limit:
            return None
        f.append((n, 1))
    return f


def smooth_prime(bound):
    """A prime p < 2^63 of the form c*2^k + 1 (p - 1 smooth) with p - 1 > bound."""
    bound = _int(bound, "smooth_prime: bound")
    for k in range(62, 0, -1):
        for c in range(1, 1 << 16, 2):
            p = (c << k) + 1
            if p >> 63:
                break
            if p - 1 > bound and lib.powmod64s(2, p - 1, p) == 1 and _factor(p - 1) is not None \
                    and _is_prime(p):
                return p
    raise ValueError(f"smooth_prime: no prime below 2^63 has p - 1 > {bound}")


def _is_prime(n):
    if n < 2:
        return False
    for q in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % q == 0:
            return n == q
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for a in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        x = lib.powmod64s(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = lib.mul64s(x, x, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def _log(x, omega, factors, p):
    """The e with omega^e = x mod p, by Pohlig-Hellman over p - 1's factors."""
    n, result, modulus = p - 1, 0, 1
    for q, e in factors:
        qe = q ** e
        g = lib.powmod64s(omega, n // qe, p)
        ginv = lib.modinv64s(g, p)
        zeta = lib.powmod64s(g, qe // q, p)
        table, z = {}, 1
        for i in range(q):
            table[z] = i
            z = lib.mul64s(z, zeta, p)
        h, digits, qk = lib.powmod64s(x, n // qe, p), 0, 1
        for k in range(e):
            d = table[lib.powmod64s(h, qe // (qk * q), p)]
            digits += d * qk
            h = lib.mul64s(h, lib.powmod64s(ginv, d * qk, p), p)
            qk *= q
        # combine with what is known so far (Chinese remainders, small integers)
        t = ((digits - result) * pow(modulus, -1, qe)) % qe
        result += modulus * t
        modulus *= qe
    return result


def _solve(values, m, p):
    """c with values[i] = sum_j c[j]*m[j]^i for i < t, through polLambda64s."""
    t = len(m)
    if t == 0:
        return []
    M = _words(m)
    L, T = (u64 * (t + 1))(), (u64 * t)()
    lib.polLambda64s(M, t, L, T, p)
    C = (u64 * (2 * t))()
    lib.polmul64s(L, _words(list(reversed(values[:t]))), C, t, t - 1, p)
    P = _words([C[t + i] for i in range(t)])
    D = (u64 * t)()
    dd = lib.poldiff64s(L, t, D, p)
    num, den = (u64 * t)(), (u64 * t)()
    lib.polmultieval64s(P, t - 1, M, num, t, p)
    lib.polmultieval64s(D, dd, M, den, t, p)
    return [lib.mul64s(num[j], lib.modinv64s(den[j], p), p) for j in range(t)]


def _value(f, point, p):
    """f at the point, reduced mod p; ValueError when f returns no integer."""
    v = f(list(point), p)
    n = _as_int(v)
    if n is None:
        raise ValueError(f"interpolate: the black box f must return an integer, not {v!r} ({type(v).__name__}), "
                         f"at the point {list(point)}")
    return n % p


def interpolate(f, nvars, degree, p, seed=1):
    """The polynomial mod p behind the black box f(point, p) -> int, with
    point a list of nvars residues: a dict {exponent tuple: coefficient}.

    degree is a bound on the degree in each variable (an int, or a list of one
    per variable); prod(degree + 1) < p - 1 is needed, and p - 1 must have no
    prime factor above 2^20 (see smooth_prime). Ben-Or/Tiwari with early
    termination on the library's Berlekamp-Massey, roots, product of linear
    factors and dense kernels; the result is checked at random points and
    ArithmeticError raised when it does not match f. The check takes enough
    points that a wrong result of total degree D = sum(degree) passes with
    probability at most 2^-40 (D/p per point, at least 3 points), but at most
    64 points: for p below about 1.55*D the bound is weaker.

    ValueError for a p that is no prime below 2^63, an nvars or a degree
    bound that is no integer >= 0, an f that is not callable, and a value of
    f that is no integer (a float, a bool, None)."""
    p = _check_modulus(p, "interpolate")
    nvars = _int(nvars, "interpolate: nvars", 0, None, "nvars >= 0")
    if not callable(f):
        raise ValueError(f"interpolate: the black box f must be callable as f(point, p), not {f!r}")
    if _as_int(degree) is not None:
        degs = [_int(degree, "interpolate: degree", 0, None, "degree >= 0")] * nvars
    else:
        degs = _ints(degree, "interpolate: degree", "an integer or a list of integers (one per variable)")
        if len(degs) != nvars:
            raise ValueError(f"interpolate: degree has {len(degs)} bounds for {nvars} variables (one per variable)")
        for i, d in enumerate(degs):
            _int(d, f"interpolate: degree[{i}]", 0, None, f"degree[{i}] >= 0")
    radix, size = [], 1
    for d in degs:
        radix.append(size)
        size *= d + 1
    if size >= p - 1:
        raise ValueError("interpolate: the degree bounds need prod(d + 1) < p - 1")
    factors = _factor(p - 1)
    if factors is None:
        raise ValueError("interpolate: p - 1 has a prime factor above 2^20; see smooth_prime")
    rng = random.Random(seed)
    omega = next(g for g in range(2, p) if all(lib.powmod64s(g, (p - 1) // q, p) != 1 for q, _ in factors))
    while True:  # a random generator
        r = rng.randrange(1, p - 1)
        if all(r % q for q, _ in factors):
            omega = lib.powmod64s(omega, r, p)
            break
    alpha = [lib.powmod64s(omega, r, p) for r in radix]
    # Berlekamp-Massey drops trailing zeros (and then an odd last value), so
    # the settled test counts the values it uses: settled when they number
    # 2t + 8, or 2 * size, where every sequence of at most size geometric terms
    # is. Such a sequence, unless zero, has fewer than size zeros in a row, so
    # 3 * size + 2 values always get there.
    values, power, N, cap = [], [1] * nvars, min(16, 3 * size + 2), 3 * size + 2
    while True:
        while len(values) < N:
            values.append(_value(f, power, p))
            power = [lib.mul64s(x, a, p) for x, a in zip(power, alpha)]
        lam = berlekamp_massey(values, p)
        t = -1 if lam is None else len(lam) - 1
        zeros = 0
        while zeros < N and values[N - 1 - zeros] == 0:
            zeros += 1
        used = (N - zeros) & ~1
        if zeros == N:
            t, lam = 0, [1]
            break
        if t >= 0 and (used >= 2 * t + 8 or used >= 2 * size):
            break
        if N >= cap:
            raise ArithmeticError("the values are not those of a polynomial within the degree bounds")
        N = min(cap, max(N + N // 2, zeros + 2 * max(t, 0) + 9))
    if t == 0:
        result = {}
    else:
        m = roots(lam, p)
        if len(m) != t or m[0] == 0:
            raise ArithmeticError("the values are not those of a polynomial within the degree bounds")
        exps = []
        for x in m:
            e = _log(x, omega, factors, p)
            if e >= size:
                raise ArithmeticError("the values are not those of a polynomial within the degree bounds")
            exps.append(tuple((e // r) % (d + 1) for r, d in zip(radix, degs)))
        result = {e: c for e, c in zip(exps, _solve(values, m, p)) if c}
    D = sum(degs)
    bits = math.log2(p / D) if D else 64
    for _ in range(min(64, max(3, math.ceil(40 / bits)))):
        x = [rng.randrange(p) for _ in range(nvars)]
        want = _value(f, x, p)
        got = 0
        for e, c in result.items():
            v = c
            for xi, ei in zip(x, e):
                v = lib.mul64s(v, lib.powmod64s(xi, ei, p), p)
            got = lib.add64s(got, v, p)
        if got != want:
            raise ArithmeticError("check failed: the result differs from the black box at a random point")
    return result
