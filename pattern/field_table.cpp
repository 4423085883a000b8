#include "pattern/field_table.hpp"

#include <cmath>

namespace kaldo::pattern {

namespace {

// The weights of the 4-point Lagrange polynomial through the nodes first,
// first + 1, first + 2 and first + 3, at t.
void lagrangeWeights(double first, double t, double w[4]) {
  for (int k = 0; k < 4; ++k) {
    double v = 1;
    for (int m = 0; m < 4; ++m)
      if (m != k) v *= (t - (first + m)) / static_cast<double>(k - m);
    w[k] = v;
  }
}

FieldVector scaled(const FieldVector& v, double w) { return {v.x * w, v.y * w, v.z * w}; }

void addTo(FieldVector& a, const FieldVector& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
}

// The field along row `row` at the azimuth phiDeg, interpolated over four
// columns round the turn.
FieldVector alongRow(const FieldTable& t, int row, double phiDeg) {
  const int n = t.phiCount;
  double s = std::fmod((phiDeg - t.phiStartDeg) * n / 360.0, static_cast<double>(n));
  if (s < 0) s += n;
  const double j0 = std::floor(s);
  double w[4];
  lagrangeWeights(-1, s - j0, w);
  FieldVector out{};
  for (int k = 0; k < 4; ++k) {
    const int j = ((static_cast<int>(j0) - 1 + k) % n + n) % n;
    addTo(out, scaled(t.at(row, j), w[k]));
  }
  return out;
}

}  // namespace

bool FieldTable::reachesBackPole() const { return thetaCount > 1 && std::fabs(lastThetaDeg() - 180.0) < 1e-9; }

void sphericalBasis(double theta, double phi, Vec3d& thetaHat, Vec3d& phiHat) {
  const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  thetaHat = {ct * cp, ct * sp, -st};
  phiHat = {-sp, cp, 0};
}

FieldVector tableField(const FieldTable& t, const Vec3d& u) {
  const double dx = dot(t.axes[0], u), dy = dot(t.axes[1], u), dz = dot(t.axes[2], u);
  const double thetaDeg = std::atan2(std::hypot(dx, dy), dz) * 180 / PI;
  const double phiDeg = std::atan2(dy, dx) * 180 / PI;
  const int last = t.thetaCount - 1;
  const bool backPole = t.reachesBackPole();
  if (!backPole && thetaDeg > t.lastThetaDeg() + 1e-9) return {};
  const double r = thetaDeg / t.thetaStepDeg;
  // The four rows about r, shifted back when the grid stops short of the back
  // pole; rows before the first continue over the pole on phi + 180, and so do
  // rows past the back pole.
  int first = static_cast<int>(std::floor(r)) - 1;
  if (backPole) {
    if (first > last - 2) first = last - 2;
  } else if (first + 3 > last) {
    first = last - 3;
  }
  double w[4];
  lagrangeWeights(first, r, w);
  FieldVector out{};
  for (int k = 0; k < 4; ++k) {
    int row = first + k;
    double phi = phiDeg;
    if (row < 0) {
      row = -row;
      phi += 180;
    } else if (row > last) {
      row = 2 * last - row;
      phi += 180;
    }
    addTo(out, scaled(alongRow(t, row, phi), w[k]));
  }
  return out;
}

}  // namespace kaldo::pattern
