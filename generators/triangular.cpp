// triangularArray: a trapezoid in the X-Y plane filled on a triangular (staggered) grid.
#include <cmath>

#include "generators/generators.hpp"
#include "generators/shapes_common.hpp"

namespace kaldo {

using shapes::countFits;
using shapes::inches;

void triangularArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  const char* un = unitName(lengthUnit);
  float dx = 0, dy = 0, wl = 0, wu = 0, h = 0, x0 = 0, y0 = 0;
  c.io.put("(' Triangularly Spaced Array within Trapezoid',/,' Enter Spacings: X-axis, Y-axis',A4,' ',$)", {un});
  c.io.read(dx, dy);
  dx = inches(dx, lengthUnit);
  dy = inches(dy, lengthUnit);
  c.io.put("(' Enter Lower, Upper X-axis widths',A4,' ',$)", {un});
  c.io.read(wl, wu);
  wl = inches(wl, lengthUnit);
  wu = inches(wu, lengthUnit);
  c.io.put("(' Enter Y-axis Width',A4,' ',$)", {un});
  c.io.read(h);
  h = inches(h, lengthUnit);
  c.io.put("(' Enter initial position X,Y',A4,' ',$)", {un});
  c.io.read(x0, y0);
  x0 = inches(x0, lengthUnit);
  y0 = inches(y0, lengthUnit);

  if (dx == 0 || dy == 0) {
    shapes::refuse(c, done, " Spacings must not be zero: no elements added");
    return;
  }
  const float nxf = wl / dx + 3.0f;
  const float nyf = h / dy + 3.0f;
  if (!countFits(nxf) || !countFits(nyf)) {
    shapes::refuse(c, done, " Spacings too small for the widths: no elements added");
    return;
  }

  // The start position reduced to its remainder, with the sign of the dividend.
  x0 = x0 - std::trunc(x0 / dx) * dx;
  y0 = y0 - std::trunc(y0 / dy) * dy;
  const int nx = static_cast<int>(nxf);  // columns, from the lower width alone
  const int ny = static_cast<int>(nyf);

  Record r = shapes::startRecord(tmpl, ampDb, phaseDeg);
  shapes::orient(r, 0, 0, 0);
  r.Z = 0;
  count = 0;
  const float halfH = h / 2.0f;
  // A trapezoid of no height has no width anywhere: it holds no element.
  PositionBudget budget;  // rows of no width try every column and keep nothing
  for (int iy = 1; h != 0 && iy <= ny; ++iy) {
    const float y = (-halfH + y0) + static_cast<float>(iy - 1) * dy;
    if (std::fabs(y) > halfH) continue;
    if (!budget.spend(nx)) {
      refuseOversizeLayout(c, done);
      return;
    }
    // Width of the trapezoid at this height; each row is measured from its own left edge.
    const float w = (wl + wu) / 2.0f - (wl - wu) * y / h;
    const float off = (iy % 2 == 1) ? dx / 2.0f : 0.0f;
    for (int ix = 1; ix <= nx; ++ix) {
      const float x = (-w / 2.0f + x0) + static_cast<float>(ix - 1) * dx - off;
      if (!(std::fabs(x) <= w / 2.0f)) continue;  // kept only when inside the row
      r.X = x;
      r.Y = y;
      ++count;
      c.files.write(unit, base + count + 1, r);
    }
  }
  c.io.put("(I4,' Elements Added')", {count});
  done = 1;
}

}  // namespace kaldo
