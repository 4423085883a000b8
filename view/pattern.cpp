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
#include "view/options.hpp"
#include "view/sphere.hpp"
#include "view/svg.hpp"

namespace kaldo::view {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Elements times directions the integration over the sphere may take.
constexpr double BUDGET = 3e10;
// Samples of a cut at the requested step: 0.001 degree at the finest.
constexpr double MAX_SAMPLES = 360000;

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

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
  if (static_cast<int>(s.size()) < width) s = std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
  return s;
}

double dbOf(double p, double ref) {
  if (!(p > 0)) return -std::numeric_limits<double>::infinity();
  return 10 * std::log10(p / ref);
}

// The plot of the cuts in dB.
std::string plotCuts(const std::string& title, const std::string& subtitle, const std::vector<CutFigures>& cuts,
                     double ref, double from, double to, double floorDb) {
  const double left = 80, top = 66, pw = 760, ph = 400;
  const double legendTop = top + ph + 76;
  const int height = static_cast<int>(legendTop + 22.0 * static_cast<double>(cuts.size()) + 16);
  const int width = static_cast<int>(left + pw + 100);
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
    s << svgText(left - 9, Y(t) + 4.5, num(t, yd), 13, "end");
  }
  s << svgText(left + pw / 2, top + ph + 44, "theta (deg)", 14, "middle");
  s << svgText(left - 52, top + ph / 2, "dB relative to the peak", 14, "middle", "#000",
               "transform=\"rotate(-90 " + num(left - 52, 1) + " " + num(top + ph / 2, 1) + ")\"");
  s << "<clipPath id=\"plot\"><rect x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(pw, 1)
    << "\" height=\"" << num(ph, 1) << "\"/></clipPath>\n";

  for (std::size_t c = 0; c < cuts.size(); ++c) {
    const CutFigures& f = cuts[c];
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
    s << "<polyline clip-path=\"url(#plot)\" fill=\"none\" stroke=\"" << col << "\" stroke-width=\"1.4\" points=\"";
    for (const auto& p : pts) s << num(X(p.first), 2) << "," << num(Y(p.second), 2) << " ";
    s << "\"/>\n";
    if (!f.radiates || f.flat) continue;
    auto inRange = [&](double t) { return t >= from && t <= to; };
    const double peakDb = dbOf(f.peakPower, ref);
    if (inRange(f.peakThetaDeg))
      s << "<path d=\"M " << num(X(f.peakThetaDeg), 1) << " " << num(Y(peakDb) - 3, 1) << " l -5 -9 l 10 0 z\" fill=\""
        << col << "\"/>\n";
    if (std::isfinite(f.beamwidth3dbDeg)) {
      const double y = Y(peakDb - 3.0103);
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
    if (std::isfinite(f.sidelobeDb)) {
      const double db = peakDb + f.sidelobeDb;
      s << "<line x1=\"" << num(left, 1) << "\" y1=\"" << num(Y(db), 1) << "\" x2=\"" << num(left + pw, 1) << "\" y2=\""
        << num(Y(db), 1) << "\" stroke=\"" << col << "\" stroke-width=\"1\" stroke-dasharray=\"6 4\"/>\n";
      if (inRange(f.sidelobeThetaDeg))
        s << "<circle cx=\"" << num(X(f.sidelobeThetaDeg), 1) << "\" cy=\"" << num(Y(db), 1) << "\" r=\"4\" fill=\"none\" stroke=\""
          << col << "\" stroke-width=\"1.5\"/>\n";
      s << svgText(left + pw + 4, Y(db) + 4, fmt("%.2f", f.sidelobeDb) + " dB", 12, "start", col);
    }
  }
  // Legend: the figures of each cut.
  s << svgText(left, legendTop - 8,
               "marks: triangle = peak, bar = -3 dB width, triangles on the floor = first nulls, dashed = highest sidelobe",
               12, "start", "#444");
  for (std::size_t c = 0; c < cuts.size(); ++c) {
    const CutFigures& f = cuts[c];
    std::string line = "phi " + num(f.phiDeg, 2) + ": ";
    if (!f.radiates) line += "no radiation in this cut";
    else if (f.flat) line += "the same level all round";
    else {
      line += "peak at theta " + fmt("%.2f", f.peakThetaDeg) + ", ";
      line += std::isfinite(f.sidelobeDb) ? "sidelobe " + fmt("%.2f", f.sidelobeDb) + " dB" : "no sidelobe";
      line += ", 3 dB width " + (std::isfinite(f.beamwidth3dbDeg) ? fmt("%.3f", f.beamwidth3dbDeg) : std::string("-"));
      line += ", null width " + (std::isfinite(f.beamwidthNullDeg) ? fmt("%.3f", f.beamwidthNullDeg) : std::string("-"));
      line += " (deg)";
    }
    const double y = legendTop + 14 + 22.0 * static_cast<double>(c);
    s << "<line x1=\"" << num(left, 1) << "\" y1=\"" << num(y - 4, 1) << "\" x2=\"" << num(left + 26, 1) << "\" y2=\""
      << num(y - 4, 1) << "\" stroke=\"" << seriesColour(c) << "\" stroke-width=\"3\"/>\n";
    s << svgText(left + 34, y, line, 13, "start");
  }
  s << svgClose();
  return s.str();
}

}  // namespace

