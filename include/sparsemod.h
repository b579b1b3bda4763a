/*
 * sparsemod.h -- the public interface of libsparsemod.
 *
 * Exact arithmetic modulo word-sized primes p (2 <= p < 2^63): one-word
 * modular arithmetic with a precomputed reciprocal record, two- and
 * four-word integers, dense univariate polynomials mod p, Berlekamp-Massey,
 * root finding, and evaluation of host expression nodes read in place.
 *
 * Plain C (C99 and later, also valid C++). Every function is exported under
 * its own unmangled name with the platform's standard calling convention.
 *
 * Conventions used in the one-line contracts below:
 *   - "residue" means a word in [0, p);
 *   - dense polynomials are coefficient arrays, constant term first, with the
 *     degree passed beside them as an int, -1 for the zero polynomial;
 *     functions that produce a polynomial return its stripped degree;
 *   - arrays are owned by the caller and sized as stated; nothing keeps a
 *     pointer after the call returns;
 *   - "fatal" means: one line on standard output, then exit status 1.
 *
 * Stack: the dense-polynomial and interpolation functions allocate nothing.
 * From the Karatsuba sizes on (48 coefficients for products, 100 for
 * squares) a product or square takes one stack scratch array of 40 KiB, and
 * so does polpowmod64s for a modulus of degree 288 (384 for p below 2^62)
 * to 1037 (its squares, products and reductions share that one array); with
 * the classical kernels' 6 KiB of sums and the frames, no call of these
 * functions, the root finder included, needs more than 56 KiB of stack
 * below the caller's frame, so threads with a 64 KiB stack can call them.
 * polgcd64s adds a copy of at most 258 words (2064 bytes) of its two
 * polynomials for the last steps of its remainder sequence; polgcdext64s and
 * BerlekampMassey64s use no stack arrays of their own beyond those of the
 * products they call.
 *
 * ABI notes (x86-64 System V):
 *   - RECIP is a 32-byte record of four words passed and returned by value;
 *   - UINT128 (unsigned __int128) arguments occupy two consecutive integer
 *     argument slots, low word first, and UINT128 results come back in
 *     rax (low word) and rdx (high word).
 */
#ifndef SPARSEMOD_H
#define SPARSEMOD_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define SPARSEMOD_API
#else
#define SPARSEMOD_API __attribute__((visibility("default")))
#endif

/* ------------------------------------------------------------------------ */
/* Shared types                                                              */
/* ------------------------------------------------------------------------ */

/* The library's unsigned 64-bit word. */
typedef unsigned long long UINT64;

/* An unsigned two-word value passed or returned by value (low word first). */
__extension__ typedef unsigned __int128 UINT128;

/* Reciprocal record of a modulus: normalising shift, precomputed reciprocal,
 * normalised modulus (low and high word; the same word twice for a one-word
 * modulus). Built by recip1 (one word) or recip2 (two words). */
typedef struct RECIP {
    UINT64 shift;
    UINT64 inv;
    UINT64 dlo;
    UINT64 dhi;
} RECIP;

/* A host expression node: the address of its header word. */
typedef const UINT64 *DAG;

/* Host node type ids (bits 32-37 of a node's header word). */
enum {
    NEGINT = 1,
    POSINT = 2,
    NAME = 8,
    ALTNAME = 10,
    PROD = 14,
    SUM = 16,
    POLY = 17,
    SEQ = 31,
    LIST = 32
};

/* ------------------------------------------------------------------------ */
/* Scalar modular arithmetic, random numbers, allocation                     */
/* ------------------------------------------------------------------------ */

/* Generator state, both 0 at load; rand64s steps seed by mult twice a call. */
SPARSEMOD_API extern UINT64 seed;
SPARSEMOD_API extern UINT64 mult;

