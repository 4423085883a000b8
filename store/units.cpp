/*
 * Turns amplitude and phase into a complex excitation and back, Euler angles into a matrix, and
 * unit numbers into table entries.
 */
#include "store/units.hpp"

#include <cmath>

#include "geometry/rotations.hpp"

namespace kaldo {

namespace {
constexpr const char* NAMES[4] = {" in.", " ft.", " cm ", " m. "};
constexpr float FACTORS[4] = {1.0f, 0.08333333f, 2.54f, 0.0254f};
// A number outside 1..4 falls back to inches.
int slot(int lengthUnit) { return validLengthUnit(lengthUnit) ? lengthUnit - 1 : 0; }
}  // namespace

const char* unitName(int lengthUnit) { return NAMES[slot(lengthUnit)]; }
float unitFactor(int lengthUnit) { return FACTORS[slot(lengthUnit)]; }

void excitationOf(float ampDb, float phaseDeg, float& re, float& im) {
  // Amplitude, not power: 20 dB gives 10.
  float a = std::pow(10.0f, ampDb / 20.0f);
  float p = phaseDeg * DEG;
  re = a * std::cos(p);
  im = a * std::sin(p);
}

// The factor is 20 / ln 10; a zero excitation gives minus infinity.
float ampDbOf(float re, float im) { return 8.6858902f * std::log(std::sqrt(re * re + im * im)); }

float phaseDegOf(float re, float im) { return std::atan2(im, re) / DEG; }

Mat3 orientationOf(float e1, float e2, float e3) {
  Mat3 m;
  eulerRotation(Vec3{e1, e2, e3}, std::array<int, 3>{3, 2, 3}, m);
  return m;
}

}  // namespace kaldo
