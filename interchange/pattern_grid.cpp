/*
 * Turns a list of far-field samples, given at spherical angles, into a regular table of complex
 * Cartesian vectors over theta and phi. Each sample is first folded into one range of angles and
 * made a vector; the steps of the grid are then inferred from the folded angles, theta before phi
 * because the phi step leaves out samples at the poles. After that the samples fill the nodes,
 * repeated ones are compared, and an empty node is refused. The filled table is last turned into
 * the element frame and given the phase of the origin. Bad input ends in an InputError, with the
 * line where one sample is at fault.
 */
#include "interchange/pattern_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "interchange/files.hpp"

namespace kaldo::interchange {

using pattern::Complex;
using pattern::FieldTable;
using pattern::FieldVector;
using pattern::Vec3d;

namespace {

// Samples of one node may differ by this fraction of the largest field: more
// than the digits of a text file lose, far less than a sign or a swapped part.
constexpr double kAgreement = 1e-2;
// An angle is on the grid when it lies within this fraction of a step of a
// node: a step such as 1/3 degree printed to three decimals stays on it.
constexpr double kOnTheGrid = 0.01;

// A line of 0 or less leaves the line out of the message, for faults of the whole set rather than
// of one sample.
[[noreturn]] void fault(const std::string& file, long line, const std::string& why) {
  throw InputError{file + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + why};
}

// Rounding residue below 5e-10 prints as 0, so a message doesn't show -0 or 1e-17.
std::string degrees(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", std::fabs(v) < 5e-10 ? 0.0 : v);
  return b;
}

// The grid step of a set of angles: the median gap between the distinct values
// (so that one value off the grid is named, rather than making the step tiny).
double medianGap(std::vector<double> values, double span, bool roundTheTurn) {
  // Sorting lets one pass drop repeats: a value counts as new when it exceeds the last one kept by
  // more than tiny, 1.8e-5 degrees for a span of 180.
  std::sort(values.begin(), values.end());
  const double tiny = span * 1e-7;
  std::vector<double> distinct;
  for (double v : values)
    if (distinct.empty() || v - distinct.back() > tiny) distinct.push_back(v);
  std::vector<double> gaps;
  for (std::size_t i = 1; i < distinct.size(); ++i) gaps.push_back(distinct[i] - distinct[i - 1]);
  // The gap across 360 closes the circle: 0, 90, 180, 270 give three gaps of 90 and a fourth from
  // 270 to 360.
  if (roundTheTurn && distinct.size() > 1) gaps.push_back(distinct.front() + 360 - distinct.back());
  // One distinct value has no gap; the 0 returned tells the caller that there is no step.
  if (gaps.empty()) return 0;
  // With an even number of gaps this takes the upper of the middle two: 0, 10, 20, 30, 31 have
  // gaps 10, 10, 10, 1, and the result is 10.
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
  return gaps[gaps.size() / 2];
}

// Theta-hat and phi-hat turn with phi even at a pole, so components from different phi can't be
// compared directly; Cartesian vectors can.
FieldVector cartesian(double thetaDeg, double phiDeg, Complex eTheta, Complex ePhi) {
  Vec3d th, ph;
  pattern::sphericalBasis(thetaDeg * pattern::PI / 180, phiDeg * pattern::PI / 180, th, ph);
  return {eTheta * th.x + ePhi * ph.x, eTheta * th.y + ePhi * ph.y, eTheta * th.z + ePhi * ph.z};
}

// The difference is taken on complex parts, so two fields of equal size but different phase are
// apart too.
double distance(const FieldVector& a, const FieldVector& b) {
  return std::sqrt(std::norm(a.x - b.x) + std::norm(a.y - b.y) + std::norm(a.z - b.z));
}

double magnitude(const FieldVector& a) { return std::sqrt(std::norm(a.x) + std::norm(a.y) + std::norm(a.z)); }

}  // namespace

FieldTable buildFieldTable(const std::vector<PatternSample>& samples, const std::string& file, const PatternFrame& frame) {
  if (samples.empty()) fault(file, 0, "the file holds no samples of the field");
  // Folded samples: theta in 0..180, phi in 0..360, the field as a vector.
  struct Folded {
    double theta, phi;
    FieldVector v;
    long line;
  };
  std::vector<Folded> folded;
  folded.reserve(samples.size());
  double peak = 0;
  for (const auto& s : samples) {
    // The negated test also refuses NaN, which fails both comparisons.
    if (!(s.thetaDeg >= -180 && s.thetaDeg <= 180))
      fault(file, s.line, "theta " + degrees(s.thetaDeg) + " is outside -180 .. 180 degrees");
    if (!(std::fabs(s.phiDeg) <= 720)) fault(file, s.line, "phi " + degrees(s.phiDeg) + " is outside -720 .. 720 degrees");
    double theta = s.thetaDeg, phi = s.phiDeg;
    Complex et = s.eTheta, ep = s.ePhi;
    // (-t, p) is the direction (t, p + 180), where theta-hat and phi-hat both point the other way.
    if (theta < 0) {
      theta = -theta;
      phi += 180;
      et = -et;
      ep = -ep;
    }
    // Brings phi into one turn: 370 becomes 10, and -10 becomes 350.
    phi = std::fmod(phi, 360.0);
    if (phi < 0) phi += 360;
    const FieldVector v = cartesian(theta, phi, et, ep);
    // The largest field sets the scale for the agreement tests below, so noise in a deep null
    // isn't held to its own tiny size.
    peak = std::max(peak, magnitude(v));
    folded.push_back({theta, phi, v, s.line});
  }
  if (!(peak > 0)) fault(file, 0, "the field is zero in every direction");

  // The rows of theta.
  std::vector<double> thetas;
  for (const auto& f : folded) thetas.push_back(f.theta);
  const double thetaLast = *std::max_element(thetas.begin(), thetas.end());
  if (thetaLast == 0) fault(file, 0, "every sample lies at theta 0: the pattern needs rows down from the pole");
  const double gap = medianGap(thetas, 180, false);
  const long steps = std::max(1L, std::lround(thetaLast / gap));
  // Dividing the last theta by a whole number of steps puts the last row exactly on the grid: 180
  // with a gap of 10 gives 18 steps and 19 rows.
  const double thetaStep = thetaLast / static_cast<double>(steps);
  const double thetaFirst = *std::min_element(thetas.begin(), thetas.end());
  if (thetaFirst > thetaStep * 0.1) {
    for (const auto& f : folded)
      if (f.theta == thetaFirst)
        fault(file, f.line, "the samples start at theta " + degrees(thetaFirst) +
                                ": the grid must start at the pole, theta 0 (or run from -180)");
  }
  const int rows = static_cast<int>(steps) + 1;
  if (rows < 3) fault(file, 0, "the grid has " + std::to_string(rows) + " rows of theta: at least 3 are needed");
  // A grid may stop short of 180, at 90 say; its last row is then an ordinary ring with its own
  // value in each column.
  const bool backPole = std::fabs(thetaLast - 180) < thetaStep * 0.1;
  auto rowOf = [&](const Folded& f) {
    const double k = f.theta / thetaStep;
    const long r = std::lround(k);
    if (std::fabs(k - static_cast<double>(r)) > kOnTheGrid)
      fault(file, f.line, "theta " + degrees(f.theta) + " is not on the grid of " + degrees(thetaStep) + "-degree steps");
    return static_cast<int>(r);
  };
  auto isPole = [&](int row) { return row == 0 || (backPole && row == rows - 1); };

  // The columns of phi, from the samples off the poles.
  std::vector<double> phis;
  // Phi at a pole doesn't name a direction, so a lone pole sample with an arbitrary phi must not
  // disturb the column step. This pass also refuses any theta off the grid.
  for (const auto& f : folded)
    if (!isPole(rowOf(f))) phis.push_back(f.phi);
  if (phis.empty()) fault(file, 0, "every sample lies at a pole: the pattern needs samples round the turn in phi");
  const double phiGap = medianGap(phis, 360, true);
  const long columns = phiGap > 0 ? std::lround(360 / phiGap) : 1;
  if (columns < 4)
    fault(file, 0, "the grid has " + std::to_string(columns) + " columns of phi: at least 4 round the turn are needed");
  // The product is formed in double, and before the table is allocated, so a huge grid is refused
  // without integer overflow.
  if (static_cast<double>(rows) * static_cast<double>(columns) > static_cast<double>(kMaxPatternSamples))
    fault(file, 0, "a grid of " + std::to_string(rows) + " thetas by " + std::to_string(columns) +
                       " phis is larger than the " + std::to_string(kMaxPatternSamples) + " samples read");
  const double phiStep = 360.0 / static_cast<double>(columns);
  double phiStart = std::fmod(*std::min_element(phis.begin(), phis.end()), phiStep);
  // A smallest phi just under a whole step is rounding, not an offset: 9.9999 with a step of 10
  // becomes a start of -0.0001.
  if (phiStart > phiStep * 0.9) phiStart -= phiStep;
  auto columnOf = [&](const Folded& f) {
    const double k = (f.phi - phiStart) / phiStep;
    const long c = std::lround(k);
    if (std::fabs(k - static_cast<double>(c)) > kOnTheGrid)
      fault(file, f.line, "phi " + degrees(f.phi) + " is not on the grid of " + degrees(phiStep) + "-degree steps");
    // The remainder joins both ends of the turn: with 36 columns from 0, phi 359.99 rounds to
    // column 36, which is column 0.
    return static_cast<int>(((c % columns) + columns) % columns);
  };
  // A turn with a gap in it: phi covers only part of the circle.
  {
    std::vector<double> sorted = phis;
    std::sort(sorted.begin(), sorted.end());
    // The search starts with the gap across 360. If a gap inside is wider, the covered arc runs
    // through 0: samples in 270..350 and 0..90 are reported as 270 to 90.
    double widest = sorted.front() + 360 - sorted.back();
    double from = sorted.front(), to = sorted.back();
    for (std::size_t i = 1; i < sorted.size(); ++i)
      if (sorted[i] - sorted[i - 1] > widest) {
        widest = sorted[i] - sorted[i - 1];
        from = sorted[i];
        to = sorted[i - 1];
      }
    if (widest > 1.5 * phiStep)
      fault(file, 0, "phi runs from " + degrees(from) + " to " + degrees(to) + " degrees only: the pattern must go all round " +
                         "(phi 0 to 360, or theta -180 to 180 with phi 0 to 180)");
  }

  FieldTable t;
  t.thetaCount = rows;
  t.thetaStepDeg = thetaStep;
  t.phiCount = static_cast<int>(columns);
  t.phiStartDeg = phiStart;
  t.field.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), FieldVector{});
  // Zero marks an empty node, so samples need line numbers other than 0.
  std::vector<long> given(t.field.size(), 0);  // the line of the node's first sample
  // The poles: every sample there is the same vector; their mean is the node.
  FieldVector poleSum[2] = {};
  long poleCount[2] = {0, 0}, poleLine[2] = {0, 0};
  for (const auto& f : folded) {
    const int r = rowOf(f);
    if (isPole(r)) {
      const int which = r == 0 ? 0 : 1;
      FieldVector& s = poleSum[which];
      s.x += f.v.x;
      s.y += f.v.y;
      s.z += f.v.z;
      if (poleCount[which]++ == 0) poleLine[which] = f.line;
      continue;
    }
    const int c = columnOf(f);
    const std::size_t node = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
    if (given[node]) {
      // The first sample stays in the node; a repeat, such as phi 360 after phi 0, is checked
      // against it and dropped.
      if (distance(t.field[node], f.v) > kAgreement * peak)
        fault(file, f.line, "theta " + degrees(r * thetaStep) + ", phi " + degrees(phiStart + c * phiStep) +
                                " was given on line " + std::to_string(given[node]) + " with another field");
      continue;
    }
    t.field[node] = f.v;
    given[node] = f.line;
  }
  for (int which = 0; which < 2; ++which) {
    if (poleCount[which] == 0) continue;
    const double n = static_cast<double>(poleCount[which]);
    const FieldVector mean{poleSum[which].x / n, poleSum[which].y / n, poleSum[which].z / n};
    for (const auto& f : folded) {
      const int r = rowOf(f);
      // Compares each sample with the mean of its own pole; the mean must be complete first, hence
      // the second pass.
      if (isPole(r) && (r == 0) == (which == 0) && distance(mean, f.v) > kAgreement * peak)
        fault(file, f.line, "the samples at the pole theta " + degrees(which == 0 ? 0 : 180) +
                                " do not describe one field: E_theta and E_phi there must turn with phi as one vector does");
    }
    const int r = which == 0 ? 0 : rows - 1;
    for (int c = 0; c < columns; ++c) {
      // A pole is one direction, so its vector fills every column of the row, even if the file
      // gave one sample there.
      t.at(r, c) = mean;
      given[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)] = poleLine[which];
    }
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (!given[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)])
        fault(file, 0, "there is no sample at theta " + degrees(r * thetaStep) + ", phi " + degrees(phiStart + c * phiStep) +
                           ": the samples must fill the grid of " + std::to_string(rows) + " thetas by " +
                           std::to_string(columns) + " phis");

  // Into the element frame, with the phase of the file's origin.
  const bool turned = frame.axes[0].x != 1 || frame.axes[1].y != 1 || frame.axes[2].z != 1;
  // Comparing the diagonal is enough for unit axes: a unit vector whose x is 1 has no other
  // component.
  const bool shifted = frame.origin.x != 0 || frame.origin.y != 0 || frame.origin.z != 0;
  if (turned || shifted) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        FieldVector& v = t.at(r, c);
        const FieldVector g = v;
        const Vec3d* a = frame.axes;
        // The axes are the file's axes written in element coordinates, so this sum re-expresses
        // the vector; the node keeps its theta and phi in the file's frame.
        v = {g.x * a[0].x + g.y * a[1].x + g.z * a[2].x, g.x * a[0].y + g.y * a[1].y + g.z * a[2].y,
             g.x * a[0].z + g.y * a[1].z + g.z * a[2].z};
        if (!shifted) continue;
        const double th = r * thetaStep * pattern::PI / 180, ph = (phiStart + c * phiStep) * pattern::PI / 180;
        const Vec3d d{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
        const Vec3d u{d.x * a[0].x + d.y * a[1].x + d.z * a[2].x, d.x * a[0].y + d.y * a[1].y + d.z * a[2].y,
                      d.x * a[0].z + d.y * a[1].z + d.z * a[2].z};
        // The dot product is used as an angle in radians, so the origin must already be scaled to
        // phase: an origin of (0, 0, pi) flips the sign of the field along +Z.
        const Complex turn = std::polar(1.0, pattern::dot(frame.origin, u));
        v = {v.x * turn, v.y * turn, v.z * turn};
      }
    // Rows and columns still count angles in the file's frame, so the table carries the axes that
    // relate them to the element.
    for (int k = 0; k < 3; ++k) t.axes[k] = frame.axes[k];
  }
  return t;
}

}  // namespace kaldo::interchange