/* Smaller of a and b by signed comparison (a when equal). */
SPARSEMOD_API int min32s(int a, int b);
/* Larger of a and b by signed comparison (a when equal). */
SPARSEMOD_API int max32s(int a, int b);
/* Residues a, b, p < 2^63: (a + b) mod p, branch-free. */
SPARSEMOD_API UINT64 add64s(UINT64 a, UINT64 b, UINT64 p);
/* Residues a, b, p < 2^63: (a - b) mod p, branch-free. */
SPARSEMOD_API UINT64 sub64s(UINT64 a, UINT64 b, UINT64 p);
/* Residue a: 0 when a = 0, else p - a. */
SPARSEMOD_API UINT64 neg64s(UINT64 a, UINT64 p);
/* p != 0, high word of a*b below p: (a*b) mod p by one hardware division. */
SPARSEMOD_API UINT64 mul64s(UINT64 a, UINT64 b, UINT64 p);
/* a >= 0, m >= 0: the inverse of a mod m in [0, m), 0 when none; m = 0: 1 iff a = 1. */
SPARSEMOD_API UINT64 modinv64s(long long a, long long m);
/* -p <= a < p: a^n mod p; n = 0 gives 1, n = 1 gives a (+p if negative), n < 0 gives 1. */
SPARSEMOD_API UINT64 powmod64s(long long a, long long n, UINT64 p);
/* n > 0: a pseudo-random word in [0, n); advances seed. */
SPARSEMOD_API UINT64 rand64s(long long n);
/* n words from the heap (release with free); fatal "out of memory". */
SPARSEMOD_API UINT64 *array(UINT64 n);
/* n 32-bit integers from the heap (release with free); fatal "out of memory". */
SPARSEMOD_API int *array32s(UINT64 n);

/* ------------------------------------------------------------------------ */
/* Reciprocal record and one-word modular multiplication                     */
/* ------------------------------------------------------------------------ */

/* p != 0: the record {shift, inv, d, d} of p, d = p normalised to bit 63. */
SPARSEMOD_API RECIP recip1(UINT64 p);
/* a any word, b < p, R = recip1(p): (a*b) mod p, no division. */
SPARSEMOD_API UINT64 mulrec64(UINT64 a, UINT64 b, RECIP R);
/* X[1] < p, R = recip1(p): X[0] = floor(X / p), X[1] = X mod p. */
SPARSEMOD_API void rec128(UINT64 *X, RECIP R);
/* Residue a, n >= 0, R = recip1(p): a^n mod p (n = 1 returns a unchanged). */
SPARSEMOD_API UINT64 powmodP64s(UINT64 a, long long n, UINT64 p, RECIP R);
/* p != 0, high word of a*b below p: (a*b) mod p by one hardware division. */
SPARSEMOD_API UINT64 mulmod64(UINT64 a, UINT64 b, UINT64 p);
/* d != 0, X[1] < d: X[0] = floor(X / d), X[1] = X mod d (hardware division). */
SPARSEMOD_API void div128(UINT64 *X, UINT64 d);

/* ------------------------------------------------------------------------ */
/* Two- and four-word integers (little-endian words, wrap-around)            */
/* ------------------------------------------------------------------------ */

/* X = X + Y mod 2^128; Y may be X. */
SPARSEMOD_API void add128(UINT64 *X, const UINT64 *Y);
/* X = X - Y mod 2^128; Y may be X. */
SPARSEMOD_API void sub128(UINT64 *X, const UINT64 *Y);
/* X = a*b exactly (two words). */
SPARSEMOD_API void mul128(UINT64 *X, UINT64 a, UINT64 b);
/* X = X + a*b mod 2^128. */
SPARSEMOD_API void fma128(UINT64 *X, UINT64 a, UINT64 b);
/* X = X - a*b mod 2^128. */
SPARSEMOD_API void fms128(UINT64 *X, UINT64 a, UINT64 b);
/* X = X + Y mod 2^256; Y may be X. */
SPARSEMOD_API void add256(UINT64 *X, const UINT64 *Y);
/* X = X - Y mod 2^256; Y may be X. */
SPARSEMOD_API void sub256(UINT64 *X, const UINT64 *Y);
/* X = A*B exactly (four words from two); X must not overlap A or B. */
SPARSEMOD_API void mul256(UINT64 *X, const UINT64 *A, const UINT64 *B);
/* X = X + A*B mod 2^256; X may overlap A and B. */
SPARSEMOD_API void fma256(UINT64 *X, const UINT64 *A, const UINT64 *B);
/* X = X - A*B mod 2^256; X may overlap A and B. */
SPARSEMOD_API void fms256(UINT64 *X, const UINT64 *A, const UINT64 *B);
/* X = a*b exactly, a and b two-word values by value. */
SPARSEMOD_API void mul256i(UINT64 *X, UINT128 a, UINT128 b);

/* ------------------------------------------------------------------------ */
/* Two-word modulus D (2^64 <= D < 2^128 for the record route)               */
/* ------------------------------------------------------------------------ */

