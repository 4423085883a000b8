#pragma once
// Pieces of the ring, arc, ellipse and hexagon generators that are used on
// their own as well.
namespace kaldo {

// The integrand of the ellipse's arc length, through a parameter block:
// sqrt(P(2) cos^2 P(1) + sin^2 P(1)) with P(1) the parametric angle (radians)
// and P(2) the squared axis ratio (minor / major)^2.
float FELP(float* P);

// Number of entries of the ellipse's arc-length table: parametric angles
// 0, 1, ..., 90 degrees.
constexpr int ELLIPSE_TABLE = 91;

// T(j) = arc length of the ellipse of squared axis ratio r from the end of the
// major axis to the parametric angle (j - 1) degrees, divided by the major
// semi-axis (16-point Gauss-Legendre, each integral taken from 0).
void ellipseArcTable(float r, float (&T)[ELLIPSE_TABLE]);

// Parametric angle in degrees (0..90) at which the normalised arc length of the
// first quadrant reaches u: three-point inverse interpolation in the table.
float ellipseAngleOf(float u, const float (&T)[ELLIPSE_TABLE]);

}  // namespace kaldo
