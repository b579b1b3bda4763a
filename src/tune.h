// Internal: the crossover thresholds of the library, in one place. Each
// chooses between two routes that give the same words (only the speed
// differs); the line beside it says which. The measurements behind the
// values are in docs/performance.md ("Crossover thresholds").
#ifndef SPARSEMOD_TUNE_H
#define SPARSEMOD_TUNE_H

namespace sparsemod {

// Dense polynomials (src/poly).
constexpr int kKaratsubaMul = 48;    // products: Karatsuba from this shorter-factor length on, classical below
constexpr int kKaratsubaSqr = 100;   // squares: Karatsuba from this length on, classical below
constexpr int kToom4 = 144;          // equal-length products: a Toom-4 level from this length on (where it fits), Karatsuba below
constexpr int kToom4Sqr = 192;       // the same for squares
constexpr int kToom4Inner = 192;     // the products of a Toom-4 level: another level from this length on
constexpr int kFixedMax = 8;         // equal-degree products and squares: unrolled fixed-size kernels up to this degree
constexpr int kShortMin = 192;       // short (low-half) products: split from this length on, the full product below
constexpr int kNewtonMin = 384;      // polpowmod64s, p < 2^62: reduction by the reversed inverse from this deg F on
constexpr int kNewtonMinWide = 288;  // the same for p >= 2^62 (classical sums reduced more often there)
constexpr int kScaledMax = 128;      // polgcd64s: inversion-free steps from this dividend degree down, inverting above
constexpr int kX4InvertingMin = 160;  // four-lane step: stepped inversion 4 coefficients a division from this range on
constexpr int kSharedPowerMin = 8;   // polroots64s: one shared powering from this degree on, one per splitting below

// Sparse-interpolation kernels (src/interp).
constexpr int kMasseyMin = 64;   // BerlekampMassey64s: Massey's form first from this many terms on, Euclid alone below
constexpr int kDirectRoots = 12;  // polLambda64s: below this many roots multiplied out one factor at a time, not halved

// Packed polynomials (src/packed).
constexpr unsigned kDigitRowsMinTerms = 4;  // evalPOLY64s: base-16 rows above the first from this many terms on
constexpr unsigned kPairVars = 8;  // POLY evaluators: pair tables (exponents below 16) up to this many variables

}  // namespace sparsemod

#endif
