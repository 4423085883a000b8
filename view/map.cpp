// The map command: |F|^2 in dB over the u-v plane of the front hemisphere.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "view/array_sum.hpp"
#include "view/commands.hpp"
#include "view/elements.hpp"
#include "view/files.hpp"
#include "view/numbers.hpp"
#include "view/options.hpp"
#include "view/png.hpp"
#include "view/sphere.hpp"
#include "view/svg.hpp"

namespace kaldo::view {

namespace {

// Beams within this many dB of the main beam count as grating lobes.
constexpr double GRATING_DB = 3.0;

struct Beam {
  Vec3d u;
  double power = 0;
  double thetaDeg() const { return std::acos(std::clamp(u.z, -1.0, 1.0)) * 180 / PI; }
  // Azimuth, 0 at the zenith; a -0.00 is shown as 0.00.
  double phiDeg() const {
    if (std::hypot(u.x, u.y) < 1e-7) return 0.0;
    const double p = std::atan2(u.y, u.x) * 180 / PI;
    return std::fabs(p) < 5e-3 ? 0.0 : p;
  }
};

// The u-v grid: pixel (i, j) has its centre at u = -1 + (i + 1/2) 2/n, v = 1 - (j + 1/2) 2/n.
struct Grid {
  int n = 256;
  double u(int i) const { return -1 + (i + 0.5) * 2.0 / n; }
  double v(int j) const { return 1 - (j + 0.5) * 2.0 / n; }
  bool visible(int i, int j) const { return u(i) * u(i) + v(j) * v(j) < 1; }
};

// The map's numbers: the power of every visible pixel, the main beam and the
// grating lobes.
struct SkyMap {
  Grid grid;
  std::vector<double> power;  // n x n, row by row from the top; 0 outside the unit circle
  Beam main;
  std::vector<Beam> grating;
};

SkyMap computeSkyMap(const PreparedArray& array, int size, const Vec3d* steer, int threads) {
  SkyMap m;
  m.grid.n = size;
  const Grid& g = m.grid;
  const std::size_t n = static_cast<std::size_t>(size);
  m.power.assign(n * n, 0.0);
  Directions d;
  std::vector<std::size_t> where;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i)
      if (g.visible(i, j)) {
        const double u = g.u(i), v = g.v(j);
        d.add({u, v, std::sqrt(std::max(0.0, 1 - u * u - v * v))});
        where.push_back(static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i));
      }
  const auto p = arrayPower(array, d, threads);
  for (std::size_t k = 0; k < p.size(); ++k) m.power[where[k]] = p[k];

  // Local maxima of the pixels (ties broken by position), the steering direction
  // too, refined; the highest is the main beam.
  auto at = [&](int i, int j) { return m.power[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)]; };
  double top = 0;
  for (double v : m.power) top = std::max(top, v);
  if (!(top > 0)) return m;
  std::vector<Vec3d> cand;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      if (!g.visible(i, j)) continue;
      const double c = at(i, j);
      // Only beams that can reach the grating level are worth refining.
      if (c < top * std::pow(10.0, -(GRATING_DB + 3) / 10)) continue;
      bool peak = true;
      for (int dj = -1; dj <= 1 && peak; ++dj)
        for (int di = -1; di <= 1 && peak; ++di) {
          if (!di && !dj) continue;
          const int a = i + di, b = j + dj;
          if (a < 0 || b < 0 || a >= size || b >= size || !g.visible(a, b)) continue;
          const double o = at(a, b);
          if (o > c || (o == c && (dj < 0 || (dj == 0 && di < 0)))) peak = false;
        }
      if (peak) {
        const double u = g.u(i), v = g.v(j);
        cand.push_back({u, v, std::sqrt(std::max(0.0, 1 - u * u - v * v))});
      }
    }
  if (steer && steer->z > 0) cand.push_back(*steer);
  std::vector<double> cp;
  refinePeaks(array, cand, cp, 1.0 / size, threads);
  std::vector<Beam> beams;
  for (std::size_t k = 0; k < cand.size(); ++k) {
    if (cand[k].z < 0) continue;  // wandered over the horizon
    // Candidates that climbed to the same top are one beam.
    bool seen = false;
    for (auto& b : beams)
      if (std::hypot(b.u.x - cand[k].x, b.u.y - cand[k].y) < 1.5 / size) {
        if (cp[k] > b.power) b = {cand[k], cp[k]};
        seen = true;
      }
    if (!seen) beams.push_back({cand[k], cp[k]});
  }
  if (beams.empty()) return m;
  std::sort(beams.begin(), beams.end(), [](const Beam& a, const Beam& b) { return a.power > b.power; });
  m.main = beams.front();
  // Of beams at one level, the one nearest the steering direction (or broadside) is the main one.
  const Vec3d aim = steer && steer->z > 0 ? *steer : Vec3d{0, 0, 1};
  for (const auto& b : beams)
    if (b.power >= m.main.power * (1 - 1e-6) && dot(b.u, aim) > dot(m.main.u, aim)) m.main = b;
  for (const auto& b : beams)
    if (&b != &m.main && !(b.u.x == m.main.u.x && b.u.y == m.main.u.y) &&
        b.power >= m.main.power * std::pow(10.0, -GRATING_DB / 10))
      m.grating.push_back(b);
  return m;
}

