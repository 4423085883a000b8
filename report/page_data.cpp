// The report's data: the numbers the page's script draws, each written with
// the decimals it carries (levels to 0.01 dB, angles to 0.001 degree, the
// elements' values as kaldo's listing prints them), so that the page of a
// 32767-element array stays small enough to be mailed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "input/layout.hpp"
#include "render/render.hpp"
#include "report/json_text.hpp"
#include "report/page.hpp"

namespace kaldo::report {

using pattern::dbOf;

namespace {

// Levels to 0.01 dB, angles to 0.001 degree, directions to 0.001 of a unit
// vector (a twentieth of a degree).
constexpr int kDbDecimals = 2;
constexpr int kAngleDecimals = 3;
constexpr int kDirectionDecimals = 3;
// Below this a level is no field: null, as in kaldo-view pattern --json.
constexpr double kLowestDb = -300;
// A cut sampled more finely than this is kept as the highest level of each run
// of samples, so that every lobe still shows.
constexpr std::size_t kMostCutSamples = 72000;

// |F|^2 p in dB relative to the main beam ref, or null.
void level(JsonText& j, double p, double ref) {
  const double db = dbOf(p, ref);
  if (db >= kLowestDb) j.number(db, kDbDecimals);
  else j.null();
}

// A field of kaldo's listing (Fw.d): the number as printed, less its blanks
// and trailing zeros; a field that is not a number ("-Inf", asterisks) as text.
void listingField(JsonText& j, float v, int width, int decimals) {
  std::string s = formatF(v, width, decimals);
  s.erase(0, s.find_first_not_of(' '));
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || s.find_first_of("IiNn") != std::string::npos) {
    j.string(s);
    return;
  }
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  j.raw(s);
}

void writeElements(JsonText& j, const ReportContent& c) {
  j.key("elements").beginObject();
  j.key("unit").string(c.unitLabel);
  j.key("count").integer(c.count);
  j.key("arrow").number(c.arrowLength, 6);
  // The extent along each axis, in the unit, and as the title says it.
  j.key("extent").beginObject();
  std::string text = "extent";
  const char* axes[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    const double lo = c.summary.lo[i] * c.scale, hi = c.summary.hi[i] * c.scale;
    j.key(axes[i]).beginArray().number(lo, 6).number(hi, 6).endArray();
    text += std::string(i ? ", " : " ") + axes[i] + " " + render::fmt("%.6g", lo) + " .. " + render::fmt("%.6g", hi);
  }
  j.endObject();
  j.key("extentText").string(text + " " + c.unitLabel);
  struct Column {
    const char* name;
    int width, decimals;
    float (*value)(const ElementRow&);
  };
  // The listing's layout: (I5,1X,3F10.3,2X,F7.2,1X,F7.2,3(1X,F7.2)).
  const Column columns[] = {
      {"x", 10, 3, [](const ElementRow& e) { return e.x; }},
      {"y", 10, 3, [](const ElementRow& e) { return e.y; }},
      {"z", 10, 3, [](const ElementRow& e) { return e.z; }},
      {"amp", 7, 2, [](const ElementRow& e) { return e.ampDb; }},
      {"phase", 7, 2, [](const ElementRow& e) { return e.phaseDeg; }},
      {"e1", 7, 2, [](const ElementRow& e) { return e.euler[0]; }},
      {"e2", 7, 2, [](const ElementRow& e) { return e.euler[1]; }},
      {"e3", 7, 2, [](const ElementRow& e) { return e.euler[2]; }},
  };
  for (const Column& col : columns) {
    j.key(col.name).beginArray();
    for (const auto& e : c.elements) listingField(j, col.value(e), col.width, col.decimals);
    j.endArray();
  }
  j.key("pointing").beginArray();
  for (const auto& e : c.elements)
    for (double v : {e.pointing.x, e.pointing.y, e.pointing.z}) j.number(v, kDirectionDecimals);
  j.endArray();
  j.key("xaxis").beginArray();
  for (const auto& e : c.elements)
    for (double v : {e.xAxis.x, e.xAxis.y, e.xAxis.z}) j.number(v, kDirectionDecimals);
  j.endArray();
  j.endObject();
}

// A pair of angles, or null when either is not a number.
void anglePair(JsonText& j, double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) {
    j.null();
    return;
  }
  j.beginArray().number(a, kAngleDecimals).number(b, kAngleDecimals).endArray();
}

