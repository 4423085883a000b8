#pragma once
// Small pieces shared by the triangular, cap, cone, spherical and icosahedron
// generators.
#include <cmath>
#include <string_view>

#include "session/context.hpp"
#include "store/record.hpp"
#include "store/units.hpp"

namespace kaldo::shapes {

// pi as these generators hold it in single precision.
constexpr float PI = 3.1415927f;

// The largest count of grid positions along one line, or of elements in one
// ring, that a layout may ask for.  Far beyond anything an element file can
// hold; it keeps every count a plain int and every running radius growing (a
// radius advanced by a step of less than 2^-24 of itself would stand still).
constexpr float MAX_LINE_COUNT = 16777216.0f;

// True when v (a count before truncation) can be taken as a line or ring count.
inline bool countFits(float v) { return std::fabs(v) < MAX_LINE_COUNT; }

// The first record of a batch: a copy of the template with the batch's
// excitation.
inline Record startRecord(const Record& tmpl, float ampDb, float phaseDeg) {
  Record r = tmpl;
  excitationOf(ampDb, phaseDeg, r.Are, r.Aim);
  return r;
}

// A typed length in inches.
inline float inches(float typed, int lengthUnit) { return typed / unitFactor(lengthUnit); }

// Sets the orientation words of r from three Euler angles (Z, new Y, new Z).
inline void orient(Record& r, float e1, float e2, float e3) {
  r.e1 = e1;
  r.e2 = e2;
  r.e3 = e3;
  r.M = orientationOf(e1, e2, e3);
}

// A layout that cannot be made: the reason on the console, and the directive
// ends as one that was not carried out.
inline void refuse(Ctx& c, int& done, std::string_view why) {
  c.io.line(why);
  done = 0;
}

// Prompts with a layout whose one item is the unit name, reads one length in
// the length unit and returns it in inches.
inline float askLength(Ctx& c, std::string_view layout, int lengthUnit) {
  c.io.put(layout, {unitName(lengthUnit)});
  float v = 0;
  c.io.read(v);
  return inches(v, lengthUnit);
}

// The angular step of the spherical generators: " Enter spacing: 1 length,
// 2 Degrees ", then a spacing along the sphere (made an angle through the
// sphere radius, 0 for a radius that is not above 0) or an angle in degrees.
// Returns the step in radians.
inline float askSphereStep(Ctx& c, float sphereRadius, int lengthUnit) {
  int mode = 0;
  c.io.put("(' Enter spacing: 1 length, 2 Degrees ',$)");
  c.io.readChecked(oneOf(mode, {1, 2}, " The spacing must be 1 (a length) or 2 (degrees)"), mode);
  float step = 0;
  if (mode == 1) {
    const float s = askLength(c, "(' Enter spacing between elements',A4,' ',$)", lengthUnit);
    step = sphereRadius > 0 ? s / sphereRadius : 0.0f;
  } else {
    c.io.put("(' Enter angle increment ',$)");
    c.io.read(step);
    step *= DEG;
  }
  return step;
}

}  // namespace kaldo::shapes
