#pragma once
// Tolerance trials: the array as built, with random amplitude, phase and
// position errors and failed elements, many times over, and what that does to
// its cuts, its sidelobes, its directivity and where its beam points.
//
// Without position errors every trial is the same sum with other weights, so
// the trials together are one complex matrix product: the perturbed weights
// (trials x elements) times the phase factors g_n(u) exp(+j r_n . u)
// (elements x directions), taken a chunk of directions at a time (BLAS
// cgemm).  Position errors change the phase factors of every trial: each
// trial is then summed on its own.
#include <cmath>
#include <cstdint>
#include <vector>

#include "pattern/array_sum.hpp"
#include "pattern/cuts.hpp"
#include "pattern/polarisation.hpp"
#include "store/record.hpp"

namespace kaldo::pattern {

struct ToleranceErrors {
  double ampSigmaDb = 0;       // rms amplitude error, dB (normal in dB)
  double phaseSigmaDeg = 0;    // rms phase error, degrees (normal)
  double positionSigma = 0;    // rms position error along each axis, phase radians (normal)
  double failProbability = 0;  // each element fails (radiates nothing) with this probability
  int failCount = 0;           // or exactly this many elements fail in each trial
};

struct ToleranceSettings {
  int trials = 100;
  std::uint64_t seed = 1;
  double percentile = 90;  // of the envelope
  bool directivity = true;
};

// A cut over the trials, sampled at the analysis step all round:
// angle = -180 + k * stepDeg.  Powers are relative to the nominal main beam.
struct ToleranceCut {
  CutFigures nominal;  // the nominal cut's figures
  bool throughBeam = false;
  std::vector<double> nominalPower, meanPower, envelopePower;
  // The highest sidelobe, relative to the highest sample of the main lobe, of
  // the nominal cut and of each trial's (empty off the beam): from the samples,
  // the top placed by a parabola through the highest and its neighbours.
  double nominalPeakSidelobeDb = 0;
  std::vector<double> peakSidelobeDb;
};

struct ToleranceResult {
  int elements = 0, trials = 0;
  std::vector<ToleranceCut> cuts;
  // Per trial (in trial order):
  std::vector<double> peakSidelobeDb;     // the highest over the cuts through the beam
  std::vector<double> directivityLossDb;  // nominal directivity less the trial's
  std::vector<double> pointingErrorDeg;   // angle between the trial's beam and the nominal beam
  double nominalPeakSidelobeDb = 0;
  double nominalDirectivityDbi = 0;
  Vec3d nominalBeam;
  bool directivityApproximate = false;  // the sphere was sampled more coarsely than the array needs
  // The classical check: the mean sidelobe floor of small independent errors
  // relative to the peak is sigma^2 / (eta N), sigma^2 the phase variance plus
  // the relative amplitude variance plus that of the failures.
  double sigmaSquared = 0;
  double taperEfficiency = 0;
  double expectedFloorDb = 0;
  // The power the trials scatter off the nominal pattern, averaged over the
  // cuts away from the beams: their mean power less the power of their mean
  // field (less the nominal power when each trial is summed on its own).
  double measuredFloorDb = 0;
  bool matrixProduct = false;  // the trials were one matrix product (no position errors)
};

// The trials of the elements (their excitations as the hardware sets them,
// steering included) with the element pattern, on the given cuts sampled at
// least as finely as stepDeg.  Trial t draws, element by element, its
// amplitude, phase, position and failure deviates from the seed and t alone,
// so that the numbers are the same on any number of threads.
ToleranceResult runTolerance(const std::vector<Record>& elements, const ElementPattern& pattern,
                             const std::vector<CutPath>& cuts, double stepDeg, const ToleranceErrors& errors,
                             const ToleranceSettings& settings, int threads);

// Polarised elements for the trials: model modelOf[n] of models for element
// n.  Each trial's field is then the vector sum of the elements' fields
// (E_theta, E_phi) with its weights, and its power that of the part asked for
// (the co- or cross-polar part of the reference, or the whole field
// |E_theta|^2 + |E_phi|^2); its directivity is that part's over the sphere.
struct ToleranceVector {
  std::vector<PolarisedElement> models;
  std::vector<int> modelOf;
  Polarisation reference = Polarisation::X;
  FieldPart part = FieldPart::Total;
};

ToleranceResult runTolerance(const std::vector<Record>& elements, const ToleranceVector& vector,
                             const std::vector<CutPath>& cuts, double stepDeg, const ToleranceErrors& errors,
                             const ToleranceSettings& settings, int threads);

// The value below which the fraction p (0..100 percent) of the values lie,
// interpolated between the sorted values (p 0 the least, p 100 the largest).
double percentileOf(std::vector<double> values, double p);

// The figures of a distribution over the trials: mean, standard deviation,
// percentiles and largest, of its finite values (NaN when there are none).
struct Spread {
  double mean = NAN, std = NAN, p10 = NAN, p50 = NAN, p90 = NAN, max = NAN;
};
Spread spreadOf(const std::vector<double>& values);

}  // namespace kaldo::pattern
