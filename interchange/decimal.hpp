#pragma once
// The decimal forms in which kaldo-view exports the words of an element file,
// and the conversions by which it reads them back.
//
// A value of at most 9 significant digits is converted as kaldo converts a
// typed value, in single precision (a position typed * k / F, an angle
// typed * d, an excitation from dB and degrees), so that a value typed into
// kaldo reads back as the very word kaldo stored.  A value of 10 or more
// significant digits is converted in double precision, which reaches every
// word.  Export prints each word in the shortest form of 1 to 9 digits that
// reads back to it, else in 17 digits (more for a phase a hair from a multiple
// of 90 degrees): `export | import` gives back every word exactly.
#include <string>

#include "interchange/elements.hpp"

namespace kaldo::interchange {

// The shortest decimal that reads back as exactly this float.
std::string shortestFloat(float v);

// Words from the texts of table values (numbers already checked).
float positionWord(const std::string& text, const LengthConversion& length);
float angleWord(const std::string& degrees);
void excitationWords(const std::string& ampDb, const std::string& phaseDeg, float& re, float& im);
// The zero excitation (amp_db -Inf) at a phase: zero parts with the signs of
// the cosine and the sine there, so that 0, -0, 180 and -180 give the four
// zeros (+0, +0), (+0, -0), (-0, +0) and (-0, -0).
void zeroExcitationWords(const std::string& phaseDeg, float& re, float& im);

// The texts that read back to the words.
std::string positionText(float word, const LengthConversion& length);
std::string angleText(float word);
// amp_db and phase_deg of a non-zero excitation.
void excitationText(float re, float im, std::string& ampDb, std::string& phaseDeg);
// The phase_deg that gives the signs of a zero excitation's parts back.
std::string zeroExcitationPhase(float re, float im);

}  // namespace kaldo::interchange
