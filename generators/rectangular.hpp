#pragma once
// The linear-array designer behind the rectangular and linear array generator:
// one axis of a grid, its element positions, amplitudes and phases.
#include <span>

namespace kaldo {

struct Ctx;

// The most elements one axis can have.
inline constexpr int kMaxAxisElements = 16384;

// Stream of the external coefficient file.
inline constexpr int COEFFICIENT_FILE = 42;

// Designs an axis of n elements through the dialogue: spacing law, amplitude
// distribution and quadratic phase.  Fills, for i = 0 .. n-1 in increasing order
// of position,
//   xi[i]   position, centred on 0, in initial element spacings;
//   a[i]    linear amplitude factor;
//   phi[i]  phase, radians;
//   u[i]    (when u is not empty) the element's abscissa on the normalised
//           aperture -0.5 .. 0.5 at which the continuous distributions are sampled.
// n = 1 asks nothing: xi = 0, a = 1, phi = 0, u = 0.
//
// Returns false when the answers admit no axis (a spacing law outside 1..4, a
// Bratkovic law with too few elements or an undefined K, Rf or Rs, an uneven
// Taylor spacing of length 0, an n-bar outside 1..34, an external coefficient
// count that differs from n); the reason has then been written on the console.
// Also false, with nothing asked, when n is outside 1..kMaxAxisElements or a span
// is shorter than n.  A coefficient file that cannot be opened or read ends the
// run (FatalError on stream COEFFICIENT_FILE).
bool designLinearAxis(Ctx& c, int n, std::span<float> a, std::span<float> phi, std::span<float> xi,
            std::span<float> u = {});

}  // namespace kaldo