std::string mapSvg(const std::string& title, const std::string& subtitle, const SkyMap& m, double rangeDb) {
  const int n = m.grid.n;
  const double side = 512, left = 70, top = 70;
  const double ref = m.main.power;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(n) * n * 3, 255);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (!m.grid.visible(i, j)) continue;
      const double p = m.power[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)];
      const double db = p > 0 && ref > 0 ? 10 * std::log10(p / ref) : -1e9;
      const std::string c = viridis((std::max(db, -rangeDb) + rangeDb) / rangeDb);
      const std::size_t k = (static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)) * 3;
      for (int ch = 0; ch < 3; ++ch) rgb[k + static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(std::stoi(c.substr(1 + 2 * ch, 2), nullptr, 16));
    }
  const std::string png = encodePng(n, n, rgb);
  // Wide enough for the title.
  const double titleWidth = 0.62 * 16 * static_cast<double>(title.size()) + left + 20;
  const int width = static_cast<int>(std::max(left + side + 160, titleWidth));
  const int height = static_cast<int>(top + side + 70 + 20.0 * static_cast<double>(m.grating.size()));
  auto X = [&](double u) { return left + (u + 1) / 2 * side; };
  auto Y = [&](double v) { return top + (1 - v) / 2 * side; };
  std::ostringstream s;
  s << svgOpen(width, height);
  s << svgText(left, 28, title, 16, "start", "#000", "font-weight=\"bold\"");
  s << svgText(left, 48, subtitle, 13, "start", "#333");
  s << "<image x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(side, 1) << "\" height=\""
    << num(side, 1) << "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" href=\"data:image/png;base64,"
    << base64(png) << "\"/>\n";
  // Axes, ticks and the unit circle (the edge of the visible region).
  s << "<rect x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(side, 1) << "\" height=\""
    << num(side, 1) << "\" fill=\"none\" stroke=\"#000\"/>\n";
  for (double t : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
    s << "<line x1=\"" << num(X(t), 1) << "\" y1=\"" << num(top + side, 1) << "\" x2=\"" << num(X(t), 1) << "\" y2=\""
      << num(top + side + 6, 1) << "\" stroke=\"#000\"/>\n";
    s << svgText(X(t), top + side + 21, num(t, 1), 13, "middle");
    s << "<line x1=\"" << num(left - 6, 1) << "\" y1=\"" << num(Y(t), 1) << "\" x2=\"" << num(left, 1) << "\" y2=\""
      << num(Y(t), 1) << "\" stroke=\"#000\"/>\n";
    s << svgText(left - 9, Y(t) + 4.5, num(t, 1), 13, "end");
  }
  s << "<line x1=\"" << num(X(-1), 1) << "\" y1=\"" << num(Y(0), 1) << "\" x2=\"" << num(X(1), 1) << "\" y2=\""
    << num(Y(0), 1) << "\" stroke=\"#fff\" stroke-opacity=\"0.35\"/>\n";
  s << "<line x1=\"" << num(X(0), 1) << "\" y1=\"" << num(Y(-1), 1) << "\" x2=\"" << num(X(0), 1) << "\" y2=\""
    << num(Y(1), 1) << "\" stroke=\"#fff\" stroke-opacity=\"0.35\"/>\n";
  s << "<circle cx=\"" << num(X(0), 1) << "\" cy=\"" << num(Y(0), 1) << "\" r=\"" << num(side / 2, 1)
    << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.5\"/>\n";
  s << svgText(left + side / 2, top + side + 44, "u = sin(theta) cos(phi)", 14, "middle");
  s << svgText(left - 44, top + side / 2, "v = sin(theta) sin(phi)", 14, "middle", "#000",
               "transform=\"rotate(-90 " + num(left - 44, 1) + " " + num(top + side / 2, 1) + ")\"");
  // The main beam and the grating lobes.
  if (ref > 0) {
    const double x = X(m.main.u.x), y = Y(m.main.u.y);
    s << "<path d=\"M " << num(x - 8, 1) << " " << num(y, 1) << " h 16 M " << num(x, 1) << " " << num(y - 8, 1)
      << " v 16\" stroke=\"#fff\" stroke-width=\"4\"/>\n";
    s << "<path d=\"M " << num(x - 8, 1) << " " << num(y, 1) << " h 16 M " << num(x, 1) << " " << num(y - 8, 1)
      << " v 16\" stroke=\"#d62728\" stroke-width=\"2\"/>\n";
  }
  for (std::size_t k = 0; k < m.grating.size(); ++k) {
    const Beam& b = m.grating[k];
    const double x = X(b.u.x), y = Y(b.u.y);
    s << "<circle cx=\"" << num(x, 1) << "\" cy=\"" << num(y, 1) << "\" r=\"9\" fill=\"none\" stroke=\"#fff\" stroke-width=\"4\"/>\n";
    s << "<circle cx=\"" << num(x, 1) << "\" cy=\"" << num(y, 1) << "\" r=\"9\" fill=\"none\" stroke=\"#d62728\" stroke-width=\"2\"/>\n";
    s << svgText(x + 12, y - 8, "G" + std::to_string(k + 1), 12, "start", "#d62728");
    s << svgText(left, top + side + 70 + 20.0 * static_cast<double>(k),
                 "G" + std::to_string(k + 1) + ": grating lobe at theta " + fmt("%.2f", b.thetaDeg()) + ", phi " +
                     fmt("%.2f", b.phiDeg()) + " (u " + fmt("%.4f", b.u.x) + ", v " + fmt("%.4f", b.u.y) + "), " +
                     fmt("%.2f", 10 * std::log10(b.power / ref)) + " dB",
                 13, "start");
  }
  // Colour bar.
  const double bx = left + side + 40, bw = 22, bh = 300, by = top + 10;
  s << svgText(bx - 4, by - 14, "dB", 13, "start");
  s << colourBarSlices(bx, by, bw, bh);
  s << "<rect x=\"" << num(bx, 1) << "\" y=\"" << num(by, 1) << "\" width=\"" << num(bw, 1) << "\" height=\""
    << num(bh, 1) << "\" fill=\"none\" stroke=\"#000\"/>\n";
  double step;
  const auto ticks = niceTicks(-rangeDb, 0, 5, step);
  const int d = tickDecimals(step);
  for (double t : ticks) {
    const double y = by + bh * (-t / rangeDb);
    s << "<line x1=\"" << num(bx + bw, 1) << "\" y1=\"" << num(y, 1) << "\" x2=\"" << num(bx + bw + 6, 1) << "\" y2=\""
      << num(y, 1) << "\" stroke=\"#000\"/>\n";
    s << svgText(bx + bw + 9, y + 4.5, num(t, d), 13, "start");
  }
  s << svgClose();
  return s.str();
}

}  // namespace

