#pragma once
// What the report shows, worked out by the pattern engine: the elements as
// kaldo's listing shows them, the cuts and their figures, the u-v maps of both
// hemispheres, the azimuth/elevation map of the whole sphere (from which the
// radiation pattern's surface is drawn too), and the summary figures.
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"

namespace kaldo::report {

// A tolerance study: trials of the elements as they radiate (the steering in
// their excitations) with random errors and failures.
struct ToleranceStudy {
  pattern::ToleranceErrors errors;
  pattern::ToleranceSettings settings;
  std::string errorText;  // the errors in words
  std::vector<Record> elements;
  std::optional<pattern::ToleranceVector> vector;  // polarised elements: the trials sum their vector fields
};

// A scan study: the array steered to each direction in turn.
struct ScanStudy {
  std::vector<double> thetasDeg, phisDeg;  // the scan angles in each plane phi
  std::function<pattern::PreparedArray(const pattern::Vec3d&)> prepare;  // the array steered to a unit vector
  pattern::PreparedArray lattice;  // the elements prepared isotropic, whose planar grid tells whether they lie on a lattice
  bool polarised = false;          // directivities are co-polar
};

// What the report is asked for: the pattern options of kaldo-view's pattern
// and map commands, and the length unit the elements are shown in; and the
// studies asked for, each a part of its own.
struct ReportRequest {
  std::vector<pattern::CutPath> cuts;       // phi cuts and conical cuts
  double stepDeg = 1;                       // the step the cuts' figures are worked at, degrees
  double fromDeg = -180, toDeg = 180;       // the part of the cuts shown at first, degrees
  double floorDb = std::numeric_limits<double>::quiet_NaN();  // lowest level drawn; NaN: from the sidelobes
  pattern::ElementPattern element;          // the scalar element pattern (with polarised elements, for the quantisation lobes)
  std::string elementText;                  // "cos^1.5 elements", as the pictures say it
  std::vector<std::string> elementNotes;    // what the element pattern files gave
  std::string polarisation;                 // the reference polarisation, "x (Ludwig 3)"; empty without one
  std::optional<pattern::Vec3d> steer;      // the direction the beam is steered to
  std::string steerText;                    // "steered to theta 30, phi 0" or "not steered"
  bool directivity = true;
  pattern::HardwareSteps hardware;          // the phase shifters' and attenuators' steps
  std::string hardwareText;                 // what the steps did, in one line (empty without them)
  interchange::Unit unit = interchange::Unit::Inch;
  int mapSize = 256;                        // pixels across each u-v map
  double rangeDb = 40;                      // span of the maps' colours, dB
  int threads = 1;
  std::string generator;                    // the program and version that wrote the report
  std::optional<ToleranceStudy> tolerance;
  std::optional<ScanStudy> scan;
};

// One element as the listing shows it: position in the unit, amplitude (dB),
// phase and Euler angles (degrees), each the single-precision value the
// listing prints; and its pointing direction and x axis (rows 3 and 1 of its
// orientation matrix).
struct ElementRow {
  float x = 0, y = 0, z = 0, ampDb = 0, phaseDeg = 0, euler[3] = {0, 0, 0};
  pattern::Vec3d pointing, xAxis;
};

// A beam of the maps, with its level relative to the main beam (dB).
struct MarkedBeam {
  pattern::Beam beam;
  double db = 0;
};

struct ReportContent {
  ReportRequest request;
  std::string fileName;
  int count = 0;
  float freqGHz = 0;
  std::string unitLabel;             // "cm", or "wavelengths"
  double scale = 1;                  // a stored coordinate (phase radians) times scale is the length in the unit
  double wavelength = 0;             // in the unit
  pattern::ArraySummary summary;     // of the elements; stored coordinates
  std::vector<ElementRow> elements;  // element n is elements[n - 1]
  double arrowLength = 1;            // of the pointing and x-axis arrows, in the unit
  pattern::PatternAnalysis analysis;
  double floorDb = -40;              // lowest level of the cut plots and the surface, dB
  pattern::TaperFigures taper;      // of the excitations radiated, over the elements that radiate
  std::vector<pattern::QuantisationLobe> quantisationLobes;  // of the phase steps, when there are any
  pattern::Vec3d mainBeam;           // its direction: the peak on the sphere, or the highest of the maps' beams
  pattern::SkyMap front, rear;       // u-v maps of the two hemispheres
  // Of the front hemisphere as kaldo-view map lists them: on a planar lattice
  // every grating lobe in view (front.lattice), else the other beams within
  // front.otherBeamsDb of the main beam.
  std::vector<MarkedBeam> gratingLobes;
  // Behind the array: its strongest beam when within rear.otherBeamsDb of the
  // main beam, and that hemisphere's grating lobes or other beams.
  std::vector<MarkedBeam> rearBeams;
  pattern::AngleMap azEl;            // azimuth by elevation, the whole sphere; also the surface's samples
  std::optional<pattern::ToleranceResult> tolerance;  // of the study, when asked for
  std::optional<pattern::ScanResult> scan;            // of the study, when asked for
};

// Works out the report of an element set.  excitations are the elements as
// they radiate: the file's, or with the hardware's steps those the hardware
// sets (the steering in them); array is them prepared with the request's
// element pattern (and its steering, without the steps).  Throws
// interchange::InputError when the file's frequency gives no wavelength for
// the unit asked for.
ReportContent workOutReport(const interchange::ElementSet& set, const std::vector<Record>& excitations,
                            const pattern::PreparedArray& array, const ReportRequest& request);

}  // namespace kaldo::report
