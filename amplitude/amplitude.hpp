#pragma once
// Move commands that post-process the excitations of the batch.
namespace kaldo {

struct Ctx;

// Scales the excitations so that the batch radiates unit total power.
void normalisePower(Ctx& c, int base, int& count, int unit);
// Snaps every amplitude to the nearest of a set of levels in dB; the table goes to the listing.
void quantiseAmplitudes(Ctx& c, int base, int& count, int unit);
// Adds the phase of a spiral (orbital) mode: the mode number times the azimuth.
void imposeSpiralMode(Ctx& c, int base, int& count, int unit);
// Twists the batch about a point by an angle growing with the log of the radius.
void twistBatch(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