int runMap(const Options& o, std::ostream& out) {
  const std::string file = o.get("-o", "");
  if (file.empty()) throw UsageError{"map needs -o MAP.svg"};
  const ElementPattern pattern = elementOption(o);
  const SteerDirection steer = directionOption(o, "--steer");
  const int threads = threadsOption(o);
  const double rangeDb = number(o.get("--range-db", "40"), "--range-db");
  if (!(rangeDb >= 1 && rangeDb <= 300)) throw UsageError{"--range-db takes a span from 1 to 300 dB"};
  const double size = number(o.get("--size", "256"), "--size");
  if (!(size >= 16 && size <= 2048) || size != std::floor(size))
    throw UsageError{"--size takes a whole number of pixels from 16 to 2048"};
  refuseOutputOverInput(file, {o.file});
  const ElementSet set = readElementFile(o.file);
  const PreparedArray array = prepareArray(set.elements, pattern, steer.given ? &steer.u : nullptr);
  const SkyMap m = computeSkyMap(array, static_cast<int>(size), steer.given ? &steer.u : nullptr, threads);

  const std::string elementText = pattern.isotropic ? "isotropic elements" : "cos^" + num(pattern.q, 4) + " elements";
  std::string sub = std::to_string(set.count) + " elements, " + elementText + ", " +
                    (steer.given ? "steered to theta " + num(steer.thetaDeg, 3) + ", phi " + num(steer.phiDeg, 3)
                                 : std::string("not steered")) +
                    "; dB relative to the main beam";
  writeOutputFile(file, mapSvg("Map of " + set.name + ", front hemisphere", sub, m, rangeDb), "map");
  out << "Wrote " << file << ": " << m.grid.n << " x " << m.grid.n << " map of the front hemisphere";
  if (!(m.main.power > 0)) {
    out << "; the array radiates nothing there\n";
    return 0;
  }
  out << ", main beam at theta " << fmt("%.2f", m.main.thetaDeg()) << ", phi " << fmt("%.2f", m.main.phiDeg()) << "\n";
  if (m.grating.empty()) {
    out << "No grating lobes inside the visible region.\n";
  } else {
    out << "Grating lobes inside the visible region (within " << num(GRATING_DB, 1) << " dB of the main beam):\n";
    for (std::size_t k = 0; k < m.grating.size(); ++k) {
      const Beam& b = m.grating[k];
      out << "  G" << (k + 1) << "  theta " << fmt("%7.2f", b.thetaDeg()) << "  phi " << fmt("%7.2f", b.phiDeg())
          << "  u " << fmt("%7.4f", b.u.x) << "  v " << fmt("%7.4f", b.u.y) << "  " << fmt("%6.2f", 10 * std::log10(b.power / m.main.power))
          << " dB\n";
    }
  }
  return 0;
}

}  // namespace kaldo::view
