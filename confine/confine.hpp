#pragma once
// Move commands that keep only the elements of the batch inside a boundary.
namespace kaldo {

struct Ctx;

// Keeps the elements inside an ellipse (radii in the length unit, direction in degrees).
void confineToEllipse(Ctx& c, int base, int& count, int unit, int lengthUnit);
// Keeps the elements inside a rectangle.
void confineToRectangle(Ctx& c, int base, int& count, int unit, int lengthUnit);
// Keeps the elements inside a polygon read from a file and scaled.
void confineToPolygon(Ctx& c, int base, int& count, int unit, int lengthUnit);
// Removes the elements above or below a spline through a table of points.
void confineBySpline(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
