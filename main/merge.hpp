#pragma once
// How the merge stores a batch element in the element file: shared by the
// merge itself and by the pattern of a batch not yet merged.
#include "geometry/rotations.hpp"
#include "store/record.hpp"

namespace kaldo {

// The frame rotation of the merge's final turn by angle radians about each
// element's own Z axis.
inline Mat3 finalRotation(float angle) {
  Mat3 rz;
  eulerRotation(Vec3{angle, 0.0f, 0.0f}, {3, 2, 3}, rz);
  return rz;
}

// A batch element (position in inches) as the merge stores it: its frame
// turned by rz about its own Z axis, its Euler angles those of the turned
// frame, its position in phase radians (inches times the wavenumber k).
inline void toMergedElement(Record& r, const Mat3& rz, float k) {
  r.M = matrixProduct(rz, r.M);
  Vec3 e;
  eulerAnglesOf(r.M, e);
  r.e1 = e[0];
  r.e2 = e[1];
  r.e3 = e[2];
  r.X = r.X * k;
  r.Y = r.Y * k;
  r.Z = r.Z * k;
}

}  // namespace kaldo
