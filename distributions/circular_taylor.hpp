#pragma once
// Circular Taylor (n-bar) distribution for sum patterns of a circular aperture:
// g(rho) on the normalised radius rho = 0..1, a finite series of J0 Bessel
// functions whose arguments are the zeros of J1.
#include <array>
#include <span>

namespace kaldo {

// The first twenty positive roots mu of J1(pi mu) = 0 (zeros of J1 divided by
// pi).  Callers keep their own copy and pass it in as MU.
inline constexpr int kCircMaxNbar = 20;
inline constexpr std::array<float, kCircMaxNbar> kJ1Zeros = {
    1.219671f,   2.2331309f,  3.2383161f,  4.2410622f,  5.242764f,
    6.2439222f,  7.2447581f,  8.2453938f,  9.2458925f,  10.2462902f,
    11.2466202f, 12.2468996f, 13.2471304f, 14.2473297f, 15.24751f,
    16.2476597f, 17.2478008f, 18.2479191f, 19.2480297f, 20.2481194f,
};

// The n-bar of these routines runs from 1 to the size of MU (20 for kJ1Zeros);
// outside it circularTaylorZeros and circularTaylorCoefficients return false and write nothing, so callers detect an
// n-bar beyond the table.

// Moved zeros u(1 .. nbar), u(nbar) = MU(nbar), for the sidelobe level SLL
// (positive dB).  Also false when U holds fewer than nbar values.
bool circularTaylorZeros(float SLL, int nbar, std::span<float> U, std::span<const float> MU);

// Coefficients A(1 .. nbar), normalised so that g(0) = 1: A(1) multiplies 1,
// A(m) (m >= 2) multiplies J0(pi MU(m-1) rho).  Also false when U holds fewer
// than nbar - 1 or A fewer than nbar values.
bool circularTaylorCoefficients(int nbar, std::span<const float> U, std::span<float> A, std::span<const float> MU);

// G = g(RHO); 0 for |RHO| > 1.  nbar is limited to what A and MU hold.
void circularTaylorDistribution(int nbar, std::span<const float> A, float RHO, float& G, std::span<const float> MU);

// Bessel function of the first kind J_NU(X) for X >= 0: power series up to X = 6,
// Hankel's asymptotic expansion above.
float besselJ(float X, float NU);

// The reciprocal gamma function 1/Gamma(X); 0 for |X| >= 33 (and at 0, -1, -2, ...).
float reciprocalGamma(float X);

}  // namespace kaldo
