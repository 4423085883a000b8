#include "pattern/steering.hpp"

#include <cmath>

#include "pattern/array_summary.hpp"

namespace kaldo::pattern {

int steerExcitations(std::vector<Record>& elements, const Vec3d& u, bool replacePhase, double sectorDeg) {
  int off = 0;
  for (Record& r : elements) {
    // The positions are phase radians: the phase that points the beam at u is -(r . u).
    const double ph = -(static_cast<double>(r.X) * u.x + static_cast<double>(r.Y) * u.y + static_cast<double>(r.Z) * u.z);
    double re = r.Are, im = r.Aim;
    if (replacePhase) {
      re = std::hypot(re, im);
      im = 0;
    }
    const double c = std::cos(ph), s = std::sin(ph);
    r.Are = static_cast<float>(re * c - im * s);
    r.Aim = static_cast<float>(re * s + im * c);
    if (sectorDeg >= 0) {
      const Vec3d p = pointingOf(r);
      const double cx = p.y * u.z - p.z * u.y, cy = p.z * u.x - p.x * u.z, cz = p.x * u.y - p.y * u.x;
      const double from = std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), p.x * u.x + p.y * u.y + p.z * u.z) * 180 / PI;
      // The words are single precision: an element right at the edge stays lit.
      if (from > sectorDeg + 1e-4) {
        if (r.Are != 0 || r.Aim != 0) ++off;
        r.Are = r.Aim = 0;
      }
    }
  }
  return off;
}

}  // namespace kaldo::pattern
