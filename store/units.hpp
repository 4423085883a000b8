#pragma once
// Length units, wavenumber and the conversions between typed values and the
// fields of an element record.
#include "geometry/types.hpp"

namespace kaldo {

// The degree factor: pi/180 held in single precision.
constexpr float DEG = 0.017453292f;

// Wavenumber in radians per inch per GHz.
constexpr float WAVENUMBER_PER_GHZ = 0.5323447f;

inline float wavenumber(float freqGHz) { return WAVENUMBER_PER_GHZ * freqGHz; }

// Length unit 1..4: its four-character name and its factor (units per inch).
const char* unitName(int lengthUnit);
float unitFactor(int lengthUnit);
inline bool validLengthUnit(int lengthUnit) { return lengthUnit >= 1 && lengthUnit <= 4; }

// Excitation from amplitude (dB) and phase (degrees).
void excitationOf(float ampDb, float phaseDeg, float& re, float& im);
// Amplitude in dB and phase in degrees (-180..180) of an excitation.
float ampDbOf(float re, float im);
float phaseDegOf(float re, float im);

// The orientation matrix of three Euler angles (radians) about Z, new Y, new Z.
Mat3 orientationOf(float e1, float e2, float e3);

}  // namespace kaldo
