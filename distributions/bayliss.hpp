#pragma once
// Bayliss difference distribution on the aperture x = -0.5 .. 0.5, and the
// polynomial-from-roots routine used for zero-placed array excitations.
//
// The parameter block has the layout of the linear Taylor one: P(1) = x,
// P(2) = n-bar, P(3 .. n-bar + 2) = B(1 .. n-bar) (see distributions/taylor.hpp).
#include <complex>
#include <span>

#include "distributions/taylor.hpp"

namespace kaldo {

// Moved pattern zeros ZN(1 .. nbar - 1) for the sidelobe level |SLL| dB, in units
// of the uniform aperture's null spacing (the uniform difference distribution has
// its nulls at n + 0.5).  Returns false, writing nothing, when nbar < 1 or ZN
// holds fewer than nbar - 1 values.
bool baylissPatternZeros(float SLL, int nbar, std::span<float> ZN);

// Coefficients B(1 .. nbar), B(m + 1) the weight of sin(2 pi (m + 0.5) x); not
// normalised.  Returns false, writing nothing, when nbar < 1, ZN holds fewer than
// nbar - 1 or B fewer than nbar (for B = blockCoefficients(P): nbar above kBlockMaxNbar).
bool baylissCoefficients(int nbar, std::span<const float> ZN, std::span<float> B);

// The distribution at P(1) from a parameter block (an odd function); 0 for
// |x| > 0.5.  At most kBlockMaxNbar coefficients are read.
float baylissDistribution(float* P);

// Point sampling, X ascending: A(i) = |distribution at X(i)|, and PH(i) gains pi
// (radians) for i = 1 .. N/2, the negative half of the aperture.  Writes P(1).
// Returns false, writing nothing, when X, A or PH holds fewer than N values.
bool baylissPointSamples(int N, TaylorBlock& P, std::span<const float> X, std::span<float> A,
           std::span<float> PH);

// Coefficients of the monic polynomial prod_{k=1..K} (w - Z(k)): C(k) multiplies
// w^(k-1), so C(K+1) = 1.  K = 0 gives C(1) = 1.  Returns false, writing nothing,
// when K < 0, Z holds fewer than K or C fewer than K + 1 values.
bool polynomialFromRoots(std::span<const std::complex<double>> Z, int K,
           std::span<std::complex<double>> C);

// Reorders roots for polynomialFromRoots without changing the polynomial they define.  polynomialFromRoots
// multiplies the factors in the order given; when many roots lie close together
// at the start of the list (for example the nulls of an array taken outwards
// from boresight) the running products grow like 4^k and the double-precision
// coefficients are lost beyond some sixty elements, overflowing beyond about a
// thousand.  Taking the roots by angle in bit-reversed order keeps every running
// product spread round the circle and the coefficients accurate to about 1e-6
// for 16384 roots on the unit circle.
void spreadRoots(std::span<std::complex<double>> Z);

}  // namespace kaldo
