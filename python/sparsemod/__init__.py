"""ctypes binding of libsparsemod, and of its recovery engine libsparseinterp.

Low level: ``lib`` is the loaded library with every exported function bound by
name (argument and result types set), ``RECIP`` the reciprocal record passed by
value, ``U128`` a two-word value passed or returned by value (low word first).

High level, on lists of ints (dense polynomials, constant term first, ``[]``
for zero) modulo a prime ``p < 2**63``: :func:`mul`, :func:`divmod_poly`,
:func:`gcd`, :func:`gcdext`, :func:`roots`, :func:`berlekamp_massey`, the
scalar helpers :func:`recip`, :func:`mulrec`, :func:`mul256`,
:func:`mulmod128`, :func:`mulrec128`, :func:`div256`, and :func:`smooth_prime`.

:func:`interpolate` recovers a polynomial over the integers, the rationals or
modulo a prime from a Python black box, by the engine (loaded on first use,
see :func:`load_engine`).

Every one of them checks its arguments first: a modulus that is no prime
below 2^63, a coefficient, degree or count that is no integer (a float, a
string, a bool; anything with ``__index__``, such as a numpy integer, is one)
or out of range, and a black box that returns anything but an integer raise
ValueError with a message naming the argument, before the library is called.
"""
import ctypes
import ctypes.util
import fractions
import functools
import operator
import os
import threading

