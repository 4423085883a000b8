#pragma once
// Arc length along an ellipse, for the projection onto an elliptical helix.
#include "numeric/ellipse_arc.hpp"

namespace kaldo {

// T[j] is the arc length of the ellipse (a cos t, b sin t) from t = 0 to t = j
// degrees (the helix commands' degree factor); T[0] = 0 and T[90] is a quarter
// of the perimeter.  a must not be 0.
void helixArcTable(float a, float b, EllipseArcTable& T);

// Parametric angle (radians) of the point at the signed arc length s from t = 0,
// any number of turns, by three-point interpolation in T.  T[90] must be above 0.
float helixAngleAtArcLength(float s, const EllipseArcTable& T);

}  // namespace kaldo
