/*
 * Turns the text of command options into checked numbers, cuts, directions and thread counts, and
 * words some of these choices for the output. The parsing rests on number(), which numbers()
 * applies to each part of a comma list, so malformed values end in a UsageError that names the
 * option. cutOptions bounds what can be judged from the command line alone. checkCutSampling comes
 * later, once the array is prepared, because the sampling a cut needs also depends on the array.
 * tableAngles relies on the positive step and ordered range that cutOptions has checked.
 */
#include "view/options.hpp"

#include <cmath>
#include <limits>

#include "render/render.hpp"

namespace kaldo::view {

// stod stops at the first character it cannot use, so the count of used characters is compared
// with the length: "12abc" uses 2 of 5 and is refused. "inf" and "nan" do parse, and are turned
// away by the finite test.
double number(const std::string& text, const std::string& what) {
  std::size_t used = 0;
  double v = std::numeric_limits<double>::quiet_NaN();
  try {
    v = std::stod(text, &used);
  } catch (...) {
    // Text with no number in it and values out of range both end here, leaving v as NaN so that
    // the test below reports them.
    used = 0;
  }
  if (used != text.size() || text.empty() || !std::isfinite(v)) throw UsageError{what + ": '" + text + "' is not a number"};
  return v;
}

// "0,90" gives 0 and then 90. An empty part, as in "0," or an empty text, reaches number() and is
// refused, so the result has at least one value.
std::vector<double> numbers(const std::string& text, const std::string& what) {
  std::vector<double> v;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    v.push_back(number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), what));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return v;
}

namespace {

// Samples of a cut at the requested step: 0.001 degree at the finest.
constexpr double MAX_SAMPLES = 360000;
// Samples of a cut on the grid the array's size needs: an array 100000
// wavelengths across.
constexpr double MAX_ANALYSIS_SAMPLES = 5e6;
// Samples of all the cuts of a run together, worked and printed.
constexpr double MAX_RUN_SAMPLES = 2e7;
constexpr double MAX_PRINTED_SAMPLES = 4e6;

}  // namespace

// Cuts at constant phi come first and conical ones are added after them, so --conical alone still
// keeps the default cuts at 0 and 90 degrees.
CutOptions cutOptions(const Options& o) {
  CutOptions c;
  for (double phi : numbers(o.get("--phi", "0,90"), "--phi")) c.paths.push_back({false, phi});
  if (o.has("--conical"))
    for (double t : numbers(o.get("--conical", ""), "--conical")) {
      if (t < 0 || t > 180) throw UsageError{"--conical takes thetas from 0 to 180 degrees"};
      c.paths.push_back({true, t});
    }
  c.stepDeg = number(o.get("--step", "1"), "--step");
  const double step = c.stepDeg;
  if (!(step > 0 && step <= 90)) throw UsageError{"--step must be above 0 and at most 90 degrees"};
  // The table and the plot sample each cut at the step: a bounded number of samples.
  if (360.0 / step > MAX_SAMPLES)
    throw UsageError{"--step " + o.get("--step", "") + " asks for " + render::fmt("%.0f", 360.0 / step) +
                     " samples per cut; the finest step is " + render::num(360.0 / MAX_SAMPLES, 6) + " degree (" +
                     render::fmt("%.0f", MAX_SAMPLES) + " samples)"};
  if (o.has("--range")) {
    const auto r = numbers(o.get("--range", ""), "--range");
    // Equal ends are refused as well, so the range is never empty.
    if (r.size() != 2 || !(r[0] < r[1]) || r[0] < -180 || r[1] > 180)
      throw UsageError{"--range takes FROM,TO with -180 <= FROM < TO <= 180"};
    c.fromDeg = r[0];
    c.toDeg = r[1];
  }
  // NaN stands for no floor given. A given floor is finite and below zero, so the two cannot be
  // confused, but readers must test for NaN rather than compare.
  c.floorDb = std::numeric_limits<double>::quiet_NaN();
  if (o.has("--floor")) {
    c.floorDb = number(o.get("--floor", ""), "--floor");
    if (!(c.floorDb < 0)) throw UsageError{"--floor must be below 0 dB"};
  }
  return c;
}

std::vector<double> tableAngles(const CutOptions& c) {
  std::vector<double> angles;
  const long rows = std::lround((c.toDeg - c.fromDeg) / c.stepDeg);
  // Each angle is worked from the start rather than by adding steps, so rounding does not build
  // up. The row count is rounded, and min holds the last row to the range: -10 to 10 in steps of 3
  // gives 7 steps, ending at 10 instead of 11.
  for (long r = 0; r <= rows; ++r) angles.push_back(std::min(c.toDeg, c.fromDeg + static_cast<double>(r) * c.stepDeg));
  return angles;
}

// One cut needing too many samples is an InputError, as the array is too large; too many over the
// whole run is a UsageError, as other options would help.
void checkCutSampling(const pattern::PreparedArray& array, const CutOptions& cuts, const std::string& file) {
  // The count is checked before any sample is worked.
  double all = 0;
  for (const auto& c : cuts.paths) {
    const double samples = 360.0 / pattern::analysisStep(array, c, cuts.stepDeg);
    if (samples > MAX_ANALYSIS_SAMPLES)
      throw interchange::InputError{file + ": the array is too large for its cuts to be resolved: a cut would need " +
                                    render::fmt("%.0f", samples) + " samples, at most " +
                                    render::fmt("%.0f", MAX_ANALYSIS_SAMPLES) + " are worked"};
    all += samples;
  }
  // The whole run is bounded too: the cuts' samples together, and the samples
  // the table or JSON prints.
  const double printed = static_cast<double>(cuts.paths.size()) * (cuts.toDeg - cuts.fromDeg) / cuts.stepDeg;
  if (all > MAX_RUN_SAMPLES || printed > MAX_PRINTED_SAMPLES)
    throw UsageError{"the " + std::to_string(cuts.paths.size()) + " cuts would need " + render::fmt("%.0f", all) +
                     " samples and print " + render::fmt("%.0f", printed) + "; a run works at most " +
                     render::fmt("%.0f", MAX_RUN_SAMPLES) + " and prints at most " +
                     render::fmt("%.0f", MAX_PRINTED_SAMPLES) + ": fewer cuts, a coarser --step or a narrower --range"};
}

int threadsOption(const Options& o) {
  if (!o.has("--threads")) return pattern::defaultThreads();
  const double t = number(o.get("--threads", ""), "--threads");
  if (t < 1 || t > 1024 || t != std::floor(t)) throw UsageError{"--threads takes a whole number from 1 to 1024"};
  return static_cast<int>(t);
}

// Without the option the direction comes back with given unset, and callers must test that before
// using u.
SteerDirection directionOption(const Options& o, const std::string& name) {
  SteerDirection d;
  if (!o.has(name)) return d;
  const auto s = numbers(o.get(name, ""), name);
  if (s.size() != 2) throw UsageError{name + " takes THETA,PHI in degrees"};
  d.given = true;
  d.thetaDeg = s[0];
  d.phiDeg = s[1];
  d.u = pattern::cutDirection(s[0], s[1]);
  return d;
}

std::string elementText(const pattern::ElementPattern& elements) {
  return elements.isotropic ? "isotropic elements" : "cos^" + render::num(elements.q, 4) + " elements";
}

// The angles are shown as they were entered, not worked back from the unit vector.
std::string steerText(const SteerDirection& steer) {
  return steer.given ? "steered to theta " + render::num(steer.thetaDeg, 3) + ", phi " + render::num(steer.phiDeg, 3)
                     : std::string("not steered");
}

}  // namespace kaldo::view