/* D[1] != 0: the record {shift, 3-by-2 reciprocal, low, high word of D normalised}. */
SPARSEMOD_API RECIP recip2(const UINT64 *D);
/* X < D*2^128, R = recip2(D): X[0..1] = floor(X / D), X[2..3] = X mod D. */
SPARSEMOD_API void rec256(UINT64 *X, RECIP R);
/* A*B < D*2^128, R = recip2(D): Z = A*B mod D; Z may be A or B. */
SPARSEMOD_API void mulrec128(UINT64 *Z, const UINT64 *A, const UINT64 *B, RECIP R);
/* As mulrec128 with two-word values by value: a*b mod D. */
SPARSEMOD_API UINT128 mulrec128i(UINT128 a, UINT128 b, RECIP R);
/* D != 0, X < D*2^128: X[0..1] = floor(X / D), X[2..3] = X mod D (long division). */
SPARSEMOD_API void div256(UINT64 *X, const UINT64 *D);
/* d != 0, X < d*2^128: Q = floor(X / d), R = X mod d; X is not changed. */
SPARSEMOD_API void div256i(const UINT64 *X, UINT128 d, UINT64 *Q, UINT64 *R);
/* D != 0, A*B < D*2^128: Z = A*B mod D (long division); Z may be A, B or D. */
SPARSEMOD_API void mulmod128(UINT64 *Z, const UINT64 *A, const UINT64 *B, const UINT64 *D);
/* As mulmod128 with two-word values by value: a*b mod d. */
SPARSEMOD_API UINT128 mulmod128i(UINT128 a, UINT128 b, UINT128 d);

/* ------------------------------------------------------------------------ */
/* Dense polynomials: representation and linear operations                   */
/* ------------------------------------------------------------------------ */

/* v[0..n-1] = x; nothing for n <= 0 (the value comes first). */
SPARSEMOD_API void vecfill64s(UINT64 x, UINT64 *v, int n);
/* B[0..d] = A[0..d]; nothing for d < 0; A and B disjoint or identical. */
SPARSEMOD_API void polcopy64s(const UINT64 *A, int d, UINT64 *B);
/* d >= 0: A[0..d-1] = rand64s(p) in order, A[d] = 1 (d draws). */
SPARSEMOD_API void polrand64s(UINT64 *A, int d, UINT64 p);
/* Prints "[v0, v1, ...];" and a newline, words as signed decimals. */
SPARSEMOD_API void vecprint64s(const UINT64 *v, int n);
/* 1 when u[0..n-1] = v[0..n-1] (also for n <= 0), else 0. */
SPARSEMOD_API int vecequal64s(const UINT64 *u, const UINT64 *v, int n);
/* Prints "c*x^i+...+c0;" (non-zero terms from the top, constant always), or "0;". */
SPARSEMOD_API void polprint64s(const UINT64 *A, int d);
/* 1 when A[0..d] = B[0..d] (also for d < 0), else 0. */
SPARSEMOD_API int polequal64s(const UINT64 *A, const UINT64 *B, int d);
/* A(x) mod p by Horner's rule; 0 for d = -1. */
SPARSEMOD_API UINT64 poleval64s(const UINT64 *A, int d, UINT64 x, UINT64 p);
/* Y[i] = A(X[i]) mod p for i = 0..n-1 in order; Y may be X. */
SPARSEMOD_API void polmultieval64s(const UINT64 *A, int d, const UINT64 *X, UINT64 *Y, int n, UINT64 p);
/* C = A + B (max(dA,dB)+1 words); C may be A or B; returns deg C. */
SPARSEMOD_API int poladd64s(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p);
/* C = A - B (max(dA,dB)+1 words); C may be A or B; returns deg C. */
SPARSEMOD_API int polsub64s(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p);
/* A = c*A in place (c any word; c = 2^64-1 negates); degree left to the caller. */
SPARSEMOD_API void polscamul64s(UINT64 c, UINT64 *A, int d, UINT64 p);
/* A[d] invertible: A = A / A[d] in place; nothing for d < 0 or A[d] = 1. */
SPARSEMOD_API void monic64s(UINT64 *A, int d, UINT64 p);
/* D[0..d-1] = A' (D may be A); d <= p; returns deg D, -1 for constants. */
SPARSEMOD_API int poldiff64s(const UINT64 *A, int d, UINT64 *D, UINT64 p);
/* B(x) = A(x + a) in B[0..d]; B must not be A. */
SPARSEMOD_API void poltranslate64s(const UINT64 *A, int d, UINT64 a, UINT64 *B, UINT64 p);

