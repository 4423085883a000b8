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

int runMap(const Options& o, std::ostream& out) {
  const std::string file = o.get("-o", "");
  if (file.empty()) throw UsageError{"map needs -o MAP.svg"};
  const pattern::ElementPattern elementModel = elementOption(o);
  const SteerDirection steer = directionOption(o, "--steer");
  const int threads = threadsOption(o);
  const double rangeDb = number(o.get("--range-db", "40"), "--range-db");
  if (!(rangeDb >= 1 && rangeDb <= 300)) throw UsageError{"--range-db takes a span from 1 to 300 dB"};
  const double size = number(o.get("--size", "256"), "--size");
  if (!(size >= 16 && size <= 2048) || size != std::floor(size))
    throw UsageError{"--size takes a whole number of pixels from 16 to 2048"};
  const pattern::HardwareSteps hardware = hardwareOption(o);
  interchange::refuseOutputOverInput(file, {o.file});
  const interchange::ElementSet set = readInput(o);
  pattern::StepsApplied applied;
  const pattern::PreparedArray array =
      hardware.any() ? pattern::prepareArray(hardwareExcitations(set.elements, steer, hardware, applied), elementModel, nullptr)
                     : pattern::prepareArray(set.elements, elementModel, steer.given ? &steer.u : nullptr);
  const pattern::SkyMap m = pattern::computeSkyMap(array, static_cast<int>(size), steer.given ? &steer.u : nullptr, threads);

  const std::string sub = std::to_string(set.count) + " elements, " + elementText(elementModel) + ", " +
                          steerText(steer) + "; dB relative to the main beam";
  interchange::writeOutputFile(file, render::mapSvg("Map of " + set.name + ", front hemisphere", sub, m, rangeDb), "map");
  out << "Wrote " << file << ": " << m.grid.n << " x " << m.grid.n << " map of the front hemisphere";
  if (!(m.main.power > 0)) {
    out << "; the array radiates nothing there\n";
    return 0;
  }
  out << ", main beam at theta " << fmt("%.2f", m.main.thetaDeg()) << ", phi " << fmt("%.2f", m.main.phiDeg()) << "\n";
  if (m.grating.empty()) {
    out << (m.lattice ? "No grating lobes inside the visible region.\n"
                      : "No other beam within " + num(m.otherBeamsDb, 3) + " dB of the main beam.\n");
  } else {
    if (m.lattice) out << "Grating lobes inside the visible region:\n";
    else out << "Other beams within " << num(m.otherBeamsDb, 3) << " dB of the main beam (the array is on no lattice):\n";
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
    printQuantisationLobes(
        out, pattern::quantisationLobes(set.elements, elementModel, array, m.main.u, hardware.phaseBits, m.main.power, threads),
        hardware.phaseBits);
  }
  return 0;
}

}  // namespace kaldo::view
