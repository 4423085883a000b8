// The map command: |F|^2 in dB over the u-v plane of the front hemisphere.
#include <cmath>
#include <ostream>
#include <string>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"
#include "render/render.hpp"
#include "view/commands.hpp"
#include "view/options.hpp"

namespace kaldo::view {

using pattern::Beam;
using render::fmt;
using render::num;
using render::paddedNumber;

// Options are checked first, then the elements are prepared, the map computed, the picture written
// and the beams listed. The text after the picture takes its levels relative to m.main.power, also
// when the cross-polar part is drawn.
int runMap(const Options& o, std::ostream& out) {
  const std::string file = o.get("-o", "");
  if (file.empty()) throw UsageError{"map needs -o MAP.svg"};
  const ElementChoice elements = elementChoice(o);
  const pattern::ElementPattern elementModel = elements.scalar;
  // The part of a vector field the map shows.
  const std::string part = o.get("--part", elements.polarisationGiven ? "co" : "total");
  if (part != "co" && part != "cross" && part != "total") throw UsageError{"--part takes co, cross or total, not '" + part + "'"};
  if (part != "total" && !elements.polarisationGiven) throw UsageError{"--part " + part + " needs --pol, the reference polarisation"};
  const SteerDirection steer = directionOption(o, "--steer");
  const int threads = threadsOption(o);
  const double rangeDb = number(o.get("--range-db", "40"), "--range-db");
  if (!(rangeDb >= 1 && rangeDb <= 300)) throw UsageError{"--range-db takes a span from 1 to 300 dB"};
  const double beamsDb = number(o.get("--beams-db", "6"), "--beams-db");
  if (!(beamsDb >= 0 && beamsDb <= 300)) throw UsageError{"--beams-db takes a level from 0 to 300 dB"};
  const double size = number(o.get("--size", "256"), "--size");
  // The comparison with floor refuses 256.5 and the like, so the later casts to int lose nothing.
  if (!(size >= 16 && size <= 2048) || size != std::floor(size))
    throw UsageError{"--size takes a whole number of pixels from 16 to 2048"};
  const pattern::HardwareSteps hardware = hardwareOption(o);
  interchange::refuseOutputOverInput(file, {o.file});
  const interchange::ElementSet set = readInput(o);
  // Filled by hardwareExcitations and read by hardwareText at the end; both happen only when
  // hardware.any() holds.
  pattern::StepsApplied applied;
  std::vector<std::string> notes;
  // With hardware steps the steering goes into hardwareExcitations, so prepareElements gets a null
  // direction; passing it there as well would steer the array twice. Without them prepareElements
  // does the steering.
  const pattern::PreparedArray array =
      hardware.any() ? prepareElements(elements, set, hardwareExcitations(set.elements, steer, hardware, applied), nullptr, notes)
                     : prepareElements(elements, set, set.elements, steer.given ? &steer.u : nullptr, notes);
  // Computed whichever part is shown, because its main beam is the reference level and its beam
  // list is the one printed.
  pattern::SkyMap m =
      pattern::computeSkyMap(array, static_cast<int>(size), steer.given ? &steer.u : nullptr, threads, beamsDb);
  // The cross-polar map is shown against the co-polar peak: its main beam and
  // level are those of the co-polar map.
  pattern::SkyMap cross;
  if (part == "cross") {
    // The main beam found by this call is replaced and its lobes are dropped. Otherwise the
    // picture would be scaled to the cross-polar part's own peak instead of the co-polar one.
    cross = pattern::computeSkyMap(pattern::withPart(array, pattern::FieldPart::Cross), static_cast<int>(size), nullptr, threads);
    cross.main = m.main;
    cross.grating.clear();
  }
  const pattern::SkyMap& shown = part == "cross" ? cross : m;

  const std::string sub = std::to_string(set.count) + " elements, " + elements.text + ", " + steerText(steer) +
                          (part == "cross" ? "; cross-polar part, dB relative to the co-polar peak"
                                           : "; dB relative to the main beam");
  for (const auto& n : notes) out << n << "\n";
  interchange::writeOutputFile(file, render::mapSvg("Map of " + set.name + ", front hemisphere", sub, shown, rangeDb), "map");
  out << "Wrote " << file << ": " << m.grid.n << " x " << m.grid.n << " map of the front hemisphere";
  // The picture is already written at this point. Returning here keeps the decibel figures below
  // from dividing by a zero main beam power.
  if (!(m.main.power > 0)) {
    out << "; the array radiates nothing there\n";
    return 0;
  }
  out << ", main beam at theta " << fmt("%.2f", m.main.thetaDeg()) << ", phi " << fmt("%.2f", m.main.phiDeg()) << "\n";
  if (part == "cross") {
    // The highest cross-polar pixel.
    std::size_t best = 0;
    // The strict comparison keeps the first pixel when several share the highest power.
    for (std::size_t k = 1; k < cross.power.size(); ++k)
      if (cross.power[k] > cross.power[best]) best = k;
    // Pixels are stored row by row, with i along u and j along v. On a grid of 256, index 1000 is
    // i = 232 in row j = 3, since 3 x 256 + 232 = 1000.
    const int i = static_cast<int>(best % static_cast<std::size_t>(cross.grid.n)), j = static_cast<int>(best / static_cast<std::size_t>(cross.grid.n));
    const double u = cross.grid.u(i), v = cross.grid.v(j);
    // The third component follows from unit length, with the positive root for the front
    // hemisphere: u = 0.6 and v = 0 give 0.8. The clamp to zero keeps the root real if u and v lie
    // on or just past the unit circle.
    const pattern::Angles a = pattern::anglesOf({u, v, std::sqrt(std::max(0.0, 1 - u * u - v * v))});
    out << "Cross-polar part: highest " << paddedNumber(10 * std::log10(cross.power[best] / m.main.power), "%.2f", 0)
        << " dB relative to the co-polar peak, at theta " << fmt("%.2f", a.theta) << ", phi " << fmt("%.2f", a.phi)
        << " (u " << fmt("%.4f", u) << ", v " << fmt("%.4f", v) << ")\n";
  }
  // The lattice flag decides what the list means: grating lobes for a lattice, otherwise other
  // beams within otherBeamsDb of the main one. An empty list is reported in the same terms.
  if (m.grating.empty()) {
    out << (m.lattice ? "No grating lobes inside the visible region.\n"
                      : "No other beam within " + num(m.otherBeamsDb, 3) + " dB of the main beam.\n");
  } else {
    if (m.lattice) out << "Grating lobes inside the visible region:\n";
    else out << "Other beams within " << num(m.otherBeamsDb, 3) << " dB of the main beam (the array is on no lattice):\n";
    // Labels count from 1, so the first entry is G1. Levels are ratios of power, hence 10 log10: a
    // thousandth of the main beam's power shows as -30.00 dB.
    for (std::size_t k = 0; k < m.grating.size(); ++k) {
      const Beam& b = m.grating[k];
      out << "  G" << (k + 1) << "  theta " << paddedNumber(b.thetaDeg(), "%.2f", 7) << "  phi "
          << paddedNumber(b.phiDeg(), "%.2f", 7) << "  u " << paddedNumber(b.u.x, "%.4f", 7) << "  v "
          << paddedNumber(b.u.y, "%.4f", 7) << "  " << paddedNumber(10 * std::log10(b.power / m.main.power), "%.2f", 6)
          << " dB\n";
    }
  }
  if (hardware.any()) {
    out << "Hardware: " << hardwareText(hardware, applied) << "\n";
    // The lobes are worked from the file's own excitations together with the prepared array, and
    // measured against the main beam of the map above.
    printQuantisationLobes(
        out, pattern::quantisationLobes(set.elements, elementModel, array, m.main.u, hardware.phaseBits, m.main.power, threads),
        hardware.phaseBits);
  }
  return 0;
}

}  // namespace kaldo::view
