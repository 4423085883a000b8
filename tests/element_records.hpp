#pragma once
// Element records for the pattern tests: a position in phase radians, an
// excitation and an orientation matrix (pointing along +z unless given).
#include <complex>

#include "store/record.hpp"

namespace kaldo::testing {

inline Record element(double x, double y, double z, std::complex<double> a = 1.0, Mat3 m = identity3()) {
  Record r;
  r.X = static_cast<float>(x);
  r.Y = static_cast<float>(y);
  r.Z = static_cast<float>(z);
  r.Are = static_cast<float>(a.real());
  r.Aim = static_cast<float>(a.imag());
  r.M = m;
  return r;
}

}  // namespace kaldo::testing