// Levels all round a cut, from -180 degrees, and once more at 180 where it
// closes; a cut sampled more finely than kMostCutSamples keeps the highest
// level of each run of samples.  Returns the step of the levels written.
double writeCutLevels(JsonText& j, const std::vector<double>& power, double stepDeg, double ref) {
  const std::size_t n = power.size();
  const std::size_t run = (n + kMostCutSamples - 1) / kMostCutSamples;
  auto bin = [&](std::size_t i) {
    double p = power[i];
    for (std::size_t k = i + 1; k < std::min(n, i + run); ++k) p = std::max(p, power[k]);
    return p;
  };
  j.beginArray();
  for (std::size_t i = 0; i < n; i += run) level(j, bin(i), ref);
  if (n > 0) level(j, bin(0), ref);
  j.endArray();
  return stepDeg * static_cast<double>(std::max<std::size_t>(run, 1));
}

void writeCut(JsonText& j, const pattern::CutReport& rep, const pattern::CutFigures* cross, std::size_t index,
              double ref) {
  const pattern::CutFigures& f = *rep.f;
  j.beginObject();
  j.key("label").string(render::cutLabel(f.path));
  j.key("colour").string(render::seriesColour(index));
  j.key("conical").boolean(f.path.conical);
  j.key("along").string(rep.along());
  j.key("fixed").number(f.path.fixedDeg, 6);
  j.key("radiates").boolean(f.radiates);
  j.key("lobed").boolean(rep.lobed);
  j.key("through").boolean(rep.throughBeam);
  j.key("x0").number(-180, 0);
  j.key("db");
  const double dx = writeCutLevels(j, f.power, f.stepDeg, ref);
  j.key("dx").number(dx, 9);
  if (cross) {
    // The cross-polar part, on its own grid.
    j.key("cross");
    const double crossDx = writeCutLevels(j, cross->power, cross->stepDeg, ref);
    j.key("crossDx").number(crossDx, 9);
  }
  j.key("peak");
  if (f.radiates) j.beginArray().number(f.peakAngleDeg, kAngleDecimals).number(rep.peakDb, kDbDecimals).endArray();
  else j.null();
  const bool figures = rep.lobed && rep.throughBeam;
  j.key("halfPower");
  if (figures) anglePair(j, f.halfPowerLeftDeg, f.halfPowerRightDeg);
  else j.null();
  j.key("halfPowerDb").number(rep.peakDb - 3.0103, kDbDecimals);
  j.key("nulls");
  if (figures) anglePair(j, f.nullLeftDeg, f.nullRightDeg);
  else j.null();
  j.key("sidelobe");
  if (std::isfinite(rep.sidelobeDb))
    j.beginArray().number(f.sidelobeAngleDeg, kAngleDecimals).number(rep.sidelobeDb, kDbDecimals).endArray();
  else j.null();
  j.endObject();
}

void writeCuts(JsonText& j, const ReportContent& c) {
  const double ref = c.analysis.radiates() ? c.analysis.mainBeam : 1.0;
  j.key("cuts").beginObject();
  j.key("range").beginArray().number(c.request.fromDeg, 6).number(c.request.toDeg, 6).endArray();
  j.key("floor").number(c.floorDb, 2);
  j.key("list").beginArray();
  const auto& a = c.analysis;
  for (std::size_t k = 0; k < a.reports.size(); ++k)
    writeCut(j, a.reports[k], a.polarised && k < a.crossCuts.size() ? &a.crossCuts[k] : nullptr, k, ref);
  j.endArray();
  j.endObject();
}

// A beam on a u-v map: its u, v, the angles and its level.
void uvBeam(JsonText& j, const pattern::Beam& b, double db, const std::string& label) {
  j.beginObject();
  j.key("u").number(b.u.x, 4);
  j.key("v").number(b.u.y, 4);
  j.key("theta").number(b.thetaDeg(), 2);
  j.key("phi").number(b.phiDeg(), 2);
  j.key("db").number(db, kDbDecimals);
  j.key("label").string(label);
  j.endObject();
}

// Azimuth and elevation (degrees) of a direction, as the az/el map has them.
pattern::Angles azElOf(const pattern::Vec3d& u) {
  return {std::atan2(u.x, u.z) * 180 / pattern::PI, std::asin(std::clamp(u.y, -1.0, 1.0)) * 180 / pattern::PI};
}

