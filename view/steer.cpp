// The steer command: the phases that point the beam written into the file.
#include <cstring>
#include <ostream>
#include <string>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"
#include "render/render.hpp"
#include "store/record.hpp"
#include "view/commands.hpp"
#include "view/options.hpp"

namespace kaldo::view {

// Options and the output path are checked before the input is read. The excitations are then
// steered and stepped in memory, laid over a fresh copy of the file's bytes and written out, and
// the quantisation lobes are worked last.
int runSteer(const Options& o, std::ostream& out) {
  const std::string output = o.get("-o", "");
  if (output.empty()) throw UsageError{"steer needs -o OUT.kel"};
  const SteerDirection to = directionOption(o, "--to");
  if (!to.given) throw UsageError{"steer needs --to THETA,PHI, the direction of the beam in degrees"};
  // A negative sector means that none was asked for. Zero is a valid angle, so the later test is
  // for zero or above.
  double sector = -1;
  if (o.has("--sector")) {
    sector = number(o.get("--sector", ""), "--sector");
    if (!(sector >= 0 && sector <= 180)) throw UsageError{"--sector takes an angle from 0 to 180 degrees"};
  }
  const bool replace = o.has("--replace-phase");
  const pattern::HardwareSteps hardware = hardwareOption(o);
  // --force lifts only the refusal of an existing file, not the refusal to write over the input.
  interchange::refuseOutputOverInput(output, {o.file});
  interchange::refuseExistingOutput(output, o.has("--force"));
  interchange::ElementSet set = readInput(o);
  // The steering and the steps change set.elements in place, so the records as read are kept for
  // quantisationLobes.
  const std::vector<Record> designed = set.elements;
  // Steering comes before the steps: phases added after rounding would no longer be settings the
  // hardware has.
  const int off = pattern::steerExcitations(set.elements, to.u, replace, sector);
  // What the phase shifters and attenuators will set.
  const pattern::StepsApplied applied = pattern::applyHardwareSteps(set.elements, hardware);

  // The file as it was read, the records past the count included, with the new excitations.
  std::string bytes = interchange::readInputFile(o.file, static_cast<std::uintmax_t>(MAX_ELEMENTS + 1) * RECORD_BYTES,
                                                 "an element file");
  // Record i starts at (i + 1) * RECORD_BYTES; the first RECORD_BYTES bytes of the file are left
  // as read.
  for (std::size_t i = 0; i < set.elements.size(); ++i)
    std::memcpy(&bytes[(i + 1) * RECORD_BYTES], &set.elements[i], RECORD_BYTES);
  interchange::writeFileAtomically(output, bytes);
  out << "Wrote " << output << ": " << set.count << " elements, " << (replace ? "phases replaced" : "phases added")
      << " to steer the beam to theta " << render::num(to.thetaDeg, 4) << ", phi " << render::num(to.phiDeg, 4);
  if (sector >= 0)
    out << "; " << off << " element" << (off == 1 ? "" : "s") << " pointing more than " << render::num(sector, 4)
        << " degrees from the beam switched off";
  out << "\n";
  if (hardware.any()) {
    out << "Hardware: " << hardwareText(hardware, applied) << "\n";
    // Only rounded phases call for this report; with amplitude steps alone the line above is
    // enough.
    if (hardware.phaseBits) {
      const pattern::ElementPattern isotropic;
      // The records already hold the steering and the rounding, so no direction is passed here.
      const pattern::PreparedArray array = pattern::prepareArray(set.elements, isotropic, nullptr);
      const int threads = pattern::defaultThreads();
      const double main = pattern::mainBeamPower(array, {}, nullptr, &to.u, threads);
      printQuantisationLobes(out, pattern::quantisationLobes(designed, isotropic, array, to.u, hardware.phaseBits, main, threads),
                             hardware.phaseBits);
    }
  }
  return 0;
}

}  // namespace kaldo::view