__all__ = [
    "lib", "RECIP", "U128", "load", "recip", "mulrec", "mul256", "mulmod128", "mulrec128", "div256",
    "mul", "divmod_poly", "gcd", "gcdext", "roots", "berlekamp_massey", "interpolate", "load_engine",
    "smooth_prime",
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


def _words(values):
    a = (u64 * max(len(values), 1))()
    for i, v in enumerate(values):
        a[i] = v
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


# ---- primes -----------------------------------------------------------------

@functools.lru_cache(maxsize=64)  # every polynomial call checks its modulus
def _is_prime(n):
    """Miller-Rabin with the first twelve primes as bases: exact below 2^64."""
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


def smooth_prime(bound):
    """A prime p = c*2^k + 1 < 2^63 with p - 1 > bound, c < 2^16 odd, k as
    large as can be and then c as small (so p - 1 has no prime factor above
    2^16, and a large power of two). interpolate needs no such prime: it is
    for kernels that want roots of unity of high two-power order."""
    bound = _int(bound, "smooth_prime: bound")
    for k in range(62, 0, -1):
        for c in range(1, 1 << 16, 2):
            p = (c << k) + 1
            if p >> 63:
                break
            if p - 1 > bound and _is_prime(p):
                return p
    raise ValueError(f"smooth_prime: no prime below 2^63 has p - 1 > {bound}")


# ---- sparse interpolation: the engine, libsparseinterp ---------------------

# Statuses of sparseinterp_run.
_OK, _FAILED, _REFUSED, _CALLBACK, _CANCELLED, _NO_MEMORY = range(6)
# The engine takes any number of variables; its count is a C int.
_ENGINE_MAX_VARS = (1 << 31) - 1

_JOB = ctypes.c_void_p
_LONG = ctypes.c_long
_BOX = ctypes.CFUNCTYPE(cint, ctypes.c_void_p, P64, _LONG, P64, u64)
_ENGINE_SIGNATURES = {
    "sparseinterp_new": (_JOB, [cint, ctypes.POINTER(i64)]),
    "sparseinterp_free": (None, [_JOB]),
    "sparseinterp_set_coeff_bits": (cint, [_JOB, ctypes.c_double]),
    "sparseinterp_set_term_bound": (cint, [_JOB, ctypes.c_double]),
    "sparseinterp_set_threads": (cint, [_JOB, cint]),
    "sparseinterp_set_seed": (cint, [_JOB, u64]),
    "sparseinterp_set_modulus": (cint, [_JOB, u64]),
    "sparseinterp_set_rational": (cint, [_JOB, cint]),
    "sparseinterp_set_max_terms": (cint, [_JOB, _LONG]),
    "sparseinterp_set_max_work": (cint, [_JOB, ctypes.c_double]),
    "sparseinterp_run": (cint, [_JOB, _BOX, ctypes.c_void_p]),
    "sparseinterp_box_error": (None, [ctypes.c_char_p]),
    "sparseinterp_cancel": (None, [_JOB]),
    "sparseinterp_progress": (ctypes.c_char_p, [_JOB, ctypes.POINTER(_LONG), ctypes.POINTER(_LONG)]),
    "sparseinterp_error": (ctypes.c_char_p, [_JOB]),
    "sparseinterp_terms": (_LONG, [_JOB]),
    "sparseinterp_exponents": (ctypes.POINTER(i64), [_JOB, _LONG]),
    "sparseinterp_coefficient": (ctypes.c_char_p, [_JOB, _LONG]),
    "sparseinterp_seconds": (ctypes.c_double, [_JOB, cint]),
    "sparseinterp_count": (u64, [_JOB, cint]),
}
_engine = None


def load_engine(path=None):
    """Loads the recovery engine (path, else $SPARSEINTERP_LIBRARY, else the
    installed libsparseinterp) and binds its functions; interpolate calls it
    on first use, so that the rest of the package works without the engine."""
    global _engine
    path = path or os.environ.get("SPARSEINTERP_LIBRARY") or ctypes.util.find_library("sparseinterp") \
        or "libsparseinterp.so.0"
    try:
        handle = ctypes.CDLL(path)
    except OSError as e:
        raise ImportError(f"sparsemod: cannot load the engine {path} ({e}); "
                          "set SPARSEINTERP_LIBRARY to the path of libsparseinterp") from e
    for name, (res, args) in _ENGINE_SIGNATURES.items():
        f = getattr(handle, name)
        f.restype = res
        f.argtypes = args
    _engine = handle
    return handle


def _bound(d, name):
    """One degree bound of interpolate (name: "degree" or "degree[i]"), checked:
    an integer in [0, 2^63)."""
    d = _int(d, f"interpolate: {name}", 0, None, f"{name} >= 0")
    if d >= 1 << 63:
        raise ValueError(f"interpolate: {name} must be below 2^63, not {d}")
    return d


def _bounds(nvars, degree):
    """The degree bound of each variable, checked."""
    if _as_int(degree) is not None:
        return [_bound(degree, "degree")] * nvars
    degs = _ints(degree, "interpolate: degree", "an integer or a list of integers (one per variable)")
    if len(degs) != nvars:
        raise ValueError(f"interpolate: degree has {len(degs)} bounds for {nvars} variables (one per variable)")
    return [_bound(d, f"degree[{i}]") for i, d in enumerate(degs)]


class _Box:
    """The Python black box as the engine's: points and values cross as one
    slice of each word array per batch; the first exception f raises (or a
    value that is no integer) is kept, to be raised again in the caller, and
    stops the run."""

    def __init__(self, f, nvars, batch):
        self.f, self.n, self.batch = f, nvars, batch
        self.error = None      # the exception that stopped the run
        self.stop = False      # no further calls of f (an error, or cancelled)
        self.c_function = _BOX(self)

    def __call__(self, ctx, points, count, values, p):
        if self.stop:
            return 1
        try:
            n = self.n
            flat = points[:count * n]
            pts = [flat[k * n:k * n + n] for k in range(count)]
            if self.batch:
                got = self.f(pts, p)
                try:
                    if type(got) is not list:
                        got = list(got)
                except TypeError:
                    raise ValueError(f"interpolate: the batch black box f must return a list of integers, "
                                     f"one per point, not {got!r}") from None
                if len(got) != count:
                    raise ValueError(f"interpolate: the batch black box f returned {len(got)} values "
                                     f"for {count} points")
            else:
                f = self.f
                got = [f(x, p) for x in pts]
            out = [v % p if type(v) is int else self._integer(v, x) % p for v, x in zip(got, pts)]
            ctypes.cast(values, ctypes.POINTER(u64 * count)).contents[:] = out
            return 0
        except BaseException as e:  # KeyboardInterrupt and SystemExit as well: all end the run
            if self.error is None:
                self.error = e
            self.stop = True
            _engine.sparseinterp_box_error(f"{type(e).__name__} in the Python black box".encode())
            return 1

    def _integer(self, v, point):
        n = _as_int(v)
        if n is None:
            raise ValueError(f"interpolate: the black box f must return an integer, not {v!r} ({type(v).__name__}), "
                             f"at the point {point}")
        return n


def _run(job, box):
    """sparseinterp_run on a thread of its own, so that this one stays free
    for signals: Ctrl-C (or any exception raised here while waiting) cancels
    the run, which is waited for, and is raised again; the job is never freed
    under a run. The run starts only once this thread is inside the try that
    cancels it (an interrupt before leaves the thread idle and the job
    untouched), and ends by releasing a plain lock: an interrupted acquire
    leaves it as it was (unlike Thread.join, which can then take a running
    thread for finished). The wait wakes every tenth of a second: a signal
    the system hands to another thread (the engine's, or the black box's)
    interrupts no wait here, and is only acted on when this thread runs
    Python code again."""
    status, go, finished, abandoned = [], threading.Lock(), threading.Lock(), []
    go.acquire()
    finished.acquire()

    def work():
        go.acquire()
        if abandoned:
            return
        try:
            status.append(_engine.sparseinterp_run(job, box.c_function, None))
        finally:
            finished.release()

    try:
        threading.Thread(target=work, name="sparseinterp_run", daemon=True).start()
    except BaseException:
        abandoned.append(True)
        go.release()
        raise
    try:
        go.release()
        while not finished.acquire(timeout=0.1):
            pass
    except BaseException:
        box.stop = True
        _engine.sparseinterp_cancel(job)  # before the run starts, it cancels it at once
        while True:
            try:
                finished.acquire()
                break
            except BaseException:  # a second Ctrl-C while the run stops
                pass
        raise
    return status[0]


def interpolate(f, nvars, degree, p=None, *, rational=False, threads=1, batch=False, seed=1):
    """The polynomial behind the black box f: a dict {exponent tuple:
    coefficient}, its terms by total degree descending, then by exponents
    descending (variable 0 first).

    f(point, q) returns the polynomial at point (a list of nvars residues mod
    q) modulo the prime q, as an int (of any size or sign: it is reduced);
    with batch=True, f(points, q) takes a list of points and returns a list
    of ints, one per point. q is a prime of the engine's choosing, and not
    only p: f must evaluate the polynomial itself modulo whatever q it is
    given. degree is one bound for every variable, or a sequence of one per
    variable.

    The coefficients are Python ints when p is None (over the integers),
    residues in [1, p) when p, a prime below 2^63, is given, and
    fractions.Fraction with rational=True (over the rationals; p must then be
    None). threads runs the engine on that many threads (1 to 1024), but the
    calls of a Python f hold the interpreter lock and run one at a time. seed
    fixes the engine's random choices; the result depends neither on it nor
    on threads. The result is checked at random points modulo a fresh prime.

    An exception raised in f stops the recovery and is raised again here,
    with its traceback; Ctrl-C cancels the recovery (KeyboardInterrupt).
    ArithmeticError when the values are no polynomial within the bounds (or
    a rational one without rational=True) or the check fails; ValueError for
    a p that is no prime below 2^63, an nvars or degree bound that is no
    integer >= 0, an f that is not callable, a value of f that is no integer
    (a float, a bool, None), and a job the engine refuses as out of reach."""
    if p is not None:
        p = _check_modulus(p, "interpolate")
    nvars = _int(nvars, "interpolate: nvars", 0, None, "nvars >= 0")
    if nvars > _ENGINE_MAX_VARS:
        raise ValueError(f"interpolate: nvars must be at most {_ENGINE_MAX_VARS}, not {nvars}")
    if not callable(f):
        raise ValueError(f"interpolate: the black box f must be callable as f(point, p), not {f!r}")
    degs = _bounds(nvars, degree)
    threads = _int(threads, "interpolate: threads", 1, 1025, "1 <= threads <= 1024")
    seed = _int(seed, "interpolate: seed", 0, 1 << 64, "0 <= seed < 2^64")
    if rational and p is not None:
        raise ValueError("interpolate: rational=True recovers over the rationals, and takes no modulus p")
    engine = _engine or load_engine()
    job = engine.sparseinterp_new(nvars, (i64 * max(nvars, 1))(*degs))
    if not job:
        raise MemoryError("interpolate: out of memory")
    try:
        engine.sparseinterp_set_threads(job, threads)
        engine.sparseinterp_set_seed(job, seed)
        engine.sparseinterp_set_rational(job, 1 if rational else 0)
        if p is not None and engine.sparseinterp_set_modulus(job, p) != _OK:
            raise ValueError(f"interpolate: {engine.sparseinterp_error(job).decode()}")
        box = _Box(f, nvars, bool(batch))
        status = _run(job, box)
        if box.error is not None:
            raise box.error
        if status != _OK:
            message = "interpolate: " + engine.sparseinterp_error(job).decode(errors="replace").replace(
                "(--rational)", "(rational=True)")
            if status == _CANCELLED:
                raise KeyboardInterrupt(message)
            if status == _NO_MEMORY:
                raise MemoryError(message)
            raise (ValueError if status == _REFUSED else ArithmeticError)(message)
        result = {}
        for k in range(engine.sparseinterp_terms(job)):
            e = engine.sparseinterp_exponents(job, k)
            result[tuple(e[:nvars])] = \
                (fractions.Fraction if rational else int)(engine.sparseinterp_coefficient(job, k).decode())
        return result
    finally:
        engine.sparseinterp_free(job)
