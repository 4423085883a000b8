// The options of the phase shifters and attenuators, and how their steps and
// quantisation lobes are printed.
#include <cmath>
#include <ostream>
#include <string>

#include "render/render.hpp"
#include "view/options.hpp"

namespace kaldo::view {

using render::fmt;
using render::num;
using render::paddedNumber;

namespace {

// The range test is written as a negation so that NaN, which fails both comparisons, is refused
// too. 6 passes, while 6.5 and 0 do not.
int bitsOption(const Options& o, const std::string& name) {
  const double b = number(o.get(name, ""), name);
  if (!(b >= 1 && b <= 16) || b != std::floor(b)) throw UsageError{name + " takes a whole number of bits from 1 to 16"};
  return static_cast<int>(b);
}

// JSON has no NaN or infinity, so these become null.
std::string jsonNumber(double v) { return std::isfinite(v) ? fmt("%.6f", v) : std::string("null"); }

}  // namespace

// A bit count of 0 stands for hardware that is not in use, which is why bitsOption starts at 1.
// The step of the attenuator is read only together with its bits.
pattern::HardwareSteps hardwareOption(const Options& o) {
  pattern::HardwareSteps h;
  if (o.has("--phase-bits")) h.phaseBits = bitsOption(o, "--phase-bits");
  h.dither = o.has("--dither");
  if (h.dither && !h.phaseBits) throw UsageError{"--dither needs --phase-bits"};
  // Read with or without --dither, so a malformed --seed is refused in either case.
  h.seed = seedOption(o);
  if (o.has("--atten-bits") != o.has("--atten-lsb")) throw UsageError{"--atten-bits and --atten-lsb go together"};
  if (o.has("--atten-bits")) {
    h.attenBits = bitsOption(o, "--atten-bits");
    h.attenLsbDb = number(o.get("--atten-lsb", ""), "--atten-lsb");
    if (!(h.attenLsbDb > 0 && h.attenLsbDb <= 60)) throw UsageError{"--atten-lsb takes a step above 0 and at most 60 dB"};
  }
  return h;
}

// Digits are gathered by hand in 64-bit integers, as a double would lose the low digits of seeds
// above 2^53. Signs, spaces and decimal points are refused.
std::uint64_t seedOption(const Options& o) {
  if (!o.has("--seed")) return 1;
  const std::string s = o.get("--seed", "");
  std::uint64_t v = 0;
  for (char c : s) {
    // The limit is tested before the multiplication, so that v * 10 + 9 cannot wrap round.
    if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) throw UsageError{"--seed takes a whole number from 0 to 2^64 - 1, not '" + s + "'"};
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // An empty value runs no turn of the loop and would otherwise pass as seed 0.
  if (s.empty()) throw UsageError{"--seed takes a whole number"};
  return v;
}

// Steering comes before stepping, because the phase shifter sets the sum of an element's own phase
// and the steering phase. Stepping first would leave unrounded phases in the result. The work is
// done on a copy, so elements keeps its exact values.
std::vector<Record> hardwareExcitations(const std::vector<Record>& elements, const SteerDirection& steer,
                                        const pattern::HardwareSteps& steps, pattern::StepsApplied& applied) {
  std::vector<Record> set = elements;
  if (steer.given) pattern::steerExcitations(set, steer.u, false, -1);
  applied = pattern::applyHardwareSteps(set, steps);
  return set;
}

std::string hardwareText(const pattern::HardwareSteps& h, const pattern::StepsApplied& a) {
  std::string s;
  if (h.phaseBits) {
    // ldexp(1, B) is 2^B, so 3 bits give steps of 45 deg and 5 bits give 11.25 deg.
    s += "phases in " + std::to_string(h.phaseBits) + "-bit steps of " + num(360.0 / std::ldexp(1.0, h.phaseBits), 4) +
         " deg";
    if (h.dither) s += ", dithered (seed " + std::to_string(h.seed) + ")";
    s += ", rms error " + fmt("%.2f", a.rmsPhaseErrorDeg) + " deg";
  }
  if (h.attenBits) {
    // The semicolon appears only when a phase part stands before it. With neither kind of hardware
    // in use the whole text is empty.
    s += std::string(s.empty() ? "" : "; ") + "amplitudes in " + std::to_string(h.attenBits) + "-bit steps of " +
         num(h.attenLsbDb, 4) + " dB, rms error " + fmt("%.3f", a.rmsAmplitudeErrorDb) + " dB";
    if (a.elementsAtFullAttenuation)
      s += ", " + std::to_string(a.elementsAtFullAttenuation) + " element" + (a.elementsAtFullAttenuation == 1 ? "" : "s") +
           " below the range set to the last step";
  }
  return s;
}

// The factor 1 + m 2^B gives, for 2 bits, 5 u0 at m = 1 and -3 u0 at m = -1. The column widths 4,
// 14, 11, 9 and 9 match the heading, so a change to one needs the other.
void printQuantisationLobes(std::ostream& out, const std::vector<pattern::QuantisationLobe>& lobes, int bits) {
  if (lobes.empty()) return;
  out << "Quantisation lobes of the " << bits << "-bit phase steps (beams of (1 + m 2^" << bits
      << ") u0, u0 the direction of the phase ramp):\n";
  out << "   m   expected dB   level dB    theta      phi\n";
  for (const auto& l : lobes) {
    out << paddedNumber(l.order, "%.0f", 4) << paddedNumber(l.expectedDb, "%.2f", 14);
    // Such a lobe still shows its expected level, but has no measured level or angles to print.
    if (!l.inView) {
      out << "   not in the visible region\n";
      continue;
    }
    const pattern::Angles a = pattern::anglesOf(l.direction);
    // Within rounding of the negative x axis the azimuth is 180, never -180.
    const double phi = a.phi < -180 + 5e-3 ? 180 : a.phi;
    out << paddedNumber(l.levelDb, "%.2f", 11) << paddedNumber(a.theta, "%.2f", 9) << paddedNumber(phi, "%.2f", 9) << "\n";
  }
}

// Gives the word null when no hardware is in use, so the caller can place the result as a value in
// either case. Otherwise the fields of both devices are written, even if only one is in use.
std::string hardwareJson(const pattern::HardwareSteps& h, const pattern::StepsApplied& a,
                         const std::vector<pattern::QuantisationLobe>& lobes) {
  if (!h.any()) return "null";
  std::string s = "{\"phase_bits\": " + std::to_string(h.phaseBits) + ", \"dither\": " + (h.dither ? "true" : "false") +
                  ", \"seed\": " + std::to_string(h.seed) + ", \"atten_bits\": " + std::to_string(h.attenBits) +
                  ", \"atten_lsb_db\": " + jsonNumber(h.attenLsbDb) + ", \"rms_phase_error_deg\": " +
                  jsonNumber(a.rmsPhaseErrorDeg) + ", \"rms_amplitude_error_db\": " + jsonNumber(a.rmsAmplitudeErrorDb) +
                  ", \"elements_at_full_attenuation\": " + std::to_string(a.elementsAtFullAttenuation) +
                  ", \"quantisation_lobes\": [";
  for (std::size_t i = 0; i < lobes.size(); ++i) {
    const auto& l = lobes[i];
    const pattern::Angles g = pattern::anglesOf(l.direction);
    // A lobe out of view passes NAN to jsonNumber, which gives null for its level and angles while
    // the keys stay. The azimuth is turned as in the printed table: -179.997 becomes 180, and
    // -179.99 is left alone.
    s += std::string(i ? ", " : "") + "{\"m\": " + std::to_string(l.order) + ", \"expected_db\": " + jsonNumber(l.expectedDb) +
         ", \"in_view\": " + (l.inView ? "true" : "false") + ", \"level_db\": " +
         jsonNumber(l.inView ? l.levelDb : NAN) + ", \"theta_deg\": " + jsonNumber(l.inView ? g.theta : NAN) +
         ", \"phi_deg\": " + jsonNumber(l.inView ? (g.phi < -180 + 5e-3 ? 180 : g.phi) : NAN) + "}";
  }
  return s + "]}";
}

}  // namespace kaldo::view
