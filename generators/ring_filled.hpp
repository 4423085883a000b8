#pragma once
// The ring-filled array: concentric rings of equally spaced elements, spread
// evenly or by the circular Taylor law, and the integrand of its ring law.
namespace kaldo {

// The integrand of the ring law: the circular Taylor distribution at rho,
// optionally weighted by the spacing between elements.  Block (26 reals):
//   Q(1) = rho (written by the quadrature), Q(2) = n-bar, Q(3..23) = the
//   coefficients A(1..n-bar), Q(24) = weighting 0 none, 1 linear, 2 quadratic,
//   Q(25) = d1, Q(26) = d2 (inner and outer spacing).
// The weight is d1 + (d2 - d1) rho (linear) or d1 + (d2 - d1) rho^2.
float ringLawIntegrand(float* Q);

// Size of the parameter block of ringLawIntegrand.
inline constexpr int kRingLawBlockSize = 26;

}  // namespace kaldo