/* ------------------------------------------------------------------------ */
/* Dense polynomials: products, squares, division                            */
/* ------------------------------------------------------------------------ */

/* C[0..dA+dB] = A*B (C may be A or B; untouched if a degree is -1); returns deg C. */
SPARSEMOD_API int polmul64s(const UINT64 *A, const UINT64 *B, UINT64 *C, int dA, int dB, UINT64 p);
/* C[0..2d] = A^2 (C may be A; untouched for d < 0); returns deg C. */
SPARSEMOD_API int polsqr64s(const UINT64 *A, UINT64 *C, int d, UINT64 p);
/* B[dB] invertible, B != A: A in place becomes quotient A[dB..dA], remainder A[0..dB-1]; returns deg r; fatal "division by zero" for dB < 0. */
SPARSEMOD_API int poldiv64s(UINT64 *A, const UINT64 *B, int dA, int dB, UINT64 p);
/* A = A - (a*x + b)*B in place, A zero-extended to dB+1 first (max(dA,dB+1)+1 words); returns deg A. */
SPARSEMOD_API int polsubmul(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB, UINT64 p);
/* As polsubmul with products by the record P of p; prints "polsubmul failure: ..." when the degree did not change. */
SPARSEMOD_API int polsubmulP(UINT64 *A, const UINT64 *B, UINT64 a, UINT64 b, int dA, int dB, UINT64 p, RECIP P);

/* ------------------------------------------------------------------------ */
/* Dense polynomials: GCDs, powering, roots                                  */
/* ------------------------------------------------------------------------ */

/* dA, dB >= 0, A != B: the monic gcd into A[0..dG], B clobbered; returns dG; fatal "division by zero" on a zero input. */
SPARSEMOD_API int polgcd64s(UINT64 *A, UINT64 *B, int dA, int dB, UINT64 p);
/* m = max(dA,dB)+1: G (m), S (m or null), T (m or null), W (2m): G = S*A + T*B monic; A, B clobbered; fatal "inputs must be non-zero". */
SPARSEMOD_API void polgcdext64s(UINT64 *A, UINT64 *B, int dA, int dB, UINT64 *G, UINT64 *S, UINT64 *T,
                                int *dG, int *dS, int *dT, UINT64 *W, UINT64 p);
/* dF >= 1: R (dF words) = A^n mod F; A reduced mod F in place when dA >= dF; W: 2dF-1 words; returns deg R. */
SPARSEMOD_API int polpowmod64s(UINT64 *A, long long n, const UINT64 *F, int dA, int dF, UINT64 *R, UINT64 *W, UINT64 p);
/* F monic of degree d >= 1, a product of distinct linear factors x - r, r != 0: roots[0..d-1]; F clobbered; W: 3d-1 words; fatal when F cannot split. */
SPARSEMOD_API void polsplit64s(UINT64 *F, int d, UINT64 *roots, UINT64 *W, UINT64 p);
/* F of degree d >= 0: all distinct roots in the field into roots[], 0 first; F clobbered; W: 3d-1 words; returns their count. */
SPARSEMOD_API int polroots64s(UINT64 *F, int d, UINT64 *roots, UINT64 *W, UINT64 p);

/* ------------------------------------------------------------------------ */
/* Sparse-interpolation kernels                                              */
/* ------------------------------------------------------------------------ */

/* Feedback polynomial of a[0..N-1], trailing zeros dropped first (then an odd last term), into L (floor(N/2)+1 words), W: 6*floor(N/2)+3 words; returns its degree, or -1 (L untouched). */
SPARSEMOD_API int BerlekampMassey64s(const UINT64 *a, int N, UINT64 *L, UINT64 *W, UINT64 p);
/* L[0..n] = prod (x - r[i]), monic; T: n words of scratch (untouched for n <= 2). */
SPARSEMOD_API void polLambda64s(const UINT64 *r, int n, UINT64 *L, UINT64 *T, UINT64 p);
/* M[i*n + j] = x[i]^j mod p, n*n words row-major; nothing for n <= 0. */
SPARSEMOD_API void VandermondeMatrix(UINT64 *M, int n, const UINT64 *x, UINT64 p);
/* E[0..t-1] exponents: E[j] = alpha^E[j] mod p in place; nothing for t <= 0. */
SPARSEMOD_API void evalinit64s(UINT64 *E, int t, UINT64 alpha, UINT64 p);
/* Residues V, Z (t words each): V[j] = V[j]*Z[j] mod p in place; nothing for t <= 0. */
SPARSEMOD_API void evalnext64s(UINT64 *V, const UINT64 *Z, int t, UINT64 p);
/* S[g] (d+1 words) = sum mod p of the next C[g] words of V (0 for C[g] <= 0), g = 0..d; u not read; returns deg S (d for d < 0, S untouched). */
SPARSEMOD_API int evaladd64s(const UINT64 *V, UINT64 u, const int *C, int d, UINT64 *S, UINT64 p);
/* T[j] = a^j mod p (j < 64), R = recip1(p): a^n mod p (T[n] for n <= 63); fatal "powmod -ve" for n < 0. */
SPARSEMOD_API UINT64 powmodPnew(UINT64 a, long long n, const UINT64 *T, RECIP R);

