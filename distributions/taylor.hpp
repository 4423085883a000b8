#pragma once
// Linear Taylor (n-bar) distribution for sum patterns on the aperture
// x = -0.5 .. 0.5.
//
// Parameter block (36 reals, shared with the quadrature): P(1) = x, P(2) = n-bar
// as a real, P(3 .. n-bar + 2) = the coefficients F(1 .. n-bar).  It holds at most
// kBlockMaxNbar coefficients; taylorCoefficients refuses an n-bar that does not fit the span it
// is given, so writing into blockCoefficients(P) can never overflow the block.
// In 0-based terms: P[0] = x, P[1] = n-bar, P[2 + i] = F(i + 1).
#include <array>
#include <span>

namespace kaldo {

inline constexpr int kBlockSize = 36;
inline constexpr int kBlockMaxNbar = kBlockSize - 2;  // 34 coefficient slots
using TaylorBlock = std::array<float, kBlockSize>;

// The coefficient slots P(3..36) of a parameter block.
inline std::span<float> blockCoefficients(TaylorBlock& P) { return std::span<float>(P).subspan(2); }
inline std::span<const float> blockCoefficients(const TaylorBlock& P) {
    return std::span<const float>(P).subspan(2);
}

// The n-bar held in P(2) of a block, truncated and limited to 0 .. kBlockMaxNbar.
inline int blockNbar(float p2) {
    if (!(p2 >= 0.0f)) return 0;
    if (p2 >= static_cast<float>(kBlockMaxNbar)) return kBlockMaxNbar;
    return static_cast<int>(p2);
}

// Moved pattern zeros ZN(1 .. nbar - 1) for the sidelobe level SLL (positive dB),
// in units of the uniform aperture's null spacing.
// Returns false, writing nothing, when nbar < 1 or ZN holds fewer than nbar - 1.
bool taylorPatternZeros(float SLL, int nbar, std::span<float> ZN);

// Coefficients F(1 .. nbar), normalised so that g(0) = F(1) + ... + F(nbar) = 1;
// F(1) is the constant term, F(m + 1) the weight of cos(2 pi m x).
// Returns false, writing nothing, when nbar < 1, ZN holds fewer than nbar - 1 or F
// fewer than nbar (for F = blockCoefficients(P): nbar above kBlockMaxNbar).
bool taylorCoefficients(int nbar, std::span<const float> ZN, std::span<float> F);

// The distribution g(P(1)) from a parameter block; 0 for |x| > 0.5.  At most
// kBlockMaxNbar coefficients are read whatever P(2) holds; P must have
// kBlockSize elements.
float taylorDistribution(float* P);

// Integral of g from -0.5 to X (0 below -0.5; X is clipped to 0.5).  nbar is
// limited to the size of F.
float taylorIntegral(int nbar, std::span<const float> F, float X);

// Point sampling: A(i) = g(X(i)), i = 1..N.  Writes P(1).
// Returns false, writing nothing, when X or A holds fewer than N values.
bool taylorPointSamples(int N, TaylorBlock& P, std::span<const float> X, std::span<float> A);

// Area sampling: A(i) = integral of g over the cell of element i (bounded by the
// midpoints to its neighbours, the outer cells reaching the aperture ends)
// divided by the integral over the whole aperture.  X ascending.  Writes P(1).
// Returns false, writing nothing, when N < 1 or X or A holds fewer than N values.
bool taylorAreaSamples(int N, TaylorBlock& P, std::span<const float> X, std::span<float> A);

}  // namespace kaldo
