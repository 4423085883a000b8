/*
 * Converts between rectangular and spherical triples, multiplies vectors, interpolates and
 * subtracts angles; the routines that return a vector store it last, so input and output may be
 * the same array.
 */
#include "geometry/vectors.hpp"

#include <cmath>

namespace kaldo {

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const Vec3& a, const Vec3& b, Vec3& c) {
  // Built in a local so that c may be one of the inputs.
  const Vec3 t{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  c = t;
}

void sphericalToRectangular(const Vec3& s, Vec3& v) {
  const float r = s[0];
  const float theta = s[1];
  const float phi = s[2];
  const Vec3 t{r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
               r * std::cos(theta)};
  v = t;
}

void rectangularToSpherical(const Vec3& v, Vec3& s) {
  const float pi = 2.0f * std::acos(0.0f);
  const float x = v[0];
  const float y = v[1];
  const float z = v[2];
  const float r = std::sqrt(x * x + y * y + z * z);
  float theta = 0.0f;
  float phi = 0.0f;
  // Guards the division: for the zero vector z / r would be 0 / 0 and theta a NaN.
  if (r > 0.0f) {
    theta = std::acos(z / r);
    // On the Z axis the azimuth stays 0.
    if (theta != 0.0f && theta != pi) phi = std::atan2(y, x);
  }
  s = {r, theta, phi};
}

float lagrangeInterpolate(float x, const float* xt, const float* yt, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    // p becomes the weight of point i, 1 at xt[i] and 0 at the other abscissae; xt = {0, 2} and x
    // = 1 give 0.5 each.
    float p = 1.0f;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      p = (x - xt[j]) * p / (xt[i] - xt[j]);
    }
    sum = sum + p * yt[i];
  }
  return sum;
}

float angleDifferenceDeg(float a, float b) {
  // Opposite signs can lie up to 720 apart, too far for the single fold below, so the negative
  // angle is first raised a turn: -170 and 170 become 190 and 170, giving 20.
  if (a * b < 0.0f) {
    if (a < 0.0f) {
      a = a + 360.0f;
    } else {
      b = b + 360.0f;
    }
  }
  float d = a - b;
  if (std::fabs(d) > 180.0f) {
    if (d >= 0.0f) {
      d = d - 360.0f;
    } else {
      d = d + 360.0f;
    }
  }
  return d;
}

}  // namespace kaldo