/* ------------------------------------------------------------------------ */
/* Host expression nodes                                                     */
/* ------------------------------------------------------------------------ */

/* Type id of a node: bits 32-37 of its header word. */
SPARSEMOD_API int ID(DAG f);
/* Word count of a node (header included): bits 0-31 of its header word. */
SPARSEMOD_API unsigned int LENGTH(DAG f);
/* Limb count of a NEGINT/POSINT node (bytes 8-11). */
SPARSEMOD_API unsigned int GMPsize(DAG f);
/* Address of limb 0 of a NEGINT/POSINT node (byte 24). */
SPARSEMOD_API const UINT64 *GMPint(DAG f);
/* Smallest i in 1..n-1 with word i of X equal to v, else 0. */
SPARSEMOD_API int indexofx(DAG X, int n, UINT64 v);
/* sum limbs[i]*2^(64i), i < n, reduced mod p (R = recip1(p)); 0 for n <= 0. */
SPARSEMOD_API UINT64 Zmodp(const UINT64 *limbs, long long n, UINT64 p, RECIP P);
/* The host integer a (immediate or NEGINT/POSINT) mod p; fatal "integer expected". */
SPARSEMOD_API UINT64 modINT(UINT64 a, UINT64 p, RECIP P);

/* ------------------------------------------------------------------------ */
/* Evaluating host expressions at a point                                    */
/* ------------------------------------------------------------------------ */

/* L, X LISTs; a: one residue per variable of X; out: one residue per element of L; fatal on malformed input. */
SPARSEMOD_API void evalLIST64s(DAG L, DAG X, const UINT64 *a, UINT64 *out, UINT64 p);
/* f a POLY of at most 63 variables, X a SEQ, a[i] the value of element i of X (a[0] for a missing variable). */
SPARSEMOD_API UINT64 evalPOLY64s(DAG f, DAG X, const UINT64 *a, UINT64 p, RECIP P);
/* f a SUM of integers, variables and PRODs; X, a as for evalPOLY64s. */
SPARSEMOD_API UINT64 evalSUM64s2(DAG f, DAG X, const UINT64 *a, UINT64 p, RECIP P);
/* f a PROD of variables to non-negative immediate powers; X, a as for evalPOLY64s. */
SPARSEMOD_API UINT64 evalPROD64s(DAG f, DAG X, const UINT64 *a, UINT64 p, RECIP P);
/* f a NAME/ALTNAME found in X: its value a[i]; fatal otherwise. */
SPARSEMOD_API UINT64 evalNAME64s(DAG f, DAG X, const UINT64 *a, UINT64 p);

/* Recursive evaluation with power tables: results are residues, or negative
 * codes passed up unchanged (-1 node not handled, "idfail=%d\n", or a PROD
 * exponent no immediate; -2 "division by zero"; -4 variable not in X; -7 POLY
 * variables bad or not in X; -8 POLY coefficient no integer). X, alpha, D are
 * LISTs of variables, immediate values (reduced mod p) and immediate degree
 * bounds d_i >= 0; powers beyond a bound are computed, never read past a table. */
