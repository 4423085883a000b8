#pragma once
// Move commands that keep only the elements of the batch inside a boundary.
namespace kaldo {

struct Ctx;

void CIRCU(Ctx& c, int base, int& count, int unit, int lengthUnit);
void RECCUT(Ctx& c, int base, int& count, int unit, int lengthUnit);
void POLYCUT(Ctx& c, int base, int& count, int unit, int lengthUnit);
void CONSPL(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
