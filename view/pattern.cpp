// The pattern command: cuts, their figures, the directivity, a table, a plot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "view/array_sum.hpp"
#include "view/commands.hpp"
#include "view/cuts.hpp"
#include "view/elements.hpp"
#include "view/files.hpp"
#include "view/numbers.hpp"
#include "view/options.hpp"
#include "view/sphere.hpp"
#include "view/svg.hpp"

namespace kaldo::view {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Elements times directions the integration over the sphere may take.
constexpr double BUDGET = 3e10;
// Samples of a cut at the requested step: 0.001 degree at the finest.
constexpr double MAX_SAMPLES = 360000;
// Samples of a cut on the grid the array's size needs: an array 100000
// wavelengths across.
constexpr double MAX_ANALYSIS_SAMPLES = 5e6;

std::string jnum(double v) {
  if (!std::isfinite(v)) return "null";
  std::string s = fmt("%.6f", v);
  if (s == "-0.000000") s = "0.000000";
  return s;
}

struct Angles {
  double theta, phi;
};

Angles anglesOf(const Vec3d& u) {
  Angles a;
  a.theta = std::acos(std::clamp(u.z, -1.0, 1.0)) * 180 / PI;
  a.phi = (std::fabs(u.x) < 1e-12 && std::fabs(u.y) < 1e-12) ? 0.0 : std::atan2(u.y, u.x) * 180 / PI;
  return a;
}

std::string cell(double v, const char* f, int width) {
  std::string s = std::isfinite(v) ? fmt(f, v) : "-";
  // A level that rounds to zero is shown without a sign.
  if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  if (static_cast<int>(s.size()) < width) s = std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
  return s;
}

double dbOf(double p, double ref) {
  if (!(p > 0)) return -std::numeric_limits<double>::infinity();
  return 10 * std::log10(p / ref);
}

// A cut's figures as they are reported: levels relative to the main beam (the
// pattern's peak).
struct CutReport {
  const CutFigures* f = nullptr;
  double peakDb = 0;         // the cut's peak
  bool lobed = false;        // radiates and is not flat
  bool throughBeam = false;  // its peak is within 3 dB of the main beam
  double sidelobeDb = NaN;   // highest sidelobe; NaN when there is none or the cut misses the beam
  std::string along() const { return f->path.conical ? "phi" : "theta"; }
  std::string label() const {
    return f->path.conical ? "theta " + fmt("%.2f", f->path.fixedDeg) : "phi " + fmt("%.2f", f->path.fixedDeg);
  }
};

// A cut misses the main beam when its peak is more than this far below it.
constexpr double MISS_DB = 3.0;

CutReport reportOf(const CutFigures& f, double ref) {
  CutReport r;
  r.f = &f;
  r.peakDb = f.radiates ? dbOf(f.peakPower, ref) : NaN;
  r.lobed = f.radiates && !f.flat;
  r.throughBeam = f.radiates && r.peakDb >= -MISS_DB;
  if (r.lobed && r.throughBeam && std::isfinite(f.sidelobeDb)) r.sidelobeDb = f.sidelobeDb + r.peakDb;
  return r;
}

// Dash patterns of the cuts, so that identical cuts drawn over each other all show.
const char* const DASHES[] = {"", "10 4", "3 3", "12 3 3 3", "6 6", "1.5 4", "16 4 4 4 4 4", "8 3 1.5 3"};
std::string dashOf(std::size_t c) {
  const char* d = DASHES[(c + c / 8) % 8];
  return *d ? std::string(" stroke-dasharray=\"") + d + "\"" : std::string();
}

// The width a line of bold text of this size needs, with some room to spare.
double textWidth(const std::string& text, double size) { return 0.7 * size * static_cast<double>(text.size()); }

// The plot of the cuts in dB.
std::string plotCuts(const std::string& title, const std::string& subtitle, const std::vector<CutReport>& cuts,
                     double ref, double from, double to, double floorDb) {
  const double left = 80, top = 66, pw = 760, ph = 400;
  const double legendTop = top + ph + 76;
  const int height = static_cast<int>(legendTop + 22.0 * static_cast<double>(cuts.size()) + 16);
  const int width = static_cast<int>(
      std::max({left + pw + 100, left + textWidth(title, 16) + 20, left + textWidth(subtitle, 13) + 20}));
  auto X = [&](double t) { return left + (t - from) / (to - from) * pw; };
  auto Y = [&](double db) { return top + (0 - std::max(db, floorDb)) / (0 - floorDb) * ph; };
  std::ostringstream s;
  s << svgOpen(width, height);
  s << svgText(left, 26, title, 16, "start", "#000", "font-weight=\"bold\"");
  s << svgText(left, 46, subtitle, 13, "start", "#333");
  s << "<rect x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(pw, 1) << "\" height=\""
    << num(ph, 1) << "\" fill=\"#fafafa\" stroke=\"#000\" stroke-width=\"1\"/>\n";
  double step;
  const auto xt = niceTicks(from, to, 12, step);
  const int xd = tickDecimals(step);
  for (double t : xt) {
    s << "<line x1=\"" << num(X(t), 1) << "\" y1=\"" << num(top, 1) << "\" x2=\"" << num(X(t), 1) << "\" y2=\""
      << num(top + ph, 1) << "\" stroke=\"#e0e0e0\"/>\n";
    s << "<line x1=\"" << num(X(t), 1) << "\" y1=\"" << num(top + ph, 1) << "\" x2=\"" << num(X(t), 1) << "\" y2=\""
      << num(top + ph + 6, 1) << "\" stroke=\"#000\"/>\n";
    s << svgText(X(t), top + ph + 21, num(t, xd), 13, "middle");
  }
  const auto yt = niceTicks(floorDb, 0, 8, step);
  const int yd = tickDecimals(step);
  for (double t : yt) {
    s << "<line x1=\"" << num(left, 1) << "\" y1=\"" << num(Y(t), 1) << "\" x2=\"" << num(left + pw, 1) << "\" y2=\""
      << num(Y(t), 1) << "\" stroke=\"#e0e0e0\"/>\n";
    s << "<line x1=\"" << num(left - 6, 1) << "\" y1=\"" << num(Y(t), 1) << "\" x2=\"" << num(left, 1) << "\" y2=\""
      << num(Y(t), 1) << "\" stroke=\"#000\"/>\n";
    s << svgText(left - 9, Y(t) + 4.5, num(t, yd), 13, "end", "#000", "class=\"db-tick\"");
  }
  bool anyPhi = false, anyConical = false;
  for (const auto& c : cuts) (c.f->path.conical ? anyConical : anyPhi) = true;
  const std::string xlabel = anyPhi && anyConical ? "angle along the cut (deg): theta in phi cuts, phi in conical cuts"
                             : anyConical          ? "phi (deg)"
                                                   : "theta (deg)";
  s << svgText(left + pw / 2, top + ph + 44, xlabel, 14, "middle");
  s << svgText(left - 52, top + ph / 2, "dB relative to the main beam", 14, "middle", "#000",
               "transform=\"rotate(-90 " + num(left - 52, 1) + " " + num(top + ph / 2, 1) + ")\"");
  s << "<clipPath id=\"plot\"><rect x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(pw, 1)
    << "\" height=\"" << num(ph, 1) << "\"/></clipPath>\n";

  std::vector<double> labelsAt;  // the heights of the sidelobe labels, kept apart
  for (std::size_t c = 0; c < cuts.size(); ++c) {
    const CutReport& rep = cuts[c];
    const CutFigures& f = *rep.f;
    const std::string col = seriesColour(c);
    // The curve: every sample in the range, or the lowest and highest sample of
    // each pixel column when there are many more samples than pixels.
    std::vector<std::pair<double, double>> pts;
    const std::size_t n = f.power.size();
    const long first = static_cast<long>(std::ceil((from + 180) / f.stepDeg - 1e-9));
    const long last = static_cast<long>(std::floor((to + 180) / f.stepDeg + 1e-9));
    const long count = last - first + 1;
    auto sample = [&](long k) {
      const std::size_t i = static_cast<std::size_t>(k) % n;
      return std::make_pair(-180 + static_cast<double>(k) * f.stepDeg, dbOf(f.power[i], ref));
    };
    if (count <= 3 * static_cast<long>(pw)) {
      for (long k = first; k <= last; ++k) pts.push_back(sample(k));
    } else {
      long k = first;
      for (int px = 0; px < static_cast<int>(pw) && k <= last; ++px) {
        const double edge = from + (to - from) * (px + 1) / pw;
        auto lo = sample(k), hi = lo;
        long klo = k, khi = k;
        for (; k <= last && sample(k).first <= edge; ++k) {
          const auto p = sample(k);
          if (p.second < lo.second) { lo = p; klo = k; }
          if (p.second > hi.second) { hi = p; khi = k; }
        }
        if (klo <= khi) { pts.push_back(lo); pts.push_back(hi); }
        else { pts.push_back(hi); pts.push_back(lo); }
      }
    }
    s << "<polyline clip-path=\"url(#plot)\" fill=\"none\" stroke=\"" << col << "\" stroke-width=\"1.4\"" << dashOf(c)
      << " points=\"";
    for (const auto& p : pts) s << num(X(p.first), 2) << "," << num(Y(p.second), 2) << " ";
    s << "\"/>\n";
    if (!rep.lobed) continue;
    auto inRange = [&](double t) { return t >= from && t <= to; };
    if (inRange(f.peakAngleDeg))
      s << "<path d=\"M " << num(X(f.peakAngleDeg), 1) << " " << num(Y(rep.peakDb) - 3, 1) << " l -5 -9 l 10 0 z\" fill=\""
        << (rep.throughBeam ? col : "none") << "\" stroke=\"" << col << "\"/>\n";
    if (!rep.throughBeam) continue;
    if (std::isfinite(f.beamwidth3dbDeg)) {
      const double y = Y(rep.peakDb - 3.0103);
      const double a = std::clamp(f.halfPowerLeftDeg, from, to), b = std::clamp(f.halfPowerRightDeg, from, to);
      if (f.halfPowerLeftDeg <= f.halfPowerRightDeg && b > a)
        s << "<path d=\"M " << num(X(a), 1) << " " << num(y - 5, 1) << " v 10 M " << num(X(a), 1) << " " << num(y, 1)
          << " H " << num(X(b), 1) << " M " << num(X(b), 1) << " " << num(y - 5, 1) << " v 10\" stroke=\"" << col
          << "\" stroke-width=\"2\" fill=\"none\"/>\n";
    }
    if (std::isfinite(f.beamwidthNullDeg))
      for (double t : {f.nullLeftDeg, f.nullRightDeg})
        if (inRange(t))
          s << "<path d=\"M " << num(X(t), 1) << " " << num(top + ph - 1, 1) << " l -5 -10 l 10 0 z\" fill=\"" << col
            << "\"/>\n";
    if (std::isfinite(rep.sidelobeDb)) {
      // The level of the highest sidelobe, relative to the main beam as in the table.
      const double y = Y(rep.sidelobeDb);
      s << "<line class=\"sidelobe\" x1=\"" << num(left + pw - 30, 1) << "\" y1=\"" << num(y, 2) << "\" x2=\""
        << num(left + pw, 1) << "\" y2=\"" << num(y, 2) << "\" stroke=\"" << col << "\" stroke-width=\"2\"/>\n";
      if (inRange(f.sidelobeAngleDeg))
        s << "<circle cx=\"" << num(X(f.sidelobeAngleDeg), 1) << "\" cy=\"" << num(y, 2)
          << "\" r=\"4\" fill=\"none\" stroke=\"" << col << "\" stroke-width=\"1.5\"/>\n";
      double ly = y + 4;
      for (bool moved = true; moved;) {
        moved = false;
        for (double u : labelsAt)
          if (std::fabs(u - ly) < 12) {
            ly = u + 12;
            moved = true;
          }
      }
      labelsAt.push_back(ly);
      s << svgText(left + pw + 4, ly, fmt("%.2f", rep.sidelobeDb) + " dB", 12, "start", col);
    }
  }
  // Legend: the figures of each cut.
  s << svgText(left, legendTop - 8,
               "marks: triangle = peak (hollow: misses the main beam), bar = -3 dB width, triangles on the floor = "
               "first nulls, circle and bar = highest sidelobe",
               12, "start", "#444");
  for (std::size_t c = 0; c < cuts.size(); ++c) {
    const CutReport& rep = cuts[c];
    const CutFigures& f = *rep.f;
    const std::string a = rep.along();
    std::string line = rep.label() + ": ";
    if (!f.radiates) line += "no radiation in this cut";
    else if (f.flat) line += "the same level all round, " + cell(rep.peakDb, "%.2f", 0) + " dB";
    else {
      line += "peak " + cell(rep.peakDb, "%.2f", 0) + " dB at " + a + " " + fmt("%.2f", f.peakAngleDeg) + ", ";
      if (!rep.throughBeam) line += "does not pass through the main beam";
      else {
        line += std::isfinite(rep.sidelobeDb) ? "sidelobe " + fmt("%.2f", rep.sidelobeDb) + " dB" : "no sidelobe";
        line += ", 3 dB width " + (std::isfinite(f.beamwidth3dbDeg) ? fmt("%.3f", f.beamwidth3dbDeg) : std::string("-"));
        line += ", null width " + (std::isfinite(f.beamwidthNullDeg) ? fmt("%.3f", f.beamwidthNullDeg) : std::string("-"));
        line += " (deg)";
      }
    }
    const double y = legendTop + 14 + 22.0 * static_cast<double>(c);
    s << "<line x1=\"" << num(left, 1) << "\" y1=\"" << num(y - 4, 1) << "\" x2=\"" << num(left + 40, 1) << "\" y2=\""
      << num(y - 4, 1) << "\" stroke=\"" << seriesColour(c) << "\" stroke-width=\"3\"" << dashOf(c) << "/>\n";
    s << svgText(left + 48, y, line, 13, "start");
  }
  s << svgClose();
  return s.str();
}

// The level in dB, relative to ref, of a cut at an angle: the sample there when
// the angle lies on the analysis grid, the field worked out otherwise.
double levelAt(const PreparedArray& array, const CutFigures& f, double angle, double ref) {
  const double kf = (angle + 180) / f.stepDeg;
  const long k = std::lround(kf);
  double p;
  if (std::fabs(kf - static_cast<double>(k)) < 1e-6) {
    p = f.power[static_cast<std::size_t>(k) % f.power.size()];
  } else {
    Directions d;
    d.add(f.path.direction(angle));
    p = arrayPower(array, d, 1)[0];
  }
  return dbOf(p, ref);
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
  const ElementPattern pattern = elementOption(o);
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
  const Vec3d steer = steering.u;
  const double steerT = steering.thetaDeg, steerP = steering.phiDeg;
  const bool json = o.has("--json");
  const std::string plot = o.get("-o", "");

  if (!plot.empty()) refuseOutputOverInput(plot, {o.file});
  const ElementSet set = readElementFile(o.file);
  const PreparedArray array = prepareArray(set.elements, pattern, steered ? &steer : nullptr);

  std::vector<CutPath> paths;
  for (double phi : phis) paths.push_back({false, phi});
  for (double theta : conical) paths.push_back({true, theta});
  // An array very many wavelengths across would need more samples than can be
  // worked: the count is checked before any is.
  for (const auto& c : paths) {
    const double samples = 360.0 / analysisStep(array, c, step);
    if (samples > MAX_ANALYSIS_SAMPLES)
      throw InputError{set.name + ": the array is too large for its cuts to be resolved: a cut would need " +
                       fmt("%.0f", samples) + " samples, at most " + fmt("%.0f", MAX_ANALYSIS_SAMPLES) + " are worked"};
  }
  std::vector<CutFigures> cuts;
  for (const auto& c : paths) cuts.push_back(analyseCut(array, c, step, threads));
  DirectivityResult dir;
  const bool wantDirectivity = !o.has("--no-directivity");
  if (wantDirectivity) {
    std::vector<Vec3d> extra;
    for (const auto& c : cuts)
      if (c.radiates) extra.push_back(c.path.direction(c.peakAngleDeg));
    if (steered) extra.push_back(steer);
    dir = directivity(array, extra, threads, BUDGET);
  }
  // The main beam: the peak over the sphere, or without it the highest peak
  // found on the sphere from the cuts' peaks and the steering direction.
  double ref = 0;
  for (const auto& c : cuts) ref = std::max(ref, c.peakPower);
  if (dir.radiates) ref = std::max(ref, dir.peakPower);
  if (!wantDirectivity && array.size() > 0) {
    std::vector<Vec3d> d;
    for (const auto& c : cuts)
      if (c.radiates) d.push_back(c.path.direction(c.peakAngleDeg));
    if (steered) d.push_back(steer);
    std::vector<double> p;
    refinePeaks(array, d, p, 0.01, threads);
    for (double v : p) ref = std::max(ref, v);
  }
  const bool radiates = ref > 0;
  std::vector<CutReport> reports;
  for (const auto& c : cuts) reports.push_back(reportOf(c, radiates ? ref : 1.0));

  const std::string elementText = pattern.isotropic ? "isotropic elements" : "cos^" + num(pattern.q, 4) + " elements";
  const std::string steerText =
      steered ? "steered to theta " + num(steerT, 3) + ", phi " + num(steerP, 3) : std::string("not steered");

  // The plot is written first, so that it is there even when the printed
  // table is cut short.
  if (!plot.empty()) {
    double fl = floorDb;
    if (!std::isfinite(fl)) {
      double low = 0;
      for (const auto& r : reports)
        if (std::isfinite(r.sidelobeDb)) low = std::min(low, r.sidelobeDb);
      fl = std::clamp(std::floor((low - 20) / 10) * 10, -100.0, -40.0);
    }
    std::string sub = std::to_string(set.count) + " elements, " + elementText + ", " + steerText;
    if (dir.radiates) sub += "; directivity " + fmt("%.2f", dir.dbi) + " dBi";
    const std::string svg = plotCuts("Pattern of " + set.name, sub, reports, radiates ? ref : 1.0, from, to, fl);
    writeOutputFile(plot, svg, "plot");
  }
  // The table's angles.
  std::vector<double> angles;
  {
    const long rows = std::lround((to - from) / step);
    for (long r = 0; r <= rows; ++r) angles.push_back(std::min(to, from + static_cast<double>(r) * step));
  }
  if (json) {
    out << "{\"file\": \"" << xmlEscape(set.name) << "\", \"elements\": " << set.count << ", \"element_pattern\": ";
    out << (pattern.isotropic ? std::string("\"isotropic\"") : "\"cos^" + num(pattern.q, 6) + "\"");
    if (steered) out << ", \"steer\": {\"theta_deg\": " << jnum(steerT) << ", \"phi_deg\": " << jnum(steerP) << "}";
    else out << ", \"steer\": null";
    if (dir.radiates) {
      const Angles a = anglesOf(dir.peak);
      out << ", \"directivity_dbi\": " << jnum(dir.dbi) << ", \"directivity_peak\": {\"theta_deg\": " << jnum(a.theta)
          << ", \"phi_deg\": " << jnum(a.phi) << "}, \"directivity_directions\": " << dir.directions
          << ", \"directivity_method\": \"" << (dir.pairs ? "pairs" : "sphere") << "\", \"directivity_approximate\": "
          << (dir.approximate ? "true" : "false");
    } else {
      out << ", \"directivity_dbi\": null";
    }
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
        const double db = radiates ? levelAt(array, f, angles[i], ref) : -INFINITY;
        out << (i ? ", " : "") << (db < -300 ? std::string("null") : fmt("%.4f", db));
      }
      out << "]}}";
    }
    out << "\n]}\n";
  } else {
    out << "Pattern of " << set.name << ": " << set.count << " elements, " << elementText << ", " << steerText << "\n";
    if (!radiates) {
      out << (set.count == 0 ? "The file holds no elements: there is no pattern.\n"
                             : "Every excitation is zero: the array radiates nothing.\n");
    } else {
      if (dir.radiates) {
        const Angles a = anglesOf(dir.peak);
        out << "Directivity " << fmt("%.2f", dir.dbi) << " dBi, peak at theta " << fmt("%.2f", a.theta) << ", phi "
            << fmt("%.2f", a.phi) << " (" << (dir.pairs ? "mean from the pair sum, " : "") << dir.directions
            << " directions on the sphere" << (dir.approximate ? ", sampled coarsely: approximate" : "") << ")\n";
      }
      out << "\n  cut            peak at    peak   sidelobe   sidelobe at   3 dB width   null width\n";
      out << "                     deg      dB         dB           deg          deg          deg\n";
      for (const auto& rep : reports) {
        const CutFigures& f = *rep.f;
        std::string label = "  " + rep.label();
        label += std::string(label.size() < 15 ? 15 - label.size() : 1, ' ');
        out << label;
        if (!f.radiates) out << "no radiation in this cut\n";
        else if (f.flat) out << cell(f.peakAngleDeg, "%.3f", 9) << cell(rep.peakDb, "%.2f", 8) << "   the same level all round\n";
        else if (!rep.throughBeam)
          out << cell(f.peakAngleDeg, "%.3f", 9) << cell(rep.peakDb, "%.2f", 8)
              << "   does not pass through the main beam\n";
        else
          out << cell(f.peakAngleDeg, "%.3f", 9) << cell(rep.peakDb, "%.2f", 8) << cell(rep.sidelobeDb, "%.2f", 11)
              << cell(std::isfinite(rep.sidelobeDb) ? f.sidelobeAngleDeg : NaN, "%.3f", 14)
              << cell(f.beamwidth3dbDeg, "%.3f", 13) << cell(f.beamwidthNullDeg, "%.3f", 13) << "\n";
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
        for (const auto* f : these) out << cell(f->path.fixedDeg, con ? "theta=%.1f" : "phi=%.1f", 11);
        out << "\n";
        for (double t : angles) {
          out << cell(t, "%.2f", 7);
          for (const auto* f : these) {
            const double db = levelAt(array, *f, t, ref);
            out << (db < -300 ? std::string(11 - 4, ' ') + "-inf" : cell(db, "%.2f", 11));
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
