#pragma once
// The far field of one element sampled on a regular theta-phi grid in the
// element's own frame, and its value in any direction, interpolated on the
// sphere.
//
// The samples are kept as Cartesian vectors (the field's x, y and z parts in
// the element frame), which are smooth functions of the direction everywhere,
// the poles included; E_theta and E_phi are not (at a pole they depend on the
// azimuth the direction is approached from).  The interpolation is a tensor
// product of 4-point Lagrange polynomials in theta and phi: phi is periodic,
// and across a pole the stencil continues on the meridian phi + 180 (the row
// at theta -t, phi being the row at t, phi + 180).  Its error in each
// direction is at most 0.0234 h^4 times the fourth derivative of the field
// along the angle, h the grid step in radians.
#include <complex>
#include <vector>

#include "pattern/array_sum.hpp"

namespace kaldo::pattern {

using Complex = std::complex<double>;

// A complex vector: the Cartesian parts of a far field.
struct FieldVector {
  Complex x, y, z;
};

struct FieldTable {
  // Rows at theta = i * thetaStepDeg, i = 0 .. thetaCount - 1, from the pole
  // theta 0 down to at most 180 degrees; columns at phi = phiStartDeg + j *
  // 360 / phiCount, all round.
  int thetaCount = 0;
  double thetaStepDeg = 0;
  int phiCount = 0;
  double phiStartDeg = 0;
  // The field at row i, column j: field[i * phiCount + j], its parts along the
  // element's x, y and pointing axes.
  std::vector<FieldVector> field;
  // The axes of the grid's own frame (its x, y and z) in the element frame:
  // the direction (theta, phi) of the grid is the element-frame direction
  // sin(theta) cos(phi) axes[0] + sin(theta) sin(phi) axes[1] + cos(theta) axes[2].
  Vec3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  double lastThetaDeg() const { return (thetaCount - 1) * thetaStepDeg; }
  // True when the last row is the pole theta 180.
  bool reachesBackPole() const;
  FieldVector& at(int row, int column) { return field[static_cast<std::size_t>(row) * phiCount + column]; }
  const FieldVector& at(int row, int column) const {
    return field[static_cast<std::size_t>(row) * phiCount + column];
  }
};

// The field of the table towards the element-frame unit vector u: interpolated
// between the samples, and zero past the last row when the grid stops short of
// theta 180.
FieldVector tableField(const FieldTable& table, const Vec3d& u);

// The unit vectors theta-hat and phi-hat at (theta, phi), radians.
void sphericalBasis(double theta, double phi, Vec3d& thetaHat, Vec3d& phiHat);

}  // namespace kaldo::pattern
