// The scan command: the array steered to each direction in turn, with its
// directivity, scan loss, beamwidths, peak sidelobe and grating lobes.
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"
#include "render/render.hpp"
#include "view/commands.hpp"
#include "view/options.hpp"

namespace kaldo::view {

using render::fmt;
using render::num;
using render::paddedNumber;

namespace {

// This bounds both the angles of one FROM:TO:STEP range and the number of theta and phi pairs. The
// range is tested before its angles are stored, so a tiny step cannot fill memory.
constexpr std::size_t kMaxScanPoints = 2000;

// JSON has no NaN or infinity, so a value that is not finite is written as null. runScan passes
// NAN on purpose for figures that do not apply.
std::string jsonNumber(double v) { return std::isfinite(v) ? fmt("%.6f", v) : std::string("null"); }

}  // namespace

// A colon anywhere in the text makes it a range, otherwise it is read as a list. The default
// 0:60:5 gives the 13 angles 0, 5, ... 60. Both forms pass the same check from 0 to 90 at the end.
std::vector<double> scanThetas(const Options& o, const std::string& name) {
  const std::string text = o.get(name, "0:60:5");
  std::vector<double> t;
  if (text.find(':') != std::string::npos) {
    std::vector<double> r;
    std::size_t start = 0;
    while (true) {
      const std::size_t colon = text.find(':', start);
      // The last piece has no colon after it and takes the rest of the text: 0:60:5 is cut at
      // positions 1 and 4 into 0, 60 and 5.
      r.push_back(number(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start), name));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    // Written as a negation, the step test also refuses NaN. FROM equal to TO is accepted and
    // gives one angle.
    if (r.size() != 3 || !(r[2] > 0) || r[1] < r[0]) throw UsageError{name + " takes FROM:TO:STEP with FROM <= TO and STEP above 0"};
    // The 1e-9 keeps TO when the division lands just under a whole number: 0:0.3:0.1 gives
    // 2.9999999999999996, which would floor to 2 and lose 0.3, but now gives 3 and a count of 4. A
    // step that does not fit stops short of TO: 0:60:7 ends at 56.
    const double count = std::floor((r[1] - r[0]) / r[2] + 1e-9) + 1;
    // The count is compared while still a double, because a huge one would not fit the cast to
    // long below.
    if (count > static_cast<double>(kMaxScanPoints)) throw UsageError{name + " asks for more than " + std::to_string(kMaxScanPoints) + " scan angles"};
    // Each angle is worked from FROM and not from the angle before, so rounding errors do not
    // build up along the range.
    for (long k = 0; k < static_cast<long>(count); ++k) t.push_back(r[0] + static_cast<double>(k) * r[2]);
  } else {
    t = numbers(text, name);
  }
  // The negated test refuses NaN as well as angles outside the range, which plain comparisons with
  // the two bounds would let through.
  for (double v : t)
    if (!(v >= 0 && v <= 90)) throw UsageError{name + " takes scan angles from 0 to 90 degrees"};
  return t;
}

// The scan works each theta with each phi, so the product is what costs. The defaults give 13 x 2
// = 26 directions; 50 x 40 = 2000 is still accepted.
void checkScanDirections(const std::vector<double>& thetas, const std::vector<double>& phis) {
  if (thetas.size() * phis.size() > kMaxScanPoints)
    throw UsageError{"more than " + std::to_string(kMaxScanPoints) + " scan directions: fewer thetas or phis"};
}

// The element patterns are loaded once here, and the returned function prepares the array for one
// direction per call. It holds its own copies of the choice, records and steps, so it does not
// depend on the arguments staying alive. The notes are filled before it is returned, not by its
// calls.
std::function<pattern::PreparedArray(const pattern::Vec3d&)> scanPreparer(const ElementChoice& elements,
                                                                          const interchange::ElementSet& set,
                                                                          const pattern::HardwareSteps& hardware,
                                                                          std::vector<std::string>& notes) {
  // std::function copies what it holds, so the loaded patterns sit behind a shared pointer and
  // copies of the function share them.
  auto loaded = std::make_shared<const LoadedElements>(loadElements(elements, set, notes));
  // Each call starts again from the records as read, so one direction's steering does not carry
  // into the next.
  return [elements, loaded, records = set.elements, hardware](const pattern::Vec3d& u) {
    // Without steps prepareLoaded is given the direction itself. With steps the direction goes
    // into the excitations first, where it is rounded, and prepareLoaded gets null so that it is
    // not applied a second time.
    if (!hardware.any()) return prepareLoaded(elements, *loaded, records, &u);
    SteerDirection s;
    s.given = true;
    s.u = u;
    // hardwareExcitations reports what it did here; the report is dropped, as it would differ from
    // one direction to the next.
    pattern::StepsApplied applied;
    return prepareLoaded(elements, *loaded, hardwareExcitations(records, s, hardware, applied), nullptr);
  };
}

// Options are parsed and checked before the element file is read, so a usage error costs no work.
// scanPreparer then supplies the array for each direction, scanArray works the figures, and that
// one result feeds the plot first and then either the JSON or the text.
int runScan(const Options& o, std::ostream& out) {
  const std::vector<double> thetas = scanThetas(o, "--theta");
  const std::vector<double> phis = numbers(o.get("--phi", "0,90"), "--phi");
  checkScanDirections(thetas, phis);
  const double step = number(o.get("--step", "0.5"), "--step");
  if (!(step >= 0.001 && step <= 10)) throw UsageError{"--step takes 0.001 to 10 degrees"};
  const ElementChoice elements = elementChoice(o);
  const pattern::HardwareSteps hardware = hardwareOption(o);
  const int threads = threadsOption(o);
  const bool json = o.has("--json");
  const std::string plot = o.get("-o", "");
  // Checked before the input is read or any work is done, so that a plot path naming the element
  // file cannot end in its being overwritten.
  if (!plot.empty()) interchange::refuseOutputOverInput(plot, {o.file});
  const interchange::ElementSet set = readInput(o);
  if (set.count == 0) throw interchange::InputError{set.name + ": the file holds no elements: there is nothing to scan"};

  // The array steered to u, as the hardware sets it when it has steps.
  std::vector<std::string> notes;
  const auto prepare = scanPreparer(elements, set, hardware, notes);
  const pattern::ElementPattern isotropic;
  // This array has isotropic elements and no steering. It serves the sampling check and the scan
  // as the plain geometry beside the steered arrays.
  const pattern::PreparedArray lattice = pattern::prepareArray(set.elements, isotropic, nullptr);
  {
    // The cuts of the most oblique scan are bounded before any is worked.
    CutOptions c;
    c.stepDeg = step;
    // False asks for a cut at fixed phi and not a conical one, so there is one cut for each scan
    // plane.
    for (double phi : phis) c.paths.push_back({false, phi});
    checkCutSampling(lattice, c, set.name);
  }
  const pattern::ScanResult r = pattern::scanArray(prepare, lattice, thetas, phis, step, threads);
  // The taper is taken from the records as read, so the hardware steps are not in these figures.
  const pattern::TaperFigures taper = pattern::taperOf(set.elements);
  const std::string lossOf = elements.polarisationGiven ? "co-polar directivity" : "directivity";

  if (!plot.empty()) {
    // The order of the panels is fixed: loss, beamwidth, sidelobe. The ranges and the series below
    // rely on these indices.
    std::vector<render::PlotPanel> panels(3);
    panels[0].yLabel = "scan loss, dB";
    panels[1].yLabel = "3 dB beamwidth, deg";
    panels[2].yLabel = "peak sidelobe, dB";
    // These starting values keep the axes open when no point has a finite figure: loss 0 to 1,
    // width 0 to 2, sidelobe -10 to 0. Points that are not finite are passed over, as one infinity
    // would ruin a scale.
    double lossMax = 1, widthMax = 1, sideMin = -10;
    for (const auto& p : r.points) {
      if (std::isfinite(p.scanLossDb)) lossMax = std::max(lossMax, p.scanLossDb);
      if (std::isfinite(p.beamwidthDeg)) widthMax = std::max(widthMax, p.beamwidthDeg);
      if (std::isfinite(p.peakSidelobeDb)) sideMin = std::min(sideMin, p.peakSidelobeDb);
    }
    const double from = thetas.empty() ? 0 : *std::min_element(thetas.begin(), thetas.end());
    // The axis is at least one degree wide, so a scan of the single theta 30 is drawn from 30 to
    // 31 and not on an axis of no width.
    const double to = thetas.empty() ? 90 : std::max(from + 1, *std::max_element(thetas.begin(), thetas.end()));
    panels[0].yFrom = 0;
    panels[0].yTo = std::ceil(lossMax);
    panels[1].yFrom = 0;
    // A tenth is added above the widest beam before rounding up: 12 degrees gives 13.2 and an axis
    // to 14.
    panels[1].yTo = std::ceil(widthMax * 1.1);
    // Rounded down to a multiple of 5: -23.4 gives -4.68, then -5, then -25.
    panels[2].yFrom = std::floor(sideMin / 5) * 5;
    panels[2].yTo = 0;
    for (auto& p : panels) {
      p.xFrom = from;
      p.xTo = to;
    }
    for (std::size_t k = 0; k < phis.size(); ++k) {
      const std::string phiText = "phi " + num(phis[k], 3);
      // The three curves share the phi text and the index k. Width and side are copied before the
      // label grows, so the grating lobe note appears in the loss panel alone.
      render::PlotSeries loss{phiText, {}, {}, "", 1.6, k, true}, width = loss, side = loss;
      if (std::isfinite(r.onsetDeg[k])) loss.label += ", grating lobe from theta " + num(r.onsetDeg[k], 2);
      for (const auto& p : r.points) {
        // The comparison is exact, so it relies on the points carrying the phi values of the list
        // unchanged.
        if (p.phiDeg != phis[k]) continue;
        for (auto* s : {&loss, &width, &side}) s->x.push_back(p.thetaDeg);
        loss.y.push_back(p.scanLossDb);
        width.y.push_back(p.beamwidthDeg);
        side.y.push_back(p.peakSidelobeDb);
      }
      panels[0].series.push_back(loss);
      panels[1].series.push_back(width);
      panels[2].series.push_back(side);
    }
    const std::string sub = std::to_string(set.count) + " elements, " + elements.text + "; broadside " + lossOf + " " +
                            fmt("%.2f", r.broadside.coPolarDirectivityDbi) + " dBi";
    interchange::writeOutputFile(plot, render::plotPanels("Scan of " + set.name, sub, "scan angle theta (deg)", panels), "plot");
  }

  if (json) {
    out << "{\"file\": \"" << render::xmlEscape(set.name) << "\", \"elements\": " << set.count << ", \"element_pattern\": \""
        << render::xmlEscape(elements.text) << "\", \"taper_efficiency\": " << jsonNumber(taper.radiating ? taper.efficiency : NAN)
        << ", \"taper_loss_db\": " << jsonNumber(taper.radiating ? taper.lossDb : NAN)
        << ", \"broadside_directivity_dbi\": " << jsonNumber(r.broadside.radiates ? r.broadside.directivityDbi : NAN)
        << ", \"broadside_co_polar_directivity_dbi\": "
        << jsonNumber(r.broadside.radiates && elements.polarisationGiven ? r.broadside.coPolarDirectivityDbi : NAN)
        << ", \"lattice\": " << (r.lattice ? "true" : "false") << ", \"grating_onset\": [";
    // The onsets run parallel to phis, one for each plane, with null where no lobe enters.
    for (std::size_t k = 0; k < phis.size(); ++k)
      out << (k ? ", " : "") << "{\"phi_deg\": " << jsonNumber(phis[k]) << ", \"theta_deg\": " << jsonNumber(r.onsetDeg[k]) << "}";
    out << "], \"points\": [";
    for (std::size_t i = 0; i < r.points.size(); ++i) {
      const auto& p = r.points[i];
      // The peak found can lie off the steered direction, so both are written. For a point that
      // radiates nothing the peak has no meaning and its angles become null.
      const pattern::Angles a = pattern::anglesOf(p.peak);
      out << (i ? ",\n  " : "\n  ") << "{\"theta_deg\": " << jsonNumber(p.thetaDeg) << ", \"phi_deg\": " << jsonNumber(p.phiDeg)
          << ", \"directivity_dbi\": " << jsonNumber(p.radiates ? p.directivityDbi : NAN)
          << ", \"co_polar_directivity_dbi\": " << jsonNumber(p.radiates && elements.polarisationGiven ? p.coPolarDirectivityDbi : NAN)
          << ", \"scan_loss_db\": " << jsonNumber(p.scanLossDb) << ", \"peak\": {\"theta_deg\": " << jsonNumber(p.radiates ? a.theta : NAN)
          << ", \"phi_deg\": " << jsonNumber(p.radiates ? a.phi : NAN) << "}, \"beamwidth_3db_deg\": " << jsonNumber(p.beamwidthDeg)
          << ", \"beamwidth_across_deg\": " << jsonNumber(p.beamwidthAcrossDeg) << ", \"peak_sidelobe_db\": "
          << jsonNumber(p.peakSidelobeDb) << ", \"grating_lobe\": " << (p.gratingLobe ? "true" : "false") << "}";
    }
    out << "\n]}\n";
    return 0;
  }
  out << "Scan of " << set.name << ": " << set.count << " elements, " << elements.text << "\n";
  // The notes from loading the elements go to the text report only; the JSON route has already
  // returned.
  for (const auto& n : notes) out << n << "\n";
  if (hardware.any()) out << "Hardware: phases and amplitudes set by the steps at every scan angle\n";
  out << "Taper efficiency " << fmt("%.4f", taper.efficiency) << ", loss " << fmt("%.2f", taper.lossDb) << " dB, over the "
      << taper.radiating << " element" << (taper.radiating == 1 ? "" : "s") << " that radiate\n";
  // With no broadside level there is nothing to refer the scan to, so the report ends here, still
  // with exit status 0.
  if (!r.broadside.radiates) {
    out << "The array radiates nothing.\n";
    return 0;
  }
  out << "Broadside " << lossOf << " " << fmt("%.2f", r.broadside.coPolarDirectivityDbi) << " dBi\n";
  for (std::size_t k = 0; k < phis.size(); ++k) {
    out << "Grating lobes in the plane phi " << num(phis[k], 3) << ": ";
    // The lattice is tested first, because without one a missing onset does not mean that no lobe
    // enters.
    if (!r.lattice) out << "the elements are on no planar lattice: see map\n";
    else if (std::isfinite(r.onsetDeg[k])) out << "the first enters at theta " << fmt("%.2f", r.onsetDeg[k]) << "\n";
    else out << "none enters up to theta 90\n";
  }
  out << "\n  theta     phi  directivity  scan loss     peak at theta, phi   3 dB width   across   sidelobe  grating\n";
  out << "    deg     deg          dBi         dB            deg                 deg      deg         dB    lobe\n";
  for (const auto& p : r.points) {
    out << paddedNumber(p.thetaDeg, "%.2f", 7) << paddedNumber(p.phiDeg, "%.2f", 8);
    // One direction can radiate nothing though broadside does; its row keeps the angles and leaves
    // out the figures.
    if (!p.radiates) {
      out << "   radiates nothing\n";
      continue;
    }
    // A phi within 0.005 of -180 would print as -180.00, so it is shown as 180, the same
    // direction: -179.997 prints as 180.00.
    const pattern::Angles a = pattern::anglesOf(p.peak);
    out << paddedNumber(elements.polarisationGiven ? p.coPolarDirectivityDbi : p.directivityDbi, "%.2f", 13)
        << paddedNumber(p.scanLossDb, "%.2f", 11) << paddedNumber(a.theta, "%.2f", 12) << ","
        << paddedNumber(a.phi < -180 + 5e-3 ? 180 : a.phi, "%.2f", 8) << paddedNumber(p.beamwidthDeg, "%.3f", 13)
        << paddedNumber(p.beamwidthAcrossDeg, "%.3f", 9) << paddedNumber(p.peakSidelobeDb, "%.2f", 11)
        << (p.gratingLobe ? "     yes" : "      no") << "\n";
  }
  if (!plot.empty()) out << "\nWrote " << plot << "\n";
  return 0;
}

}  // namespace kaldo::view