void writeUvMap(JsonText& j, const ReportContent& c, const pattern::SkyMap& m, const char* id, const char* title,
                const std::vector<MarkedBeam>& beams, const char* beamLabel, bool front) {
  const double ref = c.analysis.radiates() ? c.analysis.mainBeam : 1.0;
  const int n = m.grid.n;
  j.beginObject();
  j.key("id").string(id);
  j.key("kind").string("uv");
  j.key("title").string(title);
  j.key("n").integer(n);
  j.key("x0").number(m.grid.u(0), 9);
  j.key("dx").number(2.0 / n, 9);
  // Rows from the foot (v = -1) up, as the plot's axis runs.
  j.key("y0").number(m.grid.v(n - 1), 9);
  j.key("dy").number(2.0 / n, 9);
  j.key("db").beginArray();
  for (int row = n - 1; row >= 0; --row)
    for (int i = 0; i < n; ++i) {
      if (!m.grid.visible(i, row)) j.null();
      else level(j, m.power[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)], ref);
    }
  j.endArray();
  j.key("beams").beginArray();
  const bool mainHere = c.analysis.radiates() && (c.mainBeam.z > 0) == front;
  if (mainHere) uvBeam(j, {c.mainBeam, c.analysis.mainBeam}, 0, "main beam");
  for (const auto& b : beams) uvBeam(j, b.beam, b.db, beamLabel);
  for (const auto& l : c.quantisationLobes)
    if (l.inView && (l.direction.z > 0) == front)
      uvBeam(j, {l.direction, 0}, l.levelDb, "quantisation lobe m = " + std::to_string(l.order));
  j.endArray();
  j.endObject();
}

void writeAzElMap(JsonText& j, const ReportContent& c) {
  const double ref = c.analysis.radiates() ? c.analysis.mainBeam : 1.0;
  const pattern::AngleMap& m = c.azEl;
  j.beginObject();
  j.key("id").string("azel");
  j.key("kind").string("azel");
  j.key("title").string("Azimuth and elevation, the whole sphere");
  j.key("columns").integer(m.grid.columns);
  j.key("rows").integer(m.grid.rows);
  j.key("x0").number(m.grid.columnFrom, 6);
  j.key("dx").number((m.grid.columnTo - m.grid.columnFrom) / (m.grid.columns - 1), 9);
  j.key("y0").number(m.grid.rowFrom, 6);
  j.key("dy").number((m.grid.rowTo - m.grid.rowFrom) / (m.grid.rows - 1), 9);
  j.key("db").beginArray();
  for (double p : m.power) level(j, p, ref);
  j.endArray();
  j.key("beams").beginArray();
  auto beam = [&](const pattern::Vec3d& u, double db, const std::string& label) {
    const pattern::Angles a = azElOf(u);
    j.beginObject().key("az").number(a.theta, 2).key("el").number(a.phi, 2).key("db").number(db, kDbDecimals);
    j.key("label").string(label).endObject();
  };
  if (c.analysis.radiates()) beam(c.mainBeam, 0, "main beam");
  for (const auto& b : c.gratingLobes) beam(b.beam.u, b.db, c.front.lattice ? "grating lobe" : "other beam");
  for (const auto& b : c.rearBeams) beam(b.beam.u, b.db, "beam behind the array");
  for (const auto& l : c.quantisationLobes)
    if (l.inView) beam(l.direction, l.levelDb, "quantisation lobe m = " + std::to_string(l.order));
  j.endArray();
  j.endObject();
}

void writeMaps(JsonText& j, const ReportContent& c) {
  j.key("maps").beginObject();
  j.key("rangeDb").number(c.request.rangeDb, 2);
  j.key("list").beginArray();
  writeUvMap(j, c, c.front, "front", "Front hemisphere (z > 0)", c.gratingLobes,
             c.front.lattice ? "grating lobe" : "other beam", true);
  writeUvMap(j, c, c.rear, "rear", "Rear hemisphere (z < 0), seen through the array from the front", c.rearBeams,
             "beam behind the array", false);
  writeAzElMap(j, c);
  j.endArray();
  j.endObject();
}

void writeSurface(JsonText& j, const ReportContent& c) {
  j.key("surface").beginObject();
  j.key("map").string("azel");
  j.key("floor").number(c.floorDb, 2);
  j.endObject();
}

void numbers(JsonText& j, const std::vector<double>& values, int decimals) {
  j.beginArray();
  for (double v : values) j.number(v, decimals);
  j.endArray();
}