int runPattern(const Options& o, std::ostream& out) {
  std::vector<double> phis = numbers(o.get("--phi", "0,90"), "--phi");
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

  std::vector<CutFigures> cuts;
  for (double phi : phis) cuts.push_back(analyseCut(array, phi, step, threads));
  DirectivityResult dir;
  const bool wantDirectivity = !o.has("--no-directivity");
  if (wantDirectivity) {
    std::vector<Vec3d> extra;
    for (const auto& c : cuts)
      if (c.radiates) extra.push_back(cutDirection(c.peakThetaDeg, c.phiDeg));
    if (steered) extra.push_back(steer);
    dir = directivity(array, extra, threads, BUDGET);
  }
  double ref = 0;
  for (const auto& c : cuts) ref = std::max(ref, c.peakPower);
  if (dir.radiates) ref = std::max(ref, dir.peakPower);
  const bool radiates = ref > 0;

  const std::string elementText = pattern.isotropic ? "isotropic elements" : "cos^" + num(pattern.q, 4) + " elements";
  const std::string steerText =
      steered ? "steered to theta " + num(steerT, 3) + ", phi " + num(steerP, 3) : std::string("not steered");

  // The plot is written first, so that it is there even when the printed
  // table is cut short.
  if (!plot.empty()) {
    double fl = floorDb;
    if (!std::isfinite(fl)) {
      double low = 0;
      for (const auto& f : cuts)
        if (std::isfinite(f.sidelobeDb)) low = std::min(low, f.sidelobeDb + dbOf(f.peakPower, ref));
      fl = std::clamp(std::floor((low - 20) / 10) * 10, -100.0, -40.0);
    }
    std::string sub = std::to_string(set.count) + " elements, " + elementText + ", " + steerText;
    if (dir.radiates) sub += "; directivity " + fmt("%.2f", dir.dbi) + " dBi";
    const std::string svg = plotCuts("Pattern of " + set.name, sub, cuts, radiates ? ref : 1.0, from, to, fl);
    writeOutputFile(plot, svg, "plot");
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
      const bool lobed = f.radiates && !f.flat;
      out << (c ? ",\n  " : "\n  ") << "{\"phi_deg\": " << jnum(f.phiDeg)
          << ", \"peak_theta_deg\": " << (f.radiates ? jnum(f.peakThetaDeg) : "null")
          << ", \"peak_db\": " << (f.radiates ? jnum(dbOf(f.peakPower, ref)) : "null")
          << ", \"peak_sidelobe_db\": " << jnum(lobed ? f.sidelobeDb : NaN)
          << ", \"sidelobe_theta_deg\": " << jnum(lobed ? f.sidelobeThetaDeg : NaN)
          << ", \"beamwidth_3db_deg\": " << jnum(lobed ? f.beamwidth3dbDeg : NaN)
          << ", \"half_power_theta_deg\": [" << jnum(f.halfPowerLeftDeg) << ", " << jnum(f.halfPowerRightDeg) << "]"
          << ", \"beamwidth_null_deg\": " << jnum(lobed ? f.beamwidthNullDeg : NaN)
          << ", \"null_theta_deg\": [" << jnum(f.nullLeftDeg) << ", " << jnum(f.nullRightDeg) << "]"
          << ", \"equal_beams_theta_deg\": [";
      for (std::size_t i = 0; i < f.equalBeamsDeg.size(); ++i) out << (i ? ", " : "") << jnum(f.equalBeamsDeg[i]);
      out << "], \"sidelobes\": [";
      for (std::size_t i = 0; i < f.sidelobes.size(); ++i)
        out << (i ? ", " : "") << "{\"theta_deg\": " << jnum(f.sidelobes[i].thetaDeg) << ", \"db\": " << jnum(f.sidelobes[i].db)
            << "}";
      out << "]}";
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
      out << "\n    phi   peak theta    sidelobe    at theta   3 dB width   null width\n";
      out << "    deg          deg          dB         deg          deg          deg\n";
      for (const auto& f : cuts) {
        out << cell(f.phiDeg, "%.2f", 7);
        if (!f.radiates) out << "   no radiation in this cut\n";
        else if (f.flat) out << cell(f.peakThetaDeg, "%.3f", 13) << "   the same level all round\n";
        else
          out << cell(f.peakThetaDeg, "%.3f", 13) << cell(f.sidelobeDb, "%.2f", 12) << cell(f.sidelobeThetaDeg, "%.3f", 12)
              << cell(f.beamwidth3dbDeg, "%.3f", 13) << cell(f.beamwidthNullDeg, "%.3f", 13) << "\n";
        if (!f.equalBeamsDeg.empty()) {
          out << "         other beams at the peak level at theta";
          for (double t : f.equalBeamsDeg) out << " " << fmt("%.3f", t);
          out << "\n";
        }
      }
      out << "\n  theta";
      for (const auto& f : cuts) out << cell(f.phiDeg, "phi=%.1f", 11);
      out << "\n";
      const long rows = std::lround((to - from) / step);
      for (long r = 0; r <= rows; ++r) {
        const double t = std::min(to, from + static_cast<double>(r) * step);
        out << cell(t, "%.2f", 7);
        for (const auto& f : cuts) {
          // The table's thetas are samples of the analysis grid when the steps agree.
          const double kf = (t + 180) / f.stepDeg;
          const long k = std::lround(kf);
          double p;
          if (std::fabs(kf - static_cast<double>(k)) < 1e-6) p = f.power[static_cast<std::size_t>(k) % f.power.size()];
          else {
            Directions d;
            d.add(cutDirection(t, f.phiDeg));
            p = arrayPower(array, d, 1)[0];
          }
          const double db = dbOf(p, ref);
          out << (db < -300 ? std::string(11 - 4, ' ') + "-inf" : cell(db, "%.2f", 11));
        }
        out << "\n";
      }
    }
  }

  if (!plot.empty() && !json) out << "\nWrote " << plot << "\n";
  return 0;
}

}  // namespace kaldo::view
