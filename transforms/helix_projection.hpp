#pragma once
// Arc length along an ellipse, for the projection onto an elliptical helix.
#include <array>

namespace kaldo {

// T(1..91) (0-based here): T[j] is the arc length of the ellipse (a cos t, b sin t)
// from t = 0 to t = j degrees; T[0] = 0 and T[90] is a quarter of the perimeter.
using EllipseArcTable = std::array<float, 91>;

// Fills T for the radii a (along the major axis) and b: a times the integral of
// sqrt((b/a)^2 cos^2 t + sin^2 t), Gauss-Legendre of order 16 for each entry.
// a must not be 0.
void ellipseArcTable(float a, float b, EllipseArcTable& T);

// Parametric angle (radians) of the point at the signed arc length s from t = 0,
// any number of turns, by three-point interpolation in T.  T[90] must be above 0.
float ELLANG(float s, const EllipseArcTable& T);

}  // namespace kaldo
