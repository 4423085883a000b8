#pragma once
// The excitations as the hardware sets them: phase shifters of a few bits
// (with an optional seeded dither), attenuators of a few bits in steps of a
// given size, and the quantisation lobes that the phase steps raise.
#include <cstdint>
#include <vector>

#include "pattern/array_sum.hpp"
#include "store/record.hpp"

namespace kaldo::pattern {

struct HardwareSteps {
  int phaseBits = 0;       // 0: phases as designed; else steps of 360 / 2^bits degrees
  bool dither = false;     // a seeded offset per element added before the phase is stepped and taken off after
  std::uint64_t seed = 1;  // of the dither
  int attenBits = 0;       // 0: amplitudes as designed; else 2^bits settings below the largest amplitude
  double attenLsbDb = 0;   // the attenuator's step, dB
  bool any() const { return phaseBits > 0 || attenBits > 0; }
};

// What the steps did to the excitations.
struct StepsApplied {
  double rmsPhaseErrorDeg = 0;      // over the elements that radiate
  double rmsAmplitudeErrorDb = 0;   // likewise
  int elementsAtFullAttenuation = 0;  // elements below the attenuator's range, set to its last step
};

// Sets each excitation to what the hardware can set: the phase (design plus
// steering, as held in the record) to the nearest of 2^phaseBits steps, after
// the element's dither offset is added, the offset then taken off; the
// amplitude to the largest amplitude attenuated by a whole number of steps,
// from 0 to 2^attenBits - 1.  A zero excitation stays zero.  The dither offset
// of element n is uniform over one phase step, drawn from the seed in element
// order.
StepsApplied applyHardwareSteps(std::vector<Record>& elements, const HardwareSteps& steps);

// A quantisation lobe: the phase error of a linear ramp stepped with B bits is
// periodic, and its harmonics m radiate as beams steered to (1 + m 2^B) u_s,
// of about 1 / |1 + m 2^B| of the beam's field.
struct QuantisationLobe {
  int order = 0;                   // m
  double expectedDb = 0;           // -20 log10 |1 + m 2^B|
  bool inView = false;             // its beam lies within the visible region (aliased by the lattice if need be)
  Vec3d direction;                 // where it falls (when in view)
  double levelDb = 0;              // the stepped pattern's level there, relative to the main beam
};

// The lobes of orders -1, 1, -2 and 2 of an array whose main beam points at u
// (a unit vector), its phases stepped with phaseBits bits: where the beam of
// each harmonic falls (the amplitudes of designed, the elements before the
// steps, steered to the vector (1 + m 2^B) u), and the level of the stepped
// array (stepped) there, relative to its main beam of |F|^2 mainPower.
std::vector<QuantisationLobe> quantisationLobes(const std::vector<Record>& designed, const ElementPattern& pattern,
                                                const PreparedArray& stepped, const Vec3d& u, int phaseBits,
                                                double mainPower, int threads);

}  // namespace kaldo::pattern
