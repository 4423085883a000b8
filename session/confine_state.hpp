#pragma once
// Working values of the confinement commands that persist between calls.
//
// The answers are kept as typed (current length unit, degrees), so that a null
// value in a free-format answer (",,") keeps the value typed last, in this
// command or an earlier one of the run.
namespace kaldo {

struct ConfineState {
  // ci: the normalising ellipse radii and the direction of the first radius.
  float radiusA = 0, radiusB = 0, firstRadiusDeg = 0;
  // po: the scale factor of the polygon.
  float polygonScale = 0;
  // co,sp: table columns, shift and increase of the curve, element size, side code.
  int columnX = 0, columnY = 0;
  float shiftX = 0, increaseY = 0;
  float sizeX = 0, sizeY = 0;
  int side = 0;
};

}  // namespace kaldo
