#pragma once
// The pattern at the prompt: "pa" at " kaldo: " summarises what the element
// file radiates, "pa" at " move: " what the batch would radiate once merged.
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "store/record.hpp"

namespace kaldo {

struct Ctx;

// The most field evaluations (elements times directions) one summary may
// take: a few seconds of this machine.  The directivity's own budget lies
// within it.
inline constexpr double PATTERN_WORK = 6e10;

// What the summary is asked for.
struct PatternRequest {
  pattern::ElementPattern element;
  bool steered = false;
  double steerThetaDeg = 0, steerPhiDeg = 0;
  pattern::Vec3d steer;  // the unit vector of the steering direction
  std::string svgFile;   // the cuts' picture; none when empty
  double work = PATTERN_WORK;  // the most field evaluations the summary may take
};

// The figures of a pattern summary.  Angles are degrees; levels dB relative to
// the main beam.
struct PatternSummary {
  int elements = 0;
  bool radiates = false;   // false for no elements or all excitations zero
  bool tooLarge = false;   // the cuts and the map of the hemisphere would take more than the work allowed
  pattern::DirectivityResult directivity;  // its peak is the main beam
  double taperEfficiency = 0;  // (sum of |w|)^2 / (N sum of |w|^2): 1 for a uniform array
  // The principal cuts through the main beam: at broadside the phi 0 and
  // phi 90 cuts, elsewhere the phi cut and the conical cut through the beam.
  std::vector<pattern::CutFigures> cuts;
  double mainBeamPower = 0;  // |F|^2 of the main beam, the cuts' reference
  pattern::SkyMap sky;       // the front hemisphere, its main beam and grating lobes
};

// The summary of the elements (stored coordinates: positions in phase
// radians), worked with the given number of threads.
PatternSummary summarisePattern(const std::vector<Record>& elements, const PatternRequest& request, int threads);

// The report of each principal cut against the main beam.
std::vector<pattern::CutReport> cutReports(const PatternSummary& s);

// "pa" at " kaldo: ": the pattern of the element file.
void patternOfFile(Ctx& c);
// "pa" at " move: ": the pattern of the batch as it would merge with a final
// rotation of 0.  Nothing is written.
void patternOfBatch(Ctx& c, int base, int count, int unit);

}  // namespace kaldo
