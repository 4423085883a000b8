#pragma once
// Sums of samples against equally spaced phases on the unit circle,
// sum over k of b(k) exp(i j k step), for every j at once, in O(n log n) by a
// chirp-z transform on power-of-two fast Fourier transforms.  Double precision.
#include <complex>
#include <span>
#include <vector>

namespace kaldo {

// In-place discrete Fourier transform of a power-of-two number of values,
// a(j) <- sum over k of a(k) exp(-+2 pi i j k / n) (minus sign forward), not
// scaled.  Leaves a size that is not a power of two untouched and returns false.
bool fourierTransform(std::vector<std::complex<double>>& a, bool inverse);

// X(j) = sum over k = 0 .. b.size() - 1 of b(k) exp(i j k 2 piValue / n), for
// j = 0 .. count - 1, where piValue is pi or a constant close to it (an
// approximation of pi some routines are defined with).  The phases are formed
// as pi (k^2 mod 2n) / n plus the small part (piValue - pi) k^2 / n, so they
// keep full precision for every n up to 32767 and beyond.  n >= 1.
std::vector<std::complex<double>> unitCircleSums(std::span<const std::complex<double>> b,
                                                 std::size_t count, int n, double piValue);

}  // namespace kaldo
