#pragma once
// Vector and spherical-coordinate routines.
//
// A vector is (x, y, z).  A spherical triple is (r, theta, phi): r the length, theta the polar
// angle from +Z (0..pi), phi the azimuth from +X towards +Y (-pi..pi), both in radians.
// All arithmetic is single precision.  None of these routines keeps state between calls.
#include "geometry/types.hpp"

namespace kaldo {

// a.x*b.x + a.y*b.y + a.z*b.z, summed in the order x, y, z.
float dot(const Vec3& a, const Vec3& b);

// c = a x b.
void cross(const Vec3& a, const Vec3& b, Vec3& c);

// Spherical triple s = (r, theta, phi) to rectangular vector v.
void sphericalToRectangular(const Vec3& s, Vec3& v);

// Rectangular vector v to spherical triple s.  The zero vector gives (0, 0, 0); a vector on the
// Z axis gets azimuth 0.
void rectangularToSpherical(const Vec3& v, Vec3& s);

// Lagrange interpolating polynomial through the n points (xt(i), yt(i)), evaluated at x.
// The abscissae must be pairwise distinct.  n <= 0 gives 0.
float lagrangeInterpolate(float x, const float* xt, const float* yt, int n);

// Signed difference a - b of two angles in degrees, folded into -180..180 for inputs in
// -360..360.  A difference of exactly +-180 is returned as it is.
float angleDifferenceDeg(float a, float b);

}  // namespace kaldo
