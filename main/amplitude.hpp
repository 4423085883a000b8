#pragma once
// Move commands that post-process the excitations of the batch.
namespace kaldo {

struct Ctx;

void NORMAL(Ctx& c, int base, int& count, int unit);
void QUAMP(Ctx& c, int base, int& count, int unit);
void SPMODE(Ctx& c, int base, int& count, int unit);
void TWISTA(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
