// The move command that shifts every element of the batch by one vector: in
// the plane (mode 1) or in general.
#include "session/context.hpp"
#include "store/units.hpp"
#include "transforms/transforms.hpp"

namespace kaldo {

void translateBatch(Ctx& c, int base, int& count, int mode, int unit, int lengthUnit) {
  const float F = unitFactor(lengthUnit);
  float dx = 0, dy = 0, dz = 0;
  if (mode == 1) {
    c.io.put("(' Enter Translation X,Y ',A4,' ',$)", {unitName(lengthUnit)});
    c.io.read(dx, dy);
    dx = dx / F;
    dy = dy / F;
    dz = 0.0f;
  } else {
    c.io.put("(' Enter Translation X,Y,Z ',A4,' ',$)", {unitName(lengthUnit)});
    c.io.read(dx, dy, dz);
    dx = dx / F;
    dy = dy / F;
    dz = dz / F;
  }
  Record r;
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    r.X = r.X + dx;
    r.Y = r.Y + dy;
    r.Z = r.Z + dz;
    c.files.write(unit, base + k + 1, r);
  }
}

}  // namespace kaldo
