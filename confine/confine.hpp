#pragma once
// Move commands that keep only the elements of the batch inside a boundary.
namespace kaldo {

struct Ctx;

void confineToEllipse(Ctx& c, int base, int& count, int unit, int lengthUnit);
void confineToRectangle(Ctx& c, int base, int& count, int unit, int lengthUnit);
void confineToPolygon(Ctx& c, int base, int& count, int unit, int lengthUnit);
void confineBySpline(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
