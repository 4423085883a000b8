#pragma once
// Options shared by several kaldo-view commands.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "view/commands.hpp"

namespace kaldo::view {

// A finite number; what names the option in the message.
double number(const std::string& text, const std::string& what);

// A comma-separated list of finite numbers.
std::vector<double> numbers(const std::string& text, const std::string& what);


// The element models of --element (isotropic, cos:Q, dipole:x, dipole:y or an
// element pattern file), --element-map MAP.csv and --pol x|y|rhcp|lhcp.  The
// field is a vector with polarised elements (a dipole, a file, a map) or a
// reference polarisation (cos:Q is then polarised along each element's x
// axis); without, isotropic and cos:Q are the scalar patterns.
struct ElementChoice {
  pattern::ElementPattern scalar;     // the scalar pattern, when the field is no vector
  pattern::PolarisedElement builtIn;  // the built-in polarised model of --element
  std::string file;                   // --element FILE
  std::string elementArg;             // --element as given
  std::string mapFile;                // --element-map
  bool vector = false;
  bool polarisationGiven = false;     // --pol: the figures are those of the co-polar part
  pattern::Polarisation reference = pattern::Polarisation::X;
  std::string text;                   // how the headers and subtitles name the elements
};
ElementChoice elementChoice(const Options& o);

// The polarised models of the choice, the pattern files and the map read at
// the element file's frequency (a note on each in notes), and each element's
// model.  Empty when the field is no vector.
struct LoadedElements {
  std::vector<pattern::PolarisedElement> models;
  std::vector<int> modelOf;
};
LoadedElements loadElements(const ElementChoice& choice, const interchange::ElementSet& set, std::vector<std::string>& notes);

// The array of the excitations with the loaded models (or the scalar pattern).
pattern::PreparedArray prepareLoaded(const ElementChoice& choice, const LoadedElements& loaded,
                                     const std::vector<Record>& excitations, const pattern::Vec3d* steer);

// The array of the excitations with the elements of the choice: the pattern
// files and the map read at the element file's frequency, a note on each in
// notes.  With a reference polarisation the array's power is its co-polar
// part.
pattern::PreparedArray prepareElements(const ElementChoice& choice, const interchange::ElementSet& set,
                                       const std::vector<Record>& excitations, const pattern::Vec3d* steer,
                                       std::vector<std::string>& notes);

// --threads N (default: all hardware threads).
int threadsOption(const Options& o);

// A direction THETA,PHI in degrees given by the named option.
struct SteerDirection {
  bool given = false;
  double thetaDeg = 0, phiDeg = 0;
  pattern::Vec3d u;
};
SteerDirection directionOption(const Options& o, const std::string& name);

// The cuts of --phi (phi cuts, 0 and 90 when absent) and --conical (conical
// cuts), the step of their samples (--step), the part of them shown (--range)
// and the lowest level drawn (--floor; NaN when absent), as the pattern and
// report commands read them.
struct CutOptions {
  std::vector<pattern::CutPath> paths;  // the phi cuts, then the conical cuts
  double stepDeg = 1;
  double fromDeg = -180, toDeg = 180;
  double floorDb = 0;
};
CutOptions cutOptions(const Options& o);

// The angles of the printed table: from the range's start to its end at the step.
std::vector<double> tableAngles(const CutOptions& cuts);

// Throws interchange::InputError, naming the file, when a cut of the array
// would need more samples than are worked: an array far too many wavelengths
// across for its lobes to be resolved.
void checkCutSampling(const pattern::PreparedArray& array, const CutOptions& cuts, const std::string& file);

// The tolerance study of --trials, --seed, --percentile, --amp-sigma,
// --phase-sigma, --position-sigma (in the unit), --fail and --fail-count.
struct ToleranceOptions {
  pattern::ToleranceSettings settings;
  pattern::ToleranceErrors errors;  // positionSigma in phase radians once setPositionErrors has run
  double positionSigma = 0;         // as given, in the unit
  interchange::Unit unit = interchange::Unit::Inch;
  bool asked = false;               // an option of the study was given
};
ToleranceOptions toleranceOptions(const Options& o);

// Turns the position error given in the unit into phase radians of the file.
void setPositionErrors(ToleranceOptions& tolerance, const interchange::ElementSet& set, interchange::Unit unit);

// The errors and failures of the trials in words.
std::string toleranceErrorText(const ToleranceOptions& tolerance);

// Throws UsageError when trials of the elements on the cuts would be more
// work or memory than the trials are given.
void checkToleranceWork(const std::vector<Record>& elements, const pattern::ElementPattern& elementModel,
                        const CutOptions& cuts, int trials);
void checkToleranceWork(const std::vector<Record>& elements, const pattern::PreparedArray& nominal,
                        const CutOptions& cuts, int trials);

// The excitations as they radiate: as the hardware sets them, or the file's,
// the steering in them either way.
std::vector<Record> radiatedElements(const std::vector<Record>& elements, const SteerDirection& steering,
                                     const pattern::HardwareSteps& hardware, pattern::StepsApplied& applied);

// Scan angles from 0 to 90 degrees given by the named option: FROM:TO:STEP
// or a list (0:60:5 when absent).
std::vector<double> scanThetas(const Options& o, const std::string& name);

// Throws UsageError when the scan has more directions than are worked.
void checkScanDirections(const std::vector<double>& thetas, const std::vector<double>& phis);

// The array steered to a unit vector for a scan: the elements of the choice
// (their pattern files read once, a note on each in notes), as the hardware
// sets them when it has steps.
std::function<pattern::PreparedArray(const pattern::Vec3d&)> scanPreparer(const ElementChoice& elements,
                                                                          const interchange::ElementSet& set,
                                                                          const pattern::HardwareSteps& hardware,
                                                                          std::vector<std::string>& notes);

// "isotropic elements" or "cos^Q elements", as the pictures' subtitles say it.
std::string elementText(const pattern::ElementPattern& elements);

// "steered to theta T, phi P" or "not steered".
std::string steerText(const SteerDirection& steer);

// --seed S (default 1): the seed of the random draws.
std::uint64_t seedOption(const Options& o);

// --phase-bits B, --dither, --seed S, --atten-bits B and --atten-lsb DB.
pattern::HardwareSteps hardwareOption(const Options& o);

// The excitations the hardware sets: the elements' own, steered to steer when
// it is given, then stepped.
std::vector<Record> hardwareExcitations(const std::vector<Record>& elements, const SteerDirection& steer,
                                        const pattern::HardwareSteps& steps, pattern::StepsApplied& applied);

// One line on the steps and the errors they make.
std::string hardwareText(const pattern::HardwareSteps& steps, const pattern::StepsApplied& applied);

// The table of quantisation lobes (nothing when there are none).
void printQuantisationLobes(std::ostream& out, const std::vector<pattern::QuantisationLobe>& lobes, int bits);

// The steps, their errors and the lobes as a JSON value (null without steps).
std::string hardwareJson(const pattern::HardwareSteps& steps, const pattern::StepsApplied& applied,
                         const std::vector<pattern::QuantisationLobe>& lobes);

}  // namespace kaldo::view
