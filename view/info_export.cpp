// The info and export commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "store/units.hpp"
#include "view/array_sum.hpp"
#include "view/commands.hpp"
#include "view/decimal.hpp"
#include "view/elements.hpp"
#include "view/numbers.hpp"

namespace kaldo::view {

namespace {

// The largest distance between two elements (phase radians).
double largestDistance(const std::vector<Record>& el) {
  const std::size_t n = el.size();
  std::vector<double> best(n, 0.0);
  parallelFor(n, n > 2000 ? defaultThreads() : 1, [&](std::size_t i) {
    const std::size_t m = (i % 2 == 0) ? i / 2 : n - 1 - i / 2;
    double b = 0;
    for (std::size_t j = m + 1; j < n; ++j) {
      const double dx = el[j].X - el[m].X, dy = el[j].Y - el[m].Y, dz = el[j].Z - el[m].Z;
      b = std::max(b, dx * dx + dy * dy + dz * dz);
    }
    best[m] = b;
  });
  double b = 0;
  for (double v : best) b = std::max(b, v);
  return std::sqrt(b);
}

}  // namespace

Unit unitOption(const Options& o) {
  Unit u = Unit::Inch;
  const std::string s = o.get("--unit", "in");
  if (!parseUnit(s, u)) throw UsageError{"unknown unit '" + s + "' (in, ft, cm, m or wl)"};
  return u;
}

int runInfo(const Options& o, std::ostream& out) {
  const Unit requested = unitOption(o);
  const ElementSet set = readElementFile(o.file);
  Unit unit = requested;
  std::string note;
  double scale = 0;
  try {
    scale = coordinateScale(set, unit);
  } catch (const InputError&) {
    unit = Unit::Wavelength;
    scale = coordinateScale(set, unit);
    note = " (the frequency gives no wavelength: lengths in wavelengths)";
  }
  const std::string u = unitLabel(unit);
  out << "File         " << set.name << "\n";
  out << "Elements     " << set.count;
  if (set.records - 1 > set.count)
    out << "  (the file holds " << (set.records - 1 - set.count) << " more records past the count, not used)";
  out << "\n";
  out << "Frequency    " << fmt("%.6g", set.freq) << " GHz\n";
  const double k = wavenumberOf(set);
  if (k > 0 && unit != Unit::Wavelength)
    out << "Wavelength   " << fmt("%.6g", TWO_PI * scale) << " " << u << "\n";
  else if (!(k > 0))
    out << "Wavelength   none: the frequency is not positive" << note << "\n";
  if (set.count == 0) {
    out << "The file holds no elements.\n";
    return 0;
  }
  const auto& el = set.elements;
  const char* axis[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; ++a) {
    double lo = 1e300, hi = -1e300;
    for (const auto& r : el) {
      const double c = a == 0 ? r.X : a == 1 ? r.Y : r.Z;
      lo = std::min(lo, c);
      hi = std::max(hi, c);
    }
    out << (a == 0 ? "Extent       " : "             ") << axis[a] << " " << fmt("%.6g", lo * scale) << " .. "
        << fmt("%.6g", hi * scale) << " " << u << "  (" << fmt("%.6g", (hi - lo) * scale) << " " << u;
    if (unit != Unit::Wavelength) out << ", " << fmt("%.4f", (hi - lo) / TWO_PI) << " wavelengths";
    out << ")\n";
  }
  const double d = largestDistance(el);
  out << "Aperture     largest distance between two elements " << fmt("%.6g", d * scale) << " " << u;
  if (unit != Unit::Wavelength) out << " (" << fmt("%.4f", d / TWO_PI) << " wavelengths)";
  out << "\n";
  double lo = 1e300, hi = -1e300;
  int zero = 0;
  for (const auto& r : el) {
    const double db = amplitudeDb(r);
    if (std::isinf(db)) {
      ++zero;
      continue;
    }
    lo = std::min(lo, db);
    hi = std::max(hi, db);
  }
  if (zero == set.count) out << "Amplitude    every element has zero excitation\n";
  else {
    out << "Amplitude    " << fmt("%.2f", lo) << " .. " << fmt("%.2f", hi) << " dB";
    if (zero) out << "  (" << zero << " elements with zero excitation)";
    out << "\n";
  }
  // Pointing: the same when every direction is within 0.01 degree of the first.
  const Direction p0 = pointingOf(el[0]);
  double worst = 1;
  for (const auto& r : el) {
    const Direction p = pointingOf(r);
    const double n0 = std::sqrt(p0.x * p0.x + p0.y * p0.y + p0.z * p0.z), n1 = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    worst = std::min(worst, (p.x * p0.x + p.y * p0.y + p.z * p0.z) / (n0 * n1));
  }
  const double spread = std::acos(std::clamp(worst, -1.0, 1.0)) * 180 / (TWO_PI / 2);
  const double th = std::acos(std::clamp(p0.z, -1.0, 1.0)) * 360 / TWO_PI;
  const double ph = std::atan2(p0.y, p0.x) * 360 / TWO_PI;
  if (spread < 0.01)
    out << "Pointing     all elements point the same way: (" << fmt("%.4f", p0.x) << ", " << fmt("%.4f", p0.y)
        << ", " << fmt("%.4f", p0.z) << "), theta " << fmt("%.2f", th) << " deg, phi " << fmt("%.2f", ph) << " deg\n";
  else
    out << "Pointing     the elements point different ways (conformal array): up to " << fmt("%.2f", spread)
        << " deg from element 1\n";
  return 0;
}

int runExport(const Options& o, std::ostream& out) {
  const Unit unit = unitOption(o);
  const std::string format = o.get("--format", "csv");
  if (format != "csv" && format != "json") throw UsageError{"unknown format '" + format + "' (csv or json)"};
  const ElementSet set = readElementFile(o.file);
  const LengthConversion length = lengthConversion(set, unit);
  const bool json = format == "json";
  // The matrix goes out whole: the pointing direction (row 3) in the columns
  // scripts know, then the element's x and y axes (rows 1 and 2).
  const char* keys[17] = {"x",          "y",          "z",       "amp_db",  "phase_deg", "euler1_deg",
                          "euler2_deg", "euler3_deg", "point_x", "point_y", "point_z",   "xaxis_x",
                          "xaxis_y",    "xaxis_z",    "yaxis_x", "yaxis_y", "yaxis_z"};
  if (!json) {
    out << "n";
    for (const char* k : keys) out << "," << k;
    out << "\n";
  } else {
    out << "[";
  }
  for (std::size_t i = 0; i < set.elements.size(); ++i) {
    const Record& r = set.elements[i];
    std::string v[17] = {positionText(r.X, length), positionText(r.Y, length), positionText(r.Z, length)};
    if (r.Are == 0 && r.Aim == 0) {
      v[3] = json ? "null" : "-Inf";
      v[4] = "0";
    } else {
      excitationText(r.Are, r.Aim, v[3], v[4]);
    }
    v[5] = angleText(r.e1);
    v[6] = angleText(r.e2);
    v[7] = angleText(r.e3);
    for (int c = 0; c < 3; ++c) {
      v[8 + c] = shortestFloat(r.M[mix(3, c + 1)]);
      v[11 + c] = shortestFloat(r.M[mix(1, c + 1)]);
      v[14 + c] = shortestFloat(r.M[mix(2, c + 1)]);
    }
    if (json) {
      out << (i == 0 ? "\n" : ",\n") << "{\"n\": " << (i + 1);
      for (int k = 0; k < 17; ++k) out << ", \"" << keys[k] << "\": " << v[k];
      out << "}";
    } else {
      out << (i + 1);
      for (const auto& x : v) out << "," << x;
      out << "\n";
    }
  }
  if (json) out << (set.elements.empty() ? "]\n" : "\n]\n");
  return 0;
}

}  // namespace kaldo::view
