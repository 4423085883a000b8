// The steer command: the phases that point the beam written into the file.
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "store/record.hpp"
#include "view/array_sum.hpp"
#include "view/commands.hpp"
#include "view/elements.hpp"
#include "view/files.hpp"
#include "view/options.hpp"
#include "view/svg.hpp"

namespace kaldo::view {

int runSteer(const Options& o, std::ostream& out) {
  const std::string output = o.get("-o", "");
  if (output.empty()) throw UsageError{"steer needs -o OUT.kel"};
  const SteerDirection to = directionOption(o, "--to");
  if (!to.given) throw UsageError{"steer needs --to THETA,PHI, the direction of the beam in degrees"};
  double sector = -1;
  if (o.has("--sector")) {
    sector = number(o.get("--sector", ""), "--sector");
    if (!(sector >= 0 && sector <= 180)) throw UsageError{"--sector takes an angle from 0 to 180 degrees"};
  }
  const bool replace = o.has("--replace-phase");
  refuseOutputOverInput(output, {o.file});
  refuseExistingOutput(output, o.has("--force"));
  ElementSet set = readElementFile(o.file);

  const Vec3d& u = to.u;
  int off = 0;
  for (Record& r : set.elements) {
    // The positions are phase radians: the phase that points the beam at u is -(r . u).
    const double ph = -(static_cast<double>(r.X) * u.x + static_cast<double>(r.Y) * u.y + static_cast<double>(r.Z) * u.z);
    double re = r.Are, im = r.Aim;
    if (replace) {
      re = std::hypot(re, im);
      im = 0;
    }
    const double c = std::cos(ph), s = std::sin(ph);
    r.Are = static_cast<float>(re * c - im * s);
    r.Aim = static_cast<float>(re * s + im * c);
    if (sector >= 0) {
      const Direction p = pointingOf(r);
      const double cx = p.y * u.z - p.z * u.y, cy = p.z * u.x - p.x * u.z, cz = p.x * u.y - p.y * u.x;
      const double from = std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), p.x * u.x + p.y * u.y + p.z * u.z) * 180 /
                          3.141592653589793;
      // The words are single precision: an element right at the edge stays lit.
      if (from > sector + 1e-4) {
        if (r.Are != 0 || r.Aim != 0) ++off;
        r.Are = r.Aim = 0;
      }
    }
  }
  // The file as it was read, the records past the count included, with the new excitations.
  std::string bytes = readInputFile(o.file, static_cast<std::uintmax_t>(MAX_ELEMENTS + 1) * RECORD_BYTES, "an element file");
  for (std::size_t i = 0; i < set.elements.size(); ++i)
    std::memcpy(&bytes[(i + 1) * RECORD_BYTES], &set.elements[i], RECORD_BYTES);
  writeFileAtomically(output, bytes);
  out << "Wrote " << output << ": " << set.count << " elements, " << (replace ? "phases replaced" : "phases added")
      << " to steer the beam to theta " << num(to.thetaDeg, 4) << ", phi " << num(to.phiDeg, 4);
  if (sector >= 0)
    out << "; " << off << " element" << (off == 1 ? "" : "s") << " pointing more than " << num(sector, 4)
        << " degrees from the beam switched off";
  out << "\n";
  return 0;
}

}  // namespace kaldo::view