// The trials of the tolerance study: each cut's nominal level, the trials'
// mean and their percentile envelope (dB relative to the nominal main beam),
// and each trial's figures.
void writeTolerance(JsonText& j, const ReportContent& c) {
  const pattern::ToleranceResult& r = *c.tolerance;
  j.key("tolerance").beginObject();
  j.key("trials").integer(r.trials);
  j.key("percentile").number(c.request.tolerance->settings.percentile, 3);
  j.key("expectedFloor").number(r.expectedFloorDb, kDbDecimals);
  j.key("floor").number(c.floorDb, 2);
  j.key("cuts").beginArray();
  for (std::size_t k = 0; k < r.cuts.size(); ++k) {
    const pattern::ToleranceCut& t = r.cuts[k];
    j.beginObject();
    j.key("label").string(render::cutLabel(t.nominal.path));
    j.key("along").string(t.nominal.path.conical ? "phi" : "theta");
    j.key("x0").number(-180, 0);
    j.key("dx").number(t.nominal.stepDeg, 9);
    for (const auto& [name, power] : {std::pair<const char*, const std::vector<double>*>{"nominal", &t.nominalPower},
                                      {"mean", &t.meanPower},
                                      {"envelope", &t.envelopePower}}) {
      j.key(name).beginArray();
      for (double p : *power) level(j, p, 1.0);
      if (!power->empty()) level(j, power->front(), 1.0);  // at 180 degrees, where the cut closes
      j.endArray();
    }
    j.endObject();
  }
  j.endArray();
  j.key("peakSidelobe");
  numbers(j, r.peakSidelobeDb, kDbDecimals);
  j.key("directivityLoss");
  if (c.request.tolerance->settings.directivity) numbers(j, r.directivityLossDb, kDbDecimals + 1);
  else j.null();
  j.key("pointingError");
  numbers(j, r.pointingErrorDeg, kAngleDecimals + 1);
  j.endObject();
}

// The scan study: in each plane phi, the scan loss, the beamwidths and the
// peak sidelobe at each scan angle, and where the first grating lobe enters.
void writeScan(JsonText& j, const ReportContent& c) {
  const pattern::ScanResult& r = *c.scan;
  j.key("scan").beginObject();
  j.key("phis");
  numbers(j, c.request.scan->phisDeg, 6);
  j.key("onset");
  numbers(j, r.onsetDeg, kDbDecimals);
  j.key("colours").beginArray();
  for (std::size_t k = 0; k < c.request.scan->phisDeg.size(); ++k) j.string(render::seriesColour(k));
  j.endArray();
  j.key("points").beginArray();
  for (const auto& p : r.points) {
    j.beginObject();
    j.key("theta").number(p.thetaDeg, 6);
    j.key("phi").number(p.phiDeg, 6);
    j.key("loss").number(p.radiates ? p.scanLossDb : NAN, kDbDecimals);
    j.key("width").number(p.beamwidthDeg, kAngleDecimals);
    j.key("across").number(p.beamwidthAcrossDeg, kAngleDecimals);
    j.key("sidelobe").number(p.peakSidelobeDb, kDbDecimals);
    j.key("grating").boolean(p.gratingLobe);
    j.endObject();
  }
  j.endArray();
  j.endObject();
}

// The parts of the page in the order it shows them, each written when the
// report has it and drawn by the page's drawer of the same name.
struct Section {
  const char* name;
  void (*write)(JsonText&, const ReportContent&);
  bool (*present)(const ReportContent&);
};
bool always(const ReportContent&) { return true; }
const Section kSections[] = {
    {"elements", writeElements, always},
    {"cuts", writeCuts, always},
    {"maps", writeMaps, always},
    {"surface", writeSurface, always},
    {"tolerance", writeTolerance, [](const ReportContent& c) { return c.tolerance.has_value(); }},
    {"scan", writeScan, [](const ReportContent& c) { return c.scan.has_value(); }},
};

}  // namespace

std::string reportData(const ReportContent& c) {
  JsonText j;
  j.beginObject();
  j.key("file").string(c.fileName);
  j.key("radiates").boolean(c.analysis.radiates());
  j.key("sections").beginArray();
  for (const Section& s : kSections)
    if (s.present(c)) j.string(s.name);
  j.endArray();
  for (const Section& s : kSections)
    if (s.present(c)) s.write(j, c);
  j.endObject();
  return j.text();
}

}  // namespace kaldo::report
