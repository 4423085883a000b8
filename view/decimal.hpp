#pragma once
// The decimal forms in which kaldo-view exports the words of an element file,
// and the conversions by which it reads them back.  Export prints each value in
// the shortest form that reads back to its word: exactly, or, for a value of at
// most 6 significant digits (as a person types it), to within one unit in the
// last place of single precision.
#include <string>

namespace kaldo::view {

// The shortest decimal that reads back as exactly this float.
std::string shortestFloat(float v);

// How many representable floats lie between a and b (0 when equal).
long ulpsApart(float a, float b);

// Words from exported values.  scale turns a stored coordinate into the unit.
float positionWord(double shown, double scale);
float angleWord(double degrees);
void excitationWords(double ampDb, double phaseDeg, float& re, float& im);

// Shortest exported forms of the words.
std::string positionText(float word, double scale);
std::string angleText(float word);
// amp_db and phase_deg of a non-zero excitation.
void excitationText(float re, float im, std::string& ampDb, std::string& phaseDeg);

}  // namespace kaldo::view