/* Expression word f at the point; -2..-8, -10 for a bad X/alpha/D, -11 for more than 63 variables. */
SPARSEMOD_API long long eval64s(UINT64 f, DAG X, DAG alpha, DAG D, UINT64 p);
/* L a LIST of M LISTs of K expressions each: expression i of list j into out[(j-1)*K + i-1] (row-major at stride K); 1, or a negative code (-11: more than 63 variables). */
SPARSEMOD_API long long evallists64s(DAG L, DAG X, DAG alpha, DAG D, UINT64 *out, UINT64 p);
/* X the variables' SEQ, T[i] the powers of variable i (element i of X) covering every exponent f uses, alpha passed on: f at the point, or a code. */
SPARSEMOD_API long long evalrec(UINT64 f, DAG X, const UINT64 *alpha, const UINT64 *const *T, UINT64 p, RECIP P);
/* f a POLY, X, alpha, T as for evalrec (a variable's table from its last occurrence in X): f at the point, or a code. */
SPARSEMOD_API long long evalpoly64s(DAG f, DAG X, const UINT64 *alpha, const UINT64 *const *T, UINT64 p);

/* Sums in one main variable x (a NAME/ALTNAME): f a flat SUM of integers, variables and PRODs of variables
 * with immediate coefficients and exponents; X, alpha LISTs of the other variables and their immediate values
 * in [0, p). A term's degree in x is the sum of x's exponents; degrees outside 0..d are rejected ("degree too
 * big", "negative degree"); negative exponents of other variables give inverse powers. */
/* C[0..d] = number of terms of each degree in x; 1, or -1 (bad term, lone x with d < 1), -2, -3, -4; fatal when f is no SUM. */
SPARSEMOD_API int gettermsSUM64s(DAG f, int *C, int d, DAG x);
/* C as gettermsSUM64s; A, M (one entry per term, grouped by degree, f's order within): coefficient and monomial value, both reduced; 1, or -1 for a bad argument; fatal on a bad value or term. */
SPARSEMOD_API int getSUMsupport64s(DAG f, DAG X, DAG alpha, DAG x, int d, int *C, UINT64 *A, UINT64 *M, UINT64 p);
/* F[0..d] = f as a dense polynomial in x mod p; returns deg F, -1 when zero; fatal on every bad argument or term. */
SPARSEMOD_API int evalSUM64s(DAG f, DAG X, DAG alpha, DAG x, int d, UINT64 *F, UINT64 p);

/* ------------------------------------------------------------------------ */
/* Packed polynomials (POLY nodes): degrees, counts, supports                */
/* ------------------------------------------------------------------------ */

/* f a POLY of t terms in n variables: B[i] (n ints) = largest exponent of variable i+1; nothing for n <= 0; fatal "getdeg64s: input is not a POLY DAG". */
SPARSEMOD_API void getdegs64s(DAG f, int t, int *B, int n);
/* C[0..dx] = number of terms whose field k (variable k, or k = 0 the total degree; 0 for other k) is d; fatal "dx too small: d=%d  dx=%d". */
SPARSEMOD_API void getterms64s(DAG f, int t, int *C, int dx, int k, int n);
/* C[0..D] = number of terms of total degree d; fatal "D too small". */
SPARSEMOD_API void gettermshomo64s(DAG f, int t, int *C, int D, int n);
/* n <= 32, 1 <= k <= n, immediate coefficients: A = c, M = monomial at alpha without x_k (t words each), sorted stably by deg in x_k; C[0..dx] the group sizes. */
SPARSEMOD_API void getsupport64s(DAG f, int t, const UINT64 *alpha, int n, int k, int dx, int *C, UINT64 *A, UINT64 *M,
                                 UINT64 p);
/* As getsupport64s with A = (c mod p) * (monomial at beta without x_k) mod p. */
SPARSEMOD_API void getdilatedsupport64s(DAG f, int t, const UINT64 *alpha, const UINT64 *beta, int n, int k, int dx,
                                        int *C, UINT64 *A, UINT64 *M, UINT64 p);
/* n <= 32: in term order A[i] = c, M[i] = monomial at alpha, C[0..D] counts by total degree; prints "c=%lld  z=%llu" per term; fatal "deg too small". */
SPARSEMOD_API void getsupporthomo64s(DAG f, int t, const UINT64 *alpha, int n, int D, int *C, UINT64 *A, UINT64 *M,
                                     UINT64 p);
/* f a POLY in n <= 32 variables, 1 <= k <= n: E[0..dE] = f at alpha in all but x_k; returns deg E (dE for dE < 0 and t <= 0); fatal when a degree exceeds dE. */
SPARSEMOD_API int evaldeg64s(DAG f, int t, UINT64 *E, int dE, const UINT64 *alpha, int n, int k, UINT64 p);

#ifdef __cplusplus
}
#endif

#endif /* SPARSEMOD_H */
