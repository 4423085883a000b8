#include "report/content.hpp"

#include <algorithm>
#include <cmath>

#include "render/render.hpp"
#include "store/units.hpp"

namespace kaldo::report {

using pattern::Vec3d;

namespace {

// The distance from an element to its nearest neighbour, typical of the
// array: the median over up to 1000 elements spread through the file (stored
// coordinates).  0 when every element sits at the same point.
double typicalSpacing(const std::vector<Record>& el) {
  const std::size_t n = el.size();
  if (n < 2) return 0;
  const std::size_t stride = std::max<std::size_t>(1, n / 1000);
  std::vector<double> nearest;
  for (std::size_t i = 0; i < n; i += stride) {
    double best = INFINITY;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const double dx = el[j].X - el[i].X, dy = el[j].Y - el[i].Y, dz = el[j].Z - el[i].Z;
      const double d = dx * dx + dy * dy + dz * dz;
      if (d > 0) best = std::min(best, d);
    }
    if (std::isfinite(best)) nearest.push_back(std::sqrt(best));
  }
  if (nearest.empty()) return 0;
  std::nth_element(nearest.begin(), nearest.begin() + static_cast<long>(nearest.size() / 2), nearest.end());
  return nearest[nearest.size() / 2];
}

// Beams with their levels relative to the main beam mainBeam.
std::vector<MarkedBeam> marked(const std::vector<pattern::Beam>& beams, double mainBeam) {
  std::vector<MarkedBeam> out;
  for (const auto& b : beams) out.push_back({b, pattern::dbOf(b.power, mainBeam)});
  return out;
}

}  // namespace

ReportContent workOutReport(const interchange::ElementSet& set, const std::vector<Record>& excitations,
                            const pattern::PreparedArray& array, const ReportRequest& request) {
  ReportContent c;
  c.request = request;
  c.fileName = set.name;
  c.count = set.count;
  c.freqGHz = set.freq;
  c.unitLabel = interchange::unitLabel(request.unit);
  const interchange::LengthConversion length = interchange::lengthConversion(set, request.unit);
  c.scale = length.scale;
  c.wavelength = pattern::TWO_PI * c.scale;

  // The listing's values: a position in the unit is the stored coordinate
  // divided by the wavenumber and times the unit's factor, in single precision.
  for (const Record& r : set.elements) {
    ElementRow e;
    e.x = r.X / length.k * length.factor;
    e.y = r.Y / length.k * length.factor;
    e.z = r.Z / length.k * length.factor;
    e.ampDb = ampDbOf(r.Are, r.Aim);
    e.phaseDeg = phaseDegOf(r.Are, r.Aim);
    e.euler[0] = r.e1 / DEG;
    e.euler[1] = r.e2 / DEG;
    e.euler[2] = r.e3 / DEG;
    e.pointing = pattern::pointingOf(r);
    e.xAxis = {r.M[mix(1, 1)], r.M[mix(1, 2)], r.M[mix(1, 3)]};
    c.elements.push_back(e);
  }
  if (!set.elements.empty()) {
    c.summary = pattern::summariseArray(set.elements);
    // The arrows: most of the way to the nearest neighbour, and short beside
    // the array.
    double extent = 0;
    for (int i = 0; i < 3; ++i) extent = std::max(extent, c.summary.hi[i] - c.summary.lo[i]);
    double arrow = 0.8 * typicalSpacing(set.elements);
    if (extent > 0) arrow = arrow > 0 ? std::min(arrow, 0.25 * extent) : 0.05 * extent;
    c.arrowLength = arrow > 0 ? arrow * c.scale : 1.0;
  }

  const Vec3d* steer = request.steer ? &*request.steer : nullptr;
  c.taper = pattern::taperOf(excitations);
  c.analysis = pattern::analysePattern(array, request.cuts, request.stepDeg, request.directivity, steer, request.threads);
  if (request.hardware.phaseBits && c.analysis.radiates())
    c.quantisationLobes = pattern::quantisationLobes(set.elements, request.element, array,
                                                     pattern::phaseRampDirection(c.analysis, steer),
                                                     request.hardware.phaseBits, c.analysis.mainBeam, request.threads);
  c.floorDb = std::isfinite(request.floorDb) ? request.floorDb : render::cutPlotFloor(c.analysis.reports);

  c.front = pattern::computeSkyMap(array, request.mapSize, steer, request.threads);
  c.rear = pattern::computeHemisphereMap(array, request.mapSize, steer, request.threads, true);
  if (c.analysis.radiates()) {
    // The front's grating lobes (or other beams) as kaldo-view map lists
    // them; behind the array, the strongest beam there when it is within the
    // other beams' range of the main beam (the mirror beam of a flat array,
    // say), with the grating lobes or other beams of its hemisphere.
    c.gratingLobes = marked(c.front.grating, c.analysis.mainBeam);
    if (c.rear.main.power >= c.analysis.mainBeam * std::pow(10.0, -c.rear.otherBeamsDb / 10)) {
      std::vector<pattern::Beam> behind = c.rear.grating;
      behind.insert(behind.begin(), c.rear.main);
      c.rearBeams = marked(behind, c.analysis.mainBeam);
    }
  }
  if (c.analysis.directivity.radiates) c.mainBeam = c.analysis.directivity.peak;
  else c.mainBeam = c.rear.main.power > c.front.main.power ? c.rear.main.u : c.front.main.u;
  // The azimuth/elevation grid: the u-v maps' resolution at broadside.
  c.azEl = pattern::computeAzElMap(array, 2 * request.mapSize + 1, request.mapSize + 1, request.threads);
  if (request.tolerance && !set.elements.empty()) {
    const ToleranceStudy& t = *request.tolerance;
    c.tolerance = t.vector ? pattern::runTolerance(t.elements, *t.vector, request.cuts, request.stepDeg, t.errors,
                                                   t.settings, request.threads)
                           : pattern::runTolerance(t.elements, request.element, request.cuts, request.stepDeg, t.errors,
                                                   t.settings, request.threads);
  }
  if (request.scan && !set.elements.empty()) {
    const ScanStudy& s = *request.scan;
    c.scan = pattern::scanArray(s.prepare, s.lattice, s.thetasDeg, s.phisDeg, request.stepDeg, request.threads);
  }
  return c;
}

}  // namespace kaldo::report
