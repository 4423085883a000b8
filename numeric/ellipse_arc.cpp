/*
 * Tabulates arc length over one quadrant of an ellipse and reads the table backwards to find the
 * angle for a given length. The table must be filled first; symmetry supplies the other three
 * quadrants.
 */
#include "numeric/ellipse_arc.hpp"

#include <cmath>

#include "geometry/vectors.hpp"
#include "numeric/gauss_legendre.hpp"

namespace kaldo {

float ellipseArcIntegrand(float* P) {
  const float c = std::cos(P[0]);
  const float s = std::sin(P[0]);
  return std::sqrt(P[1] * (c * c) + s * s);
}

void ellipseArcTable(float ratioSquared, float degree, float scale, EllipseArcTable& T) {
  T[0] = 0.0f;
  float P[2] = {0.0f, ratioSquared};
  for (int j = 1; j <= 90; ++j) {
    float res = 0;
    gaussLegendreIntegral(0.0f, static_cast<float>(j) * degree, P, ellipseArcIntegrand, 16, res);
    T[static_cast<size_t>(j)] = scale * res;
  }
}

float ellipseAngle(float s, const EllipseArcTable& T) {
  const float q = T[90];
  int quadrant = 4;
  // Quadrants 2 and 4 are measured back from their far end. For a table with T[j] = j, s = 100
  // gives r = 80 in quadrant 2, and 180 - 80 = 100 degrees.
  float r = 4.0f * q - s;
  if (s <= q) {
    quadrant = 1;
    r = s;
  } else if (s <= 2.0f * q) {
    quadrant = 2;
    r = 2.0f * q - s;
  } else if (s <= 3.0f * q) {
    quadrant = 3;
    r = s - 2.0f * q;
  }
  // k: the first entry (1-based) not below r, at most 89.
  int k = 92;
  for (int i = 1; i <= 91; ++i) {
    if (r <= T[static_cast<size_t>(i - 1)]) {
      k = i;
      break;
    }
  }
  // The three points start at T[k - 1], so 89 makes T[90] the last one read.
  if (k > 89) k = 89;
  const float yt[3] = {static_cast<float>(k - 1), static_cast<float>(k), static_cast<float>(k + 1)};
  float angle = lagrangeInterpolate(r, &T[static_cast<size_t>(k - 1)], yt, 3);
  if (quadrant == 2)
    angle = 180.0f - angle;
  else if (quadrant == 3)
    angle = angle + 180.0f;
  else if (quadrant == 4)
    angle = 360.0f - angle;
  return angle;
}

}  // namespace kaldo
