/*
 * Renders a sky map as a raster inside vector graphics. The power of each visible cell becomes a
 * colour by its level below the main beam, the cells become an embedded PNG, and axes, beam marks,
 * a lobe list and a colour bar are laid over and around it. Raster and marks meet only through the
 * X and Y mappings, so the image has to fill exactly the square they span. The colour bar repeats
 * the level scale of the pixels, and the two must change together.
 */
#include "render/map_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "render/number_text.hpp"
#include "render/png.hpp"
#include "render/svg.hpp"

namespace kaldo::render {

using pattern::Beam;
using pattern::SkyMap;

std::string mapSvg(const std::string& title, const std::string& subtitle, const SkyMap& m, double rangeDb) {
  const int n = m.grid.n;
  const double side = 512, left = 70, top = 70;
  const double ref = m.main.power;
  // Cells outside the visible region are skipped below and stay white.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(n) * n * 3, 255);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (!m.grid.visible(i, j)) continue;
      const double p = m.power[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)];
      // Zero power has no logarithm, so it gets a level far under any useful floor. With no main
      // beam power, every visible cell ends up there.
      const double db = p > 0 && ref > 0 ? 10 * std::log10(p / ref) : -1e9;
      // Levels are cut at -rangeDb and scaled to 0 to 1. With a range of 40, a hundredth of the
      // main beam's power is -20 dB and gives 0.5. rangeDb must be positive, as it divides here
      // and in the bar's ticks.
      const std::string c = viridis((std::max(db, -rangeDb) + rangeDb) / rangeDb);
      // encodePng takes rows from the top and Y puts v = 1 at the top, so row 0 of the map has to
      // be the one with the largest v for image and axes to agree.
      const std::size_t k = (static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)) * 3;
      // The colour comes as #rrggbb; channel ch is the two hex digits from position 1 + 2 * ch.
      for (int ch = 0; ch < 3; ++ch) rgb[k + static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(std::stoi(c.substr(1 + 2 * ch, 2), nullptr, 16));
    }
  const std::string png = encodePng(n, n, rgb);
  // Wide enough for the title.
  const double titleWidth = 0.62 * 16 * static_cast<double>(title.size()) + left + 20;
  const int width = static_cast<int>(std::max(left + side + 160, titleWidth));
  // The lobe list under the axes takes 20 pixels a row.
  const int height = static_cast<int>(top + side + 70 + 20.0 * static_cast<double>(m.grating.size()));
  auto X = [&](double u) { return left + (u + 1) / 2 * side; };
  // v runs upwards and SVG y downwards: v = 0.5 lands at 70 + 0.25 * 512 = 198.
  auto Y = [&](double v) { return top + (1 - v) / 2 * side; };
  std::ostringstream s;
  s << svgOpen(width, height);
  s << svgText(left, 28, title, 16, "start", "#000", "font-weight=\"bold\"");
  s << svgText(left, 48, subtitle, 13, "start", "#333");
  // The n by n image is stretched over the whole square, and the pixelated style keeps cell edges
  // sharp where smoothing would invent levels between them.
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
  // Half the side is one unit of u or v, so this is the circle where u squared plus v squared is
  // 1.
  s << "<circle cx=\"" << num(X(0), 1) << "\" cy=\"" << num(Y(0), 1) << "\" r=\"" << num(side / 2, 1)
    << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.5\"/>\n";
  s << svgText(left + side / 2, top + side + 44, "u = sin(theta) cos(phi)", 14, "middle");
  s << svgText(left - 44, top + side / 2, "v = sin(theta) sin(phi)", 14, "middle", "#000",
               "transform=\"rotate(-90 " + num(left - 44, 1) + " " + num(top + side / 2, 1) + ")\"");
  // The main beam and the grating lobes.
  if (ref > 0) {
    const double x = X(m.main.u.x), y = Y(m.main.u.y);
    // A wide white cross lies under the red one, so the mark stands out on dark and bright colours
    // alike. The lobe circles do the same.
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
    // Circle label and list row share the index k, which ties them together. The wording follows
    // m.lattice, and the level is relative to the main beam: half its power reads -3.01 dB.
    s << svgText(left, top + side + 70 + 20.0 * static_cast<double>(k),
                 "G" + std::to_string(k + 1) + (m.lattice ? ": grating lobe" : ": other beam") + " at theta " +
                     fmt("%.2f", b.thetaDeg()) + ", phi " +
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
    // 0 dB sits at the top of the bar and -rangeDb at the bottom. With a range of 40, the tick at
    // -10 lies 75 of the 300 pixels down.
    const double y = by + bh * (-t / rangeDb);
    s << "<line x1=\"" << num(bx + bw, 1) << "\" y1=\"" << num(y, 1) << "\" x2=\"" << num(bx + bw + 6, 1) << "\" y2=\""
      << num(y, 1) << "\" stroke=\"#000\"/>\n";
    s << svgText(bx + bw + 9, y + 4.5, num(t, d), 13, "start");
  }
  s << svgClose();
  return s.str();
}

}  // namespace kaldo::render
