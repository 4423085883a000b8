// The pattern command: cuts, their figures, the directivity, a table, a plot.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"
#include "render/render.hpp"
#include "view/commands.hpp"
#include "view/options.hpp"

namespace kaldo::view {

using interchange::InputError;
using pattern::CutFigures;
using pattern::CutPath;
using pattern::CutReport;
using render::fmt;
using render::num;
using render::paddedNumber;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Samples of a cut at the requested step: 0.001 degree at the finest.
constexpr double MAX_SAMPLES = 360000;
// Samples of a cut on the grid the array's size needs: an array 100000
// wavelengths across.
constexpr double MAX_ANALYSIS_SAMPLES = 5e6;
// Samples of all the cuts of a run together, worked and printed.
constexpr double MAX_RUN_SAMPLES = 2e7;
constexpr double MAX_PRINTED_SAMPLES = 4e6;

std::string jnum(double v) {
  if (!std::isfinite(v)) return "null";
  std::string s = fmt("%.6f", v);
  if (s == "-0.000000") s = "0.000000";
  return s;
}

}  // namespace

int runPattern(const Options& o, std::ostream& out) {
  std::vector<double> phis = numbers(o.get("--phi", "0,90"), "--phi");
  std::vector<double> conical;
  if (o.has("--conical")) {
    conical = numbers(o.get("--conical", ""), "--conical");
    for (double t : conical)
      if (t < 0 || t > 180) throw UsageError{"--conical takes thetas from 0 to 180 degrees"};
  }
  const pattern::ElementPattern elementModel = elementOption(o);
  const double step = number(o.get("--step", "1"), "--step");
  if (!(step > 0 && step <= 90)) throw UsageError{"--step must be above 0 and at most 90 degrees"};
  // The table and the plot sample each cut at the step: a bounded number of samples.
  if (360.0 / step > MAX_SAMPLES)
    throw UsageError{"--step " + o.get("--step", "") + " asks for " + fmt("%.0f", 360.0 / step) +
                     " samples per cut; the finest step is " + num(360.0 / MAX_SAMPLES, 6) + " degree (" +
                     fmt("%.0f", MAX_SAMPLES) + " samples)"};
  double from = -180, to = 180;
  if (o.has("--range")) {
    const auto r = numbers(o.get("--range", ""), "--range");
    if (r.size() != 2 || !(r[0] < r[1]) || r[0] < -180 || r[1] > 180)
      throw UsageError{"--range takes FROM,TO with -180 <= FROM < TO <= 180"};
    from = r[0];
    to = r[1];
  }
  double floorDb = NaN;
  if (o.has("--floor")) {
    floorDb = number(o.get("--floor", ""), "--floor");
    if (!(floorDb < 0)) throw UsageError{"--floor must be below 0 dB"};
  }
  const int threads = threadsOption(o);
  const SteerDirection steering = directionOption(o, "--steer");
  const bool steered = steering.given;
  const double steerT = steering.thetaDeg, steerP = steering.phiDeg;
  const bool json = o.has("--json");
  const std::string plot = o.get("-o", "");
  const pattern::HardwareSteps hardware = hardwareOption(o);

  if (!plot.empty()) interchange::refuseOutputOverInput(plot, {o.file});
  const interchange::ElementSet set = readInput(o);
  const pattern::Vec3d* steer = steered ? &steering.u : nullptr;
  // With the hardware's steps the steering is in the stepped excitations.
  pattern::StepsApplied applied;
  const std::vector<Record> stepped =
      hardware.any() ? hardwareExcitations(set.elements, steering, hardware, applied) : std::vector<Record>{};
  const std::vector<Record>& excitations = hardware.any() ? stepped : set.elements;
  const pattern::PreparedArray array = pattern::prepareArray(excitations, elementModel, hardware.any() ? nullptr : steer);
  const pattern::TaperFigures taper = pattern::taperOf(excitations);

  std::vector<CutPath> paths;
  for (double phi : phis) paths.push_back({false, phi});
  for (double theta : conical) paths.push_back({true, theta});
  // An array very many wavelengths across would need more samples than can be
  // worked: the count is checked before any is.
  double allSamples = 0;
  for (const auto& c : paths) {
    const double samples = 360.0 / pattern::analysisStep(array, c, step);
    if (samples > MAX_ANALYSIS_SAMPLES)
      throw InputError{set.name + ": the array is too large for its cuts to be resolved: a cut would need " +
                       fmt("%.0f", samples) + " samples, at most " + fmt("%.0f", MAX_ANALYSIS_SAMPLES) + " are worked"};
    allSamples += samples;
  }
  // The whole run is bounded too: the cuts' samples together, and the samples
  // the table or JSON prints.
  const double printed = static_cast<double>(paths.size()) * (to - from) / step;
  if (allSamples > MAX_RUN_SAMPLES || printed > MAX_PRINTED_SAMPLES)
    throw UsageError{"the " + std::to_string(paths.size()) + " cuts would need " + fmt("%.0f", allSamples) +
                     " samples and print " + fmt("%.0f", printed) + "; a run works at most " +
                     fmt("%.0f", MAX_RUN_SAMPLES) + " and prints at most " + fmt("%.0f", MAX_PRINTED_SAMPLES) +
                     ": fewer cuts, a coarser --step or a narrower --range"};
  std::vector<CutFigures> cuts;
  for (const auto& c : paths) cuts.push_back(pattern::analyseCut(array, c, step, threads));
  pattern::DirectivityResult dir;
  const bool wantDirectivity = !o.has("--no-directivity");
  if (wantDirectivity)
    dir = pattern::directivity(array, pattern::cutPeakDirections(cuts, steer), threads, pattern::DIRECTIVITY_BUDGET);
  // The main beam: the peak over the sphere, or without it the highest peak
  // found on the sphere from the cuts' peaks and the steering direction.
  const double ref = pattern::mainBeamPower(array, cuts, wantDirectivity ? &dir : nullptr, steer, threads);
  const bool radiates = ref > 0;
  std::vector<CutReport> reports;
  for (const auto& c : cuts) reports.push_back(pattern::reportOf(c, radiates ? ref : 1.0));
  // The quantisation lobes of the phase ramp: the steering direction's, or,
  // when the file holds the ramp itself, the main beam's (the peak on the
  // sphere, else the highest cut's peak).
  std::vector<pattern::QuantisationLobe> lobes;
  if (hardware.phaseBits && radiates) {
    pattern::Vec3d beam = steered ? steering.u : pattern::Vec3d{0, 0, 1};
    if (!steered && dir.radiates) beam = dir.peak;
    else if (!steered) {
      double best = -1;
      for (const auto& c : cuts)
        if (c.radiates && c.peakPower > best) {
          best = c.peakPower;
          beam = c.path.direction(c.peakAngleDeg);
        }
    }
    lobes = pattern::quantisationLobes(set.elements, elementModel, array, beam, hardware.phaseBits, ref, threads);
  }

  // The plot is written first, so that it is there even when the printed
  // table is cut short.
  if (!plot.empty()) {
    const double fl = std::isfinite(floorDb) ? floorDb : render::cutPlotFloor(reports);
    std::string sub = std::to_string(set.count) + " elements, " + elementText(elementModel) + ", " + steerText(steering);
    if (dir.radiates) sub += "; directivity " + fmt("%.2f", dir.dbi) + " dBi";
    const std::string svg = render::plotCuts("Pattern of " + set.name, sub, reports, radiates ? ref : 1.0, from, to, fl);
    interchange::writeOutputFile(plot, svg, "plot");
  }
  // The table's angles.
  std::vector<double> angles;
  {
    const long rows = std::lround((to - from) / step);
    for (long r = 0; r <= rows; ++r) angles.push_back(std::min(to, from + static_cast<double>(r) * step));
  }
  if (json) {
    out << "{\"file\": \"" << render::xmlEscape(set.name) << "\", \"elements\": " << set.count << ", \"element_pattern\": ";
    out << (elementModel.isotropic ? std::string("\"isotropic\"") : "\"cos^" + num(elementModel.q, 6) + "\"");
    if (steered) out << ", \"steer\": {\"theta_deg\": " << jnum(steerT) << ", \"phi_deg\": " << jnum(steerP) << "}";
    else out << ", \"steer\": null";
    if (dir.radiates) {
      const pattern::Angles a = pattern::anglesOf(dir.peak);
      out << ", \"directivity_dbi\": " << jnum(dir.dbi) << ", \"directivity_peak\": {\"theta_deg\": " << jnum(a.theta)
          << ", \"phi_deg\": " << jnum(a.phi) << "}, \"directivity_directions\": " << dir.directions
          << ", \"directivity_method\": \"" << (dir.pairs ? "pairs" : "sphere") << "\", \"directivity_approximate\": "
          << (dir.approximate ? "true" : "false");
    } else {
      out << ", \"directivity_dbi\": null";
    }
    out << ", \"taper_efficiency\": " << jnum(taper.radiating ? taper.efficiency : NaN)
        << ", \"taper_loss_db\": " << jnum(taper.radiating ? taper.lossDb : NaN)
        << ", \"hardware\": " << hardwareJson(hardware, applied, lobes);
    out << ", \"cuts\": [";
    for (std::size_t c = 0; c < cuts.size(); ++c) {
      const auto& f = cuts[c];
      const CutReport& rep = reports[c];
      const std::string a = rep.along();
      const bool figures = rep.lobed && rep.throughBeam;
      out << (c ? ",\n  " : "\n  ") << "{\"cut\": \"" << (f.path.conical ? "conical" : "phi") << "\", \""
          << (f.path.conical ? "theta_deg" : "phi_deg") << "\": " << jnum(f.path.fixedDeg)
          << ", \"peak_" << a << "_deg\": " << (f.radiates ? jnum(f.peakAngleDeg) : "null")
          << ", \"peak_db\": " << (f.radiates ? jnum(rep.peakDb) : "null")
          << ", \"through_main_beam\": " << (rep.throughBeam ? "true" : "false")
          << ", \"peak_sidelobe_db\": " << jnum(rep.sidelobeDb)
          << ", \"sidelobe_" << a << "_deg\": " << jnum(std::isfinite(rep.sidelobeDb) ? f.sidelobeAngleDeg : NaN)
          << ", \"beamwidth_3db_deg\": " << jnum(figures ? f.beamwidth3dbDeg : NaN)
          << ", \"half_power_" << a << "_deg\": [" << jnum(figures ? f.halfPowerLeftDeg : NaN) << ", "
          << jnum(figures ? f.halfPowerRightDeg : NaN) << "]"
          << ", \"beamwidth_10db_deg\": " << jnum(figures ? f.beamwidth10dbDeg : NaN)
          << ", \"ten_db_" << a << "_deg\": [" << jnum(figures ? f.tenDbLeftDeg : NaN) << ", "
          << jnum(figures ? f.tenDbRightDeg : NaN) << "]"
          << ", \"beamwidth_null_deg\": " << jnum(figures ? f.beamwidthNullDeg : NaN)
          << ", \"null_" << a << "_deg\": [" << jnum(figures ? f.nullLeftDeg : NaN) << ", "
          << jnum(figures ? f.nullRightDeg : NaN) << "]"
          << ", \"equal_beams_" << a << "_deg\": [";
      for (std::size_t i = 0; i < f.equalBeamsDeg.size(); ++i) out << (i ? ", " : "") << jnum(f.equalBeamsDeg[i]);
      out << "], \"sidelobes\": [";
      if (rep.lobed)
        for (std::size_t i = 0; i < f.sidelobes.size(); ++i)
          out << (i ? ", " : "") << "{\"" << a << "_deg\": " << jnum(f.sidelobes[i].angleDeg)
              << ", \"db\": " << jnum(f.sidelobes[i].db + rep.peakDb) << "}";
      out << "], \"samples\": {\"" << a << "_deg\": [";
      for (std::size_t i = 0; i < angles.size(); ++i) out << (i ? ", " : "") << num(angles[i], 6);
      out << "], \"db\": [";
      for (std::size_t i = 0; i < angles.size(); ++i) {
        const double db = radiates ? pattern::levelAt(array, f, angles[i], ref) : -INFINITY;
        out << (i ? ", " : "") << (db < -300 ? std::string("null") : fmt("%.4f", db));
      }
      out << "]}}";
    }
    out << "\n]}\n";
  } else {
    out << "Pattern of " << set.name << ": " << set.count << " elements, " << elementText(elementModel) << ", " << steerText(steering) << "\n";
    if (!radiates) {
      out << (set.count == 0 ? "The file holds no elements: there is no pattern.\n"
                             : "Every excitation is zero: the array radiates nothing.\n");
    } else {
      if (dir.radiates) {
        const pattern::Angles a = pattern::anglesOf(dir.peak);
        out << "Directivity " << fmt("%.2f", dir.dbi) << " dBi, peak at theta " << fmt("%.2f", a.theta) << ", phi "
            << fmt("%.2f", a.phi) << " (" << (dir.pairs ? "mean from the pair sum, " : "") << dir.directions
            << " directions on the sphere" << (dir.approximate ? ", sampled coarsely: approximate" : "") << ")\n";
      }
      out << "Taper efficiency " << fmt("%.4f", taper.efficiency) << ", loss " << fmt("%.2f", taper.lossDb) << " dB, over the "
          << taper.radiating << " element" << (taper.radiating == 1 ? "" : "s") << " that radiate\n";
      if (hardware.any()) out << "Hardware: " << hardwareText(hardware, applied) << "\n";
      printQuantisationLobes(out, lobes, hardware.phaseBits);
      out << "\n  cut            peak at    peak   sidelobe   sidelobe at   3 dB width  10 dB width   null width\n";
      out << "                     deg      dB         dB           deg          deg          deg          deg\n";
      for (const auto& rep : reports) {
        const CutFigures& f = *rep.f;
        std::string label = "  " + render::cutLabel(f.path);
        label += std::string(label.size() < 15 ? 15 - label.size() : 1, ' ');
        out << label;
        if (!f.radiates) out << "no radiation in this cut\n";
        else if (f.flat) out << paddedNumber(f.peakAngleDeg, "%.3f", 9) << paddedNumber(rep.peakDb, "%.2f", 8) << "   the same level all round\n";
        else if (!rep.throughBeam)
          out << paddedNumber(f.peakAngleDeg, "%.3f", 9) << paddedNumber(rep.peakDb, "%.2f", 8)
              << "   does not pass through the main beam\n";
        else
          out << paddedNumber(f.peakAngleDeg, "%.3f", 9) << paddedNumber(rep.peakDb, "%.2f", 8) << paddedNumber(rep.sidelobeDb, "%.2f", 11)
              << paddedNumber(std::isfinite(rep.sidelobeDb) ? f.sidelobeAngleDeg : NaN, "%.3f", 14)
              << paddedNumber(f.beamwidth3dbDeg, "%.3f", 13) << paddedNumber(f.beamwidth10dbDeg, "%.3f", 13)
              << paddedNumber(f.beamwidthNullDeg, "%.3f", 13) << "\n";
        if (!f.equalBeamsDeg.empty()) {
          out << "                 other beams at the peak level at " << rep.along();
          for (double t : f.equalBeamsDeg) out << " " << fmt("%.3f", t);
          out << "\n";
        }
      }
      out << "  (peak at: theta in a phi cut, phi in a conical cut; dB relative to the main beam)\n";
      // The samples: phi cuts against theta, conical cuts against phi.
      for (const bool con : {false, true}) {
        std::vector<const CutFigures*> these;
        for (const auto& f : cuts)
          if (f.path.conical == con) these.push_back(&f);
        if (these.empty()) continue;
        out << "\n" << (con ? "    phi" : "  theta");
        for (const auto* f : these) out << paddedNumber(f->path.fixedDeg, con ? "theta=%.1f" : "phi=%.1f", 11);
        out << "\n";
        for (double t : angles) {
          out << paddedNumber(t, "%.2f", 7);
          for (const auto* f : these) {
            const double db = pattern::levelAt(array, *f, t, ref);
            out << (db < -300 ? std::string(11 - 4, ' ') + "-inf" : paddedNumber(db, "%.2f", 11));
          }
          out << "\n";
        }
      }
    }
  }

  if (!plot.empty() && !json) out << "\nWrote " << plot << "\n";
  return 0;
}

}  // namespace kaldo::view
