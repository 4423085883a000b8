// The pattern summary of "pa": its questions, its figures from the pattern
// engine, and its lines on the console.
#include "main/pattern_summary.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "input/tokens.hpp"
#include "interchange/interchange.hpp"
#include "main/merge.hpp"
#include "render/render.hpp"
#include "session/context.hpp"
#include "store/element_file.hpp"

namespace kaldo {

namespace {

using pattern::CutFigures;
using pattern::CutPath;
using pattern::CutReport;

// The cuts are analysed at 1 degree at least, as kaldo-view's pattern does by
// default (finer where the array's size needs it).
constexpr double CUT_STEP_DEG = 1.0;
// The most samples a cut may need: an array 100000 wavelengths across.
constexpr double MAX_CUT_SAMPLES = 5e6;
// The front hemisphere is searched for grating lobes on a grid of this many
// pixels a side, as kaldo-view's map does by default.
constexpr int SKY_PIXELS = 256;
// A main beam within this many degrees of the Z axis is at broadside: the
// phi 0 and phi 90 cuts pass through it.
constexpr double BROADSIDE_DEG = 1.0;
// The largest exponent Q of a cos**Q element.
constexpr double MAX_Q = 1000;

// The field evaluations of the cuts and of the map of the hemisphere; more
// than the bound when a cut cannot be resolved at all.
double fixedWork(const pattern::PreparedArray& array, const std::vector<CutPath>& paths) {
  const double n = static_cast<double>(array.size());
  double work = n * SKY_PIXELS * SKY_PIXELS * 0.7854;  // the pixels inside the unit circle
  for (const CutPath& p : paths) {
    const double samples = 360.0 / pattern::analysisStep(array, p, CUT_STEP_DEG);
    if (samples > MAX_CUT_SAMPLES) return INFINITY;
    work += n * samples;
  }
  return work;
}

std::vector<CutFigures> analyse(const pattern::PreparedArray& array, const std::vector<CutPath>& paths, int threads) {
  std::vector<CutFigures> cuts;
  for (const CutPath& p : paths) cuts.push_back(pattern::analyseCut(array, p, CUT_STEP_DEG, threads));
  return cuts;
}

}  // namespace

PatternSummary summarisePattern(const std::vector<Record>& elements, const PatternRequest& request, int threads) {
  PatternSummary s;
  s.elements = static_cast<int>(elements.size());
  const pattern::Vec3d* steer = request.steered ? &request.steer : nullptr;
  const pattern::PreparedArray array = pattern::prepareArray(elements, request.element, steer);
  if (elements.empty() || !(array.sumPower > 0)) return s;
  s.taperEfficiency = array.sumAbs * array.sumAbs / (static_cast<double>(elements.size()) * array.sumPower);
  // The phi 0 and phi 90 cuts first: their peaks, and the steering direction,
  // are where the main beam is looked for over the sphere.
  std::vector<CutPath> paths = {{false, 0.0}, {false, 90.0}};
  // The cuts, the map and the cuts through an off-broadside beam come first;
  // the directivity has what is left, up to its own budget (past it, it
  // samples the sphere more coarsely and says so).
  const double fixed = 2 * fixedWork(array, paths);
  if (!(fixed < request.work)) {
    s.tooLarge = true;
    return s;
  }
  s.cuts = analyse(array, paths, threads);
  s.directivity = pattern::directivity(array, pattern::cutPeakDirections(s.cuts, steer), threads,
                                       std::min(pattern::DIRECTIVITY_BUDGET, request.work - fixed));
  if (!s.directivity.radiates) return s;
  s.radiates = true;
  // Off broadside, the principal cuts are those through the main beam: the
  // phi cut at its azimuth and the conical cut at its polar angle.
  pattern::Angles beam = pattern::anglesOf(s.directivity.peak);
  if (std::fabs(beam.phi) < 1e-9) beam.phi = 0;  // no cut at phi -0
  if (beam.theta > BROADSIDE_DEG && beam.theta < 180 - BROADSIDE_DEG) {
    paths = {{false, beam.phi}, {true, beam.theta}};
    if (!(fixedWork(array, paths) < request.work)) {
      s.tooLarge = true;
      s.radiates = false;
      return s;
    }
    s.cuts = analyse(array, paths, threads);
  }
  s.mainBeamPower = pattern::mainBeamPower(array, s.cuts, &s.directivity, steer, threads);
  s.sky = pattern::computeSkyMap(array, SKY_PIXELS, steer, threads);
  return s;
}

std::vector<CutReport> cutReports(const PatternSummary& s) {
  std::vector<CutReport> reports;
  for (const CutFigures& f : s.cuts) reports.push_back(pattern::reportOf(f, s.mainBeamPower > 0 ? s.mainBeamPower : 1.0));
  return reports;
}

namespace {

// An angle as the summary shows it with two decimals: one that rounds to 0 is
// shown as 0.00, never -0.00.
double shownAngle(double deg) { return std::fabs(deg) < 0.005 ? 0.0 : deg; }

std::string elementText(const pattern::ElementPattern& e) {
  return e.isotropic ? "isotropic elements" : "cos**" + freeFormatValue(static_cast<float>(e.q)) + " elements";
}

// Asks what the summary is for: the element model, a steering direction and
// a picture of the cuts.  False when the answers leave no summary to give (a
// replay has then read them all).
bool askPattern(Ctx& c, PatternRequest& r) {
  if (c.run.patternWork > 0) r.work = c.run.patternWork;
  c.io.prompt(" Element pattern: 1 isotropic, 2 cos**Q ");
  int model = 1;
  c.io.readChecked(oneOf(model, {1, 2}, " The element pattern must be 1 (isotropic) or 2 (cos**Q)"), model);
  bool usable = true;
  if (model == 2) {
    float q = 1;
    c.io.prompt(" Enter exponent Q of cos**Q (0 to 1000) ");
    auto qOk = [&] { return q >= 0 && q <= MAX_Q; };
    c.io.readChecked([&] { return qOk() ? std::string() : std::string(" The exponent Q must be 0 to 1000"); }, q);
    r.element.isotropic = false;
    r.element.q = q;
    usable = qOk();
  }
  c.io.prompt(" Steer the beam? ");
  int answer = 0;
  r.steered = readYesNo(c.io, answer) == 1;
  if (r.steered) {
    float theta = 0, phi = 0;
    c.io.prompt(" Enter steering direction: Theta, Phi ");
    c.io.read(theta, phi);
    r.steerThetaDeg = theta;
    r.steerPhiDeg = phi;
    r.steer = pattern::cutDirection(theta, phi);
  }
  c.io.prompt(" Write the cuts to an SVG file? ");
  if (readYesNo(c.io, answer) == 1) {
    while (true) {
      c.io.prompt(" Enter SVG file name ");
      r.svgFile = trimRight(c.io.readFileName(40));
      if (!usedByKaldo(c, r.svgFile)) break;
      c.io.line(" That file is one kaldo is using: no picture is written");
      if (!c.io.personAnswers()) {
        r.svgFile.clear();
        break;
      }
      c.io.forgetLastAnswer();
    }
  }
  if (!usable) c.io.line(" The exponent Q must be 0 to 1000: no pattern");
  return usable;
}

// One principal cut's line: its 3 dB width and highest sidelobe.
void showCut(Ctx& c, const CutReport& rep) {
  const CutFigures& f = *rep.f;
  const std::string label = render::cutLabel(f.path);
  if (!f.radiates) {
    c.io.put("(3X,A14,'no radiation in this cut')", {label});
  } else if (f.flat) {
    c.io.put("(3X,A14,'the same level all round')", {label});
  } else if (!rep.throughBeam) {
    c.io.put("(3X,A14,'does not pass through the main beam: its peak is',F8.2,' dB')", {label, rep.peakDb});
  } else if (!std::isfinite(rep.sidelobeDb)) {
    c.io.put("(3X,A14,F10.3,' deg',4X,'no sidelobe')", {label, f.beamwidth3dbDeg});
  } else {
    c.io.put("(3X,A14,F10.3,' deg',F9.2,' dB at ',A,F9.3)",
             {label, f.beamwidth3dbDeg, rep.sidelobeDb, rep.along(), f.sidelobeAngleDeg});
  }
}

// Writes the picture of the cuts; a failure is told and changes nothing else.
void writeCutPicture(Ctx& c, const PatternSummary& s, const PatternRequest& r, const std::string& title,
                     const std::vector<CutReport>& reports) {
  std::string sub = std::to_string(s.elements) + " elements, " + elementText(r.element);
  sub += r.steered ? ", steered to theta " + freeFormatValue(static_cast<float>(r.steerThetaDeg)) + ", phi " +
                         freeFormatValue(static_cast<float>(r.steerPhiDeg))
                   : std::string(", not steered");
  sub += "; directivity " + render::fmt("%.2f", s.directivity.dbi) + " dBi";
  try {
    interchange::writeFileAtomically(c.files.resolve(r.svgFile).string(),
                                     render::plotCuts(title, sub, reports, s.mainBeamPower, -180, 180,
                                                      render::cutPlotFloor(reports)));
    c.io.line(" The cuts are drawn in " + r.svgFile);
  } catch (const interchange::InputError& e) {
    c.io.line(" No picture written: " + e.message);
  }
}

// The summary on the console, and the picture when one was asked for.
void showPattern(Ctx& c, const std::vector<Record>& elements, const PatternRequest& r, const std::string& what,
                 const std::string& title) {
  const PatternSummary s = summarisePattern(elements, r, pattern::defaultThreads());
  c.io.put("(/,' Pattern of ',A,':',I6,' elements, ',A)", {what, s.elements, elementText(r.element)});
  if (r.steered) c.io.put("(' Steered to theta',F8.2,', phi',F8.2)", {r.steerThetaDeg, r.steerPhiDeg});
  if (s.elements == 0) {
    c.io.line(" There are no elements: there is no pattern");
    return;
  }
  if (s.tooLarge) {
    c.io.line(" The array is too large, or too many wavelengths across, for its pattern to be worked: no pattern");
    return;
  }
  if (!s.radiates) {
    c.io.line(" Every excitation is zero: the array radiates nothing");
    return;
  }
  const pattern::Angles beam = pattern::anglesOf(s.directivity.peak);
  c.io.put("(' Main beam at theta',F8.2,', phi',F8.2)", {shownAngle(beam.theta), shownAngle(beam.phi)});
  c.io.put("(' Directivity',F9.2,' dBi',A)",
           {s.directivity.dbi, s.directivity.approximate ? " (the sphere sampled coarsely: approximate)" : ""});
  c.io.put("(' Taper efficiency',F8.4,' (',F6.2,' dB)')",
           {s.taperEfficiency, 10 * std::log10(s.taperEfficiency)});
  c.io.put("(' Principal cut',4X,'3 dB width   Peak sidelobe')");
  const std::vector<CutReport> reports = cutReports(s);
  for (const CutReport& rep : reports) showCut(c, rep);
  // On a planar lattice every grating lobe in view; on none, the other beams
  // near the main beam's level.
  const std::string within = " within " + freeFormatValue(static_cast<float>(s.sky.otherBeamsDb)) +
                             " dB of the main beam (the array is on no lattice)";
  if (s.sky.grating.empty()) {
    c.io.line(s.sky.lattice ? " No grating lobe in the visible region" : " No other beam" + within);
  } else {
    c.io.line(s.sky.lattice ? " Grating lobes in the visible region:" : " Other beams" + within + ":");
    for (const pattern::Beam& b : s.sky.grating)
      c.io.put("(3X,'theta',F8.2,', phi',F8.2,',',F7.2,' dB')",
               {b.thetaDeg(), b.phiDeg(), 10 * std::log10(b.power / s.sky.main.power)});
  }
  if (!r.svgFile.empty()) writeCutPicture(c, s, r, title, reports);
}

}  // namespace

void patternOfFile(Ctx& c) {
  PatternRequest r;
  if (!askPattern(c, r)) return;
  std::vector<Record> elements(static_cast<size_t>(c.run.elementCount));
  for (int n = 1; n <= c.run.elementCount; ++n) c.files.read(ELEMENT_FILE, n + 1, elements[static_cast<size_t>(n - 1)]);
  const std::string name = trimRight(c.run.fileName);
  showPattern(c, elements, r, name, "Pattern of " + name);
}

void patternOfBatch(Ctx& c, int base, int count, int unit) {
  PatternRequest r;
  if (!askPattern(c, r)) return;
  // Each element as the merge would store it with a final rotation of 0.
  const Mat3 rz = finalRotation(0.0f);
  std::vector<Record> elements(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    Record& e = elements[static_cast<size_t>(i - 1)];
    c.files.read(unit, base + i + 1, e);
    toMergedElement(e, rz, c.run.k);
  }
  showPattern(c, elements, r, "the batch, merged with a final rotation of 0", "Pattern of the batch");
  if (unit == KALDOT && count > 0)
    c.io.line(" (a batch of sub-arrays: the pattern of its own elements, without the sub-array)");
}

}  // namespace kaldo
