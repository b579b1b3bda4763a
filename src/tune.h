// Internal: the crossover thresholds of the library, in one place. Each
// chooses between two routes that give the same words; only the speed
// differs. The measurements behind the values are in docs/performance.md
// ("Crossover thresholds").
#ifndef SPARSEMOD_TUNE_H
#define SPARSEMOD_TUNE_H

namespace sparsemod {

// Products: Karatsuba from this many coefficients of the shorter factor on,
// the classical kernels below.
constexpr int kKaratsubaMul = 48;

// Squares: Karatsuba from this many coefficients of the base on, the
// classical kernel below.
constexpr int kKaratsubaSqr = 100;

// Products of equal degrees and squares up to this degree: fully unrolled
// kernels of fixed size instead of the row-by-row windows.
constexpr int kFixedMax = 8;

// polpowmod64s: reduction by the inverse of the reversed modulus from this
// modulus degree on (p < 2^62), classical division below.
constexpr int kNewtonMin = 384;

// The same for p >= 2^62, where the classical sums are reduced more often.
constexpr int kNewtonMinWide = 288;

// Short products (the low half of a product) by splitting from this length
// on, the full product below.
constexpr int kShortMin = 192;

// polgcd64s: the inversion-free end of the remainder sequence from this
// dividend degree down, the steps with an inversion above.
constexpr int kScaledMax = 128;

// The four-lane degree-one step carries the stepped inversion from this
// many coefficients on; below, one coefficient to a division.
constexpr int kX4InvertingMin = 160;

// BerlekampMassey64s: Massey's form first from this many terms on, the
// half-extended Euclidean loop alone below.
constexpr int kMasseyMin = 64;

// polroots64s: one shared powering for all splittings from this degree on,
// a separate powering per splitting below.
constexpr int kSharedPowerMin = 8;

// polLambda64s: below this many roots a half is multiplied out one factor
// at a time instead of halved again.
constexpr int kDirectRoots = 12;

// evalPOLY64s: base-16 rows above the first from this many terms on; with
// fewer, larger exponents are powered with powmodP64s.
constexpr unsigned kDigitRowsMinTerms = 4;

// The POLY evaluators: tables of products of two neighbouring fields'
// powers for up to this many variables (exponents below 16, and only when
// building them costs no more products than there are terms), one table per
// field otherwise.
constexpr unsigned kPairVars = 8;

}  // namespace sparsemod

#endif
