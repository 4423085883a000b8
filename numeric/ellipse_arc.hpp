#pragma once
// Arc length along an ellipse (a cos t, b sin t), tabulated by the degree of
// the parametric angle t, and its inverse.  The elliptical array and the
// elliptical-helix projection both lay elements out by arc length with it.
#include <array>

namespace kaldo {

// The integrand of the arc length: P[0] = t, P[1] = (b/a)^2; the value is
// sqrt(P[1] cos^2 t + sin^2 t).
float ellipseArcIntegrand(float* P);

// T[j] = scale times the arc length from t = 0 to t = j degrees, j = 0..90,
// each integral taken from 0 by 16-point Gauss-Legendre quadrature; degree is
// the factor that turns the degrees into radians.
using EllipseArcTable = std::array<float, 91>;
void ellipseArcTable(float ratioSquared, float degree, float scale, EllipseArcTable& T);

// The parametric angle in degrees (0..360) at the arc length s, 0 <= s <= 4 T[90]:
// s is folded into the first quadrant, the angle interpolated through three
// entries of the table (the arc lengths as abscissae), and unfolded.
float ellipseAngle(float s, const EllipseArcTable& T);

}  // namespace kaldo
