#pragma once
// Move commands that post-process the excitations of the batch.
namespace kaldo {

struct Ctx;

void normalisePower(Ctx& c, int base, int& count, int unit);
void quantiseAmplitudes(Ctx& c, int base, int& count, int unit);
void imposeSpiralMode(Ctx& c, int base, int& count, int unit);
void twistBatch(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
