// The tolerance command: the array with random errors and failures, trial
// after trial, against the nominal one.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"
#include "render/render.hpp"
#include "view/commands.hpp"
#include "view/options.hpp"

namespace kaldo::view {

using render::fmt;
using render::num;
using render::paddedNumber;

namespace {

// Bounds on the trials' work and memory: the trials' fields on the cuts, and
// their weights.
constexpr double kMaxTrialSamples = 4e7;
// The nominal array counts as one row beside the trials, so 1000 elements allow 39999 trials:
// 40000 x 1000 is exactly the bound.
constexpr double kMaxTrialWeights = 4e7;

// Null stands for any value that is not finite, such as the -infinity dbOfPower gives for no
// power.
std::string jsonNumber(double v) { return std::isfinite(v) ? fmt("%.6f", v) : std::string("null"); }

// Values that are not finite stay in the list as null and are not dropped, so positions still
// match those of the vector. An empty vector gives [].
std::string jsonList(const std::vector<double>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + jsonNumber(v[i]);
  return s + "]";
}

// Zero, negative and NaN powers all give -infinity, which keeps the logarithm off them. A power of
// 0.01 gives -20 dB.
double dbOfPower(double p) { return p > 0 ? 10 * std::log10(p) : -INFINITY; }

using pattern::Spread;
using pattern::spreadOf;

// The level of a cut's samples at an angle: the sample there, or the nearest.
double sampleAt(const std::vector<double>& power, double stepDeg, double angle) {
  // Samples start at -180 and go once round the circle, so the index wraps. At a step of 0.5 there
  // are 720: angle 0 is sample 360, and 180 gives 720, which wraps to sample 0. Adding n before
  // the second remainder keeps an angle below -180 from giving a negative index. The cut must not
  // be empty.
  const long k = std::lround((angle + 180) / stepDeg);
  const long n = static_cast<long>(power.size());
  return power[static_cast<std::size_t>(((k % n) + n) % n)];
}

}  // namespace

// Reads and checks what can be known without the element file. The position error stays in the
// user's unit until setPositionErrors converts it.
ToleranceOptions toleranceOptions(const Options& o) {
  ToleranceOptions t;
  pattern::ToleranceSettings& settings = t.settings;
  pattern::ToleranceErrors& errors = t.errors;
  const double trials = number(o.get("--trials", "100"), "--trials");
  // The range is tested before the cast to int, and the negation refuses NaN. The comparison with
  // floor refuses fractions such as 2.5.
  if (!(trials >= 1 && trials <= 100000) || trials != std::floor(trials))
    throw UsageError{"--trials takes a whole number from 1 to 100000"};
  settings.trials = static_cast<int>(trials);
  settings.seed = seedOption(o);
  settings.percentile = number(o.get("--percentile", "90"), "--percentile");
  if (!(settings.percentile >= 0 && settings.percentile <= 100)) throw UsageError{"--percentile takes 0 to 100"};
  settings.directivity = !o.has("--no-directivity");
  // The three rms errors share one range, and a missing option gives 0, which means no error of
  // that kind.
  auto sigma = [&](const char* name) {
    const double v = number(o.get(name, "0"), name);
    if (!(v >= 0 && v <= 1000)) throw UsageError{std::string(name) + " takes a value from 0 to 1000"};
    return v;
  };
  errors.ampSigmaDb = sigma("--amp-sigma");
  errors.phaseSigmaDeg = sigma("--phase-sigma");
  // Kept outside errors for now, because its scale depends on the file.
  t.positionSigma = sigma("--position-sigma");
  // The two describe failures differently: a chance for each element, or a fixed number in each
  // trial. Together they would have no single meaning.
  if (o.has("--fail") && o.has("--fail-count")) throw UsageError{"give --fail or --fail-count, not both"};
  errors.failProbability = number(o.get("--fail", "0"), "--fail");
  if (!(errors.failProbability >= 0 && errors.failProbability <= 1)) throw UsageError{"--fail takes a probability from 0 to 1"};
  if (o.has("--fail-count")) {
    const double k = number(o.get("--fail-count", ""), "--fail-count");
    // The limit is the largest array allowed, as the size of this one is not known yet.
    if (!(k >= 0 && k <= MAX_ELEMENTS) || k != std::floor(k))
      throw UsageError{"--fail-count takes a whole number of elements from 0 to " + std::to_string(MAX_ELEMENTS)};
    errors.failCount = static_cast<int>(k);
  }
  // Records whether the user asked for trials at all. --seed and --no-directivity do not count, as
  // they only change how trials are run.
  for (const char* name : {"--trials", "--percentile", "--amp-sigma", "--phase-sigma", "--position-sigma", "--fail", "--fail-count"})
    t.asked = t.asked || o.has(name);
  return t;
}

// Call this once the file is read and before the trials: until then errors.positionSigma does not
// hold the user's value.
void setPositionErrors(ToleranceOptions& t, const interchange::ElementSet& set, interchange::Unit unit) {
  // The scale is the user's units in one unit of the records, so a sigma of 3 at a scale of 1.5
  // becomes 2. Without a position error no scale is looked up, and 1 avoids a division by zero.
  const double scale = t.positionSigma > 0 ? interchange::coordinateScale(set, unit) : 1;
  t.errors.positionSigma = t.positionSigma / scale;
  t.unit = unit;
}

// The text takes the position error and its unit from the options, not the converted value, so
// setPositionErrors must have set the unit. Failures follow the (rms) mark because a probability
// or a count is not an rms figure; with failures alone the text starts with none.
std::string toleranceErrorText(const ToleranceOptions& t) {
  const pattern::ToleranceErrors& errors = t.errors;
  std::string errorText;
  auto add = [&](const std::string& s) { errorText += (errorText.empty() ? "" : ", ") + s; };
  if (errors.ampSigmaDb > 0) add("amplitude " + num(errors.ampSigmaDb, 4) + " dB");
  if (errors.phaseSigmaDeg > 0) add("phase " + num(errors.phaseSigmaDeg, 4) + " deg");
  if (t.positionSigma > 0)
    add("position " + num(t.positionSigma, 6) + " " + interchange::unitLabel(t.unit) + " along each axis");
  if (errorText.empty()) errorText = "none";
  else errorText += " (rms)";
  if (errors.failProbability > 0) errorText += "; each element fails with probability " + num(errors.failProbability, 6);
  if (errors.failCount > 0) errorText += "; " + std::to_string(errors.failCount) + " elements fail in each trial";
  return errorText;
}

// For callers without a prepared array. No direction is passed on, so any steering must already be
// in the elements.
void checkToleranceWork(const std::vector<Record>& elements, const pattern::ElementPattern& elementModel,
                        const CutOptions& cuts, int trials) {
  checkToleranceWork(elements, pattern::prepareArray(elements, elementModel, nullptr), cuts, trials);
}

// Throws when either bound is passed, so it belongs before the trials are run. The samples bound
// grows with the cuts and a finer step, the weights bound with the elements, and both with the
// trials.
void checkToleranceWork(const std::vector<Record>& elements, const pattern::PreparedArray& nominal,
                        const CutOptions& cuts, int trials) {
  double samples = 0;
  // The step is the one analysisStep settles on for this cut, which need not be the one asked for.
  // Two cuts at 0.5 degrees give 2 x 720 = 1440 samples, and 100 trials make 101 x 1440 = 145440.
  for (const auto& p : cuts.paths) samples += 360.0 / pattern::analysisStep(nominal, p, cuts.stepDeg);
  const double rows = trials + 1.0;
  if (rows * samples > kMaxTrialSamples)
    throw UsageError{fmt("%.0f", trials) + " trials of " + fmt("%.0f", samples) +
                     " cut samples are more than the " + fmt("%.0f", kMaxTrialSamples) +
                     " trial samples worked: fewer trials, fewer cuts or a coarser --step"};
  if (rows * static_cast<double>(elements.size()) > kMaxTrialWeights)
    throw UsageError{fmt("%.0f", trials) + " trials of " + std::to_string(elements.size()) +
                     " elements are more than the " + fmt("%.0f", kMaxTrialWeights) + " trial weights held: fewer trials"};
}

// Returns a new set of records with the steering in them and leaves the input alone. The applied
// report is filled only when there are hardware steps; otherwise it keeps the caller's values.
std::vector<Record> radiatedElements(const std::vector<Record>& elements, const SteerDirection& steering,
                                     const pattern::HardwareSteps& hardware, pattern::StepsApplied& applied) {
  if (hardware.any()) return hardwareExcitations(elements, steering, hardware, applied);
  std::vector<Record> out = elements;
  // False adds the steering to the phases in the file and does not replace them, and -1 means that
  // no element is switched off for its pointing.
  if (steering.given) pattern::steerExcitations(out, steering.u, false, -1);
  return out;
}

// Options come first, then the file, then the excitations with steering and steps in them, which
// the work check and the trials both use. The one result then feeds the plot, and after it the
// JSON or the text.
int runTolerance(const Options& o, std::ostream& out) {
  const CutOptions cuts = cutOptions(o);
  const ElementChoice elementModel = elementChoice(o);
  const int threads = threadsOption(o);
  const SteerDirection steering = directionOption(o, "--steer");
  const pattern::HardwareSteps hardware = hardwareOption(o);
  const bool json = o.has("--json");
  const std::string plot = o.get("-o", "");
  const interchange::Unit unit = unitOption(o);
  ToleranceOptions tolerance = toleranceOptions(o);
  const pattern::ToleranceSettings& settings = tolerance.settings;
  // This is a reference, so the converted position error that setPositionErrors stores later is
  // what the trials see. positionSigma below is a copy in the user's unit, for the report.
  const pattern::ToleranceErrors& errors = tolerance.errors;
  const double positionSigma = tolerance.positionSigma;

  // The element pattern and element map files are inputs too, so the plot may not replace them
  // either.
  if (!plot.empty()) interchange::refuseOutputOverInput(plot, {o.file, o.get("--element", ""), o.get("--element-map", "")});
  const interchange::ElementSet set = readInput(o);
  if (set.count == 0) throw interchange::InputError{set.name + ": the file holds no elements: there is nothing to try"};
  setPositionErrors(tolerance, set, unit);
  // The weights as the hardware sets them, the steering in them.
  pattern::StepsApplied applied;
  // From here on the trials use these records, while set keeps the file's own. Later calls pass no
  // direction, as it is already in them.
  const std::vector<Record> elements = radiatedElements(set.elements, steering, hardware, applied);
  std::vector<std::string> notes;
  const LoadedElements loaded = loadElements(elementModel, set, notes);

  // The work, bounded before it is done.
  checkToleranceWork(elements, prepareLoaded(elementModel, loaded, elements, nullptr), cuts, settings.trials);

  // Filled only for vector elements; scalar ones take the other overload below, which does not use
  // it.
  pattern::ToleranceVector vector;
  if (elementModel.vector) {
    vector.models = loaded.models;
    vector.modelOf = loaded.modelOf;
    vector.reference = elementModel.reference;
    // With a polarisation given the trials are judged on the co-polar field, otherwise on the
    // total.
    vector.part = elementModel.polarisationGiven ? pattern::FieldPart::Co : pattern::FieldPart::Total;
  }
  const pattern::ToleranceResult r =
      elementModel.vector
          ? pattern::runTolerance(elements, vector, cuts.paths, cuts.stepDeg, errors, settings, threads)
          : pattern::runTolerance(elements, elementModel.scalar, cuts.paths, cuts.stepDeg, errors, settings, threads);
  // Each figure has its values over the trials, which are summed up here for the table. The JSON
  // writes the values themselves.
  const Spread psl = spreadOf(r.peakSidelobeDb), loss = spreadOf(r.directivityLossDb), point = spreadOf(r.pointingErrorDeg);
  const std::vector<double> angles = tableAngles(cuts);
  const std::string pct = num(settings.percentile, 3);
  const std::string errorText = toleranceErrorText(tolerance);

  if (!plot.empty()) {
    std::vector<render::PlotPanel> panels;
    double floorDb = cuts.floorDb;
    // A floor that is not finite means that none was set, so one is chosen at least 15 dB under
    // the lower of the expected floor and the nominal sidelobe, rounded down to tens. With -42 and
    // -13, (-42 - 15) / 10 = -5.7 gives -60. With neither known, 0 leads to -20, which the clamp
    // lowers to -30.
    if (!std::isfinite(floorDb)) {
      const double low = std::min(std::isfinite(r.expectedFloorDb) ? r.expectedFloorDb : 0.0,
                                  std::isfinite(r.nominalPeakSidelobeDb) ? r.nominalPeakSidelobeDb : 0.0);
      floorDb = std::clamp(std::floor((low - 15) / 10) * 10, -100.0, -30.0);
    }
    for (const auto& c : r.cuts) {
      render::PlotPanel p;
      p.yLabel = render::cutLabel(c.nominal.path) + ", dB";
      p.xFrom = cuts.fromDeg;
      p.xTo = cuts.toDeg;
      p.yFrom = floorDb;
      p.yTo = 0;
      render::PlotSeries nominalCurve{"nominal", {}, {}, "", 1.4, 0, false};
      render::PlotSeries meanCurve{"mean of the trials", {}, {}, "6 3", 1.6, 1, false};
      render::PlotSeries envelope{pct + "th percentile", {}, {}, "2 2", 1.4, 3, false};
      const double h = c.nominal.stepDeg;
      // The first and last samples inside the range asked for: -90 to 90 at 0.5 degrees gives k
      // from 180 to 540. The 1e-9 keeps an end that rounding has pushed just off a whole index.
      const long first = static_cast<long>(std::ceil((cuts.fromDeg + 180) / h - 1e-9));
      const long last = static_cast<long>(std::floor((cuts.toDeg + 180) / h + 1e-9));
      for (long k = first; k <= last; ++k) {
        const double a = -180 + static_cast<double>(k) * h;
        // The angle goes to all three curves together, so each has as many x as y values.
        for (auto* s : {&nominalCurve, &meanCurve, &envelope}) s->x.push_back(a);
        // The cut holds one full turn, so 180 degrees, one past the last sample, wraps to the
        // sample at -180.
        const std::size_t i = static_cast<std::size_t>(k) % c.nominalPower.size();
        nominalCurve.y.push_back(dbOfPower(c.nominalPower[i]));
        meanCurve.y.push_back(dbOfPower(c.meanPower[i]));
        envelope.y.push_back(dbOfPower(c.envelopePower[i]));
      }
      p.series = {nominalCurve, meanCurve, envelope};
      // The expected floor is the same at all angles, so two points draw it. It is left out when
      // there is none to show.
      if (std::isfinite(r.expectedFloorDb))
        p.series.push_back({"expected floor sigma^2/(eta N)", {cuts.fromDeg, cuts.toDeg},
                            {r.expectedFloorDb, r.expectedFloorDb}, "1 4", 1.2, 2, false});
      panels.push_back(p);
    }
    const std::string sub = std::to_string(set.count) + " elements, " + elementModel.text + ", " +
                            steerText(steering) + "; " + std::to_string(r.trials) + " trials, errors " + errorText;
    interchange::writeOutputFile(plot,
                                 render::plotPanels("Tolerance of " + set.name, sub,
                                                    "angle along the cut (deg); dB relative to the nominal main beam", panels),
                                 "plot");
  }

  // The JSON route returns before the text report, so the loading notes are not in it.
  if (json) {
    out << "{\"file\": \"" << render::xmlEscape(set.name) << "\", \"elements\": " << set.count << ", \"trials\": " << r.trials
        << ", \"seed\": " << settings.seed << ", \"percentile\": " << jsonNumber(settings.percentile)
        << ", \"errors\": {\"amp_sigma_db\": " << jsonNumber(errors.ampSigmaDb) << ", \"phase_sigma_deg\": "
        << jsonNumber(errors.phaseSigmaDeg) << ", \"position_sigma\": " << jsonNumber(positionSigma) << ", \"unit\": \""
        << interchange::unitLabel(unit) << "\", \"fail_probability\": " << jsonNumber(errors.failProbability)
        << ", \"fail_count\": " << errors.failCount << "}, \"hardware\": " << hardwareJson(hardware, applied, {})
        << ", \"matrix_product\": " << (r.matrixProduct ? "true" : "false")
        << ", \"nominal\": {\"directivity_dbi\": " << jsonNumber(r.nominalDirectivityDbi) << ", \"peak_sidelobe_db\": "
        << jsonNumber(r.nominalPeakSidelobeDb) << ", \"taper_efficiency\": " << jsonNumber(r.taperEfficiency) << "}"
        << ", \"floor\": {\"sigma_squared\": " << jsonNumber(r.sigmaSquared) << ", \"expected_db\": "
        << jsonNumber(r.expectedFloorDb) << ", \"measured_db\": " << jsonNumber(r.measuredFloorDb) << "}"
        << ", \"peak_sidelobe_db\": " << jsonList(r.peakSidelobeDb) << ", \"directivity_loss_db\": "
        << jsonList(r.directivityLossDb) << ", \"pointing_error_deg\": " << jsonList(r.pointingErrorDeg) << ", \"cuts\": [";
    for (std::size_t c = 0; c < r.cuts.size(); ++c) {
      const auto& tc = r.cuts[c];
      // The angle that runs along the cut: a conical cut holds theta and sweeps phi, and the other
      // kind does the reverse. The key of the fixed angle is the other one.
      const std::string a = tc.nominal.path.conical ? "phi" : "theta";
      out << (c ? ",\n  " : "\n  ") << "{\"cut\": \"" << (tc.nominal.path.conical ? "conical" : "phi") << "\", \""
          << (tc.nominal.path.conical ? "theta_deg" : "phi_deg") << "\": " << jsonNumber(tc.nominal.path.fixedDeg)
          << ", \"through_main_beam\": " << (tc.throughBeam ? "true" : "false") << ", \"peak_sidelobe_db\": "
          << jsonList(tc.peakSidelobeDb) << ", \"samples\": {\"" << a << "_deg\": [";
      for (std::size_t i = 0; i < angles.size(); ++i) out << (i ? ", " : "") << num(angles[i], 6);
      // Only the first pair spells out its type, which the braces of the others need in order to
      // convert. The pairs hold pointers so the samples are not copied.
      for (const auto& [key, series] : {std::pair<const char*, const std::vector<double>*>{"nominal_db", &tc.nominalPower},
                                        {"mean_db", &tc.meanPower},
                                        {"envelope_db", &tc.envelopePower}}) {
        // The opening bracket closes the list before it, first the angles and then each series;
        // the last series is closed after the loop.
        out << "], \"" << key << "\": [";
        for (std::size_t i = 0; i < angles.size(); ++i)
          out << (i ? ", " : "") << jsonNumber(dbOfPower(sampleAt(*series, tc.nominal.stepDeg, angles[i])));
      }
      out << "]}}";
    }
    out << "\n]}\n";
    return 0;
  }

  out << "Tolerance of " << set.name << ": " << set.count << " elements, " << elementModel.text << ", "
      << steerText(steering) << "; " << r.trials << " trials, seed " << settings.seed << "\n";
  for (const auto& note : notes) out << note << "\n";
  out << "Errors       " << errorText << "\n";
  if (hardware.any()) out << "Hardware     " << hardwareText(hardware, applied) << "\n";
  out << "Nominal      ";
  // Left out when it is not finite, so the line then starts with the sidelobe.
  if (std::isfinite(r.nominalDirectivityDbi)) out << "directivity " << fmt("%.2f", r.nominalDirectivityDbi) << " dBi, ";
  out << "peak sidelobe " << paddedNumber(r.nominalPeakSidelobeDb, "%.2f", 0) << " dB, taper efficiency "
      << fmt("%.4f", r.taperEfficiency) << "\n";
  // The floor is the error power spread over the array: sigma^2 = 0.01 with eta = 1 and N = 100
  // gives 0.0001, or -40 dB.
  if (std::isfinite(r.expectedFloorDb))
    out << "Floor        expected " << fmt("%.2f", r.expectedFloorDb) << " dB (sigma^2 / (eta N), sigma^2 "
        << fmt("%.5g", r.sigmaSquared) << "), mean of the trials " << paddedNumber(r.measuredFloorDb, "%.2f", 0)
        << " dB away from the main lobe\n";
  out << "             (" << (r.matrixProduct ? "the trials as one matrix product" : "each trial summed on its own")
      << (r.directivityApproximate ? "; the sphere sampled coarsely: the directivity approximate" : "") << ")\n";
  out << "\n  over the trials          nominal      mean       std       p10       p50       p90       max\n";
  // The label is padded to 22 characters and must not be longer: the subtraction is unsigned and
  // would wrap to a huge length.
  auto row = [&](const char* label, double reference, const Spread& s, const char* f) {
    out << "  " << label << std::string(22 - std::string(label).size(), ' ') << paddedNumber(reference, f, 10)
        << paddedNumber(s.mean, f, 10) << paddedNumber(s.std, f, 10) << paddedNumber(s.p10, f, 10)
        << paddedNumber(s.p50, f, 10) << paddedNumber(s.p90, f, 10) << paddedNumber(s.max, f, 10) << "\n";
  };
  row("peak sidelobe, dB", r.nominalPeakSidelobeDb, psl, "%.2f");
  // Loss and pointing error are measured against the nominal array, so their nominal value is 0.
  // The loss row is dropped when --no-directivity was given.
  if (settings.directivity) row("directivity loss, dB", 0, loss, "%.3f");
  row("pointing error, deg", 0, point, "%.4f");
  out << "\n  cut            peak sidelobe dB: nominal      mean  p" << pct << "\n";
  for (const auto& c : r.cuts) {
    std::string label = "  " + render::cutLabel(c.nominal.path);
    // Labels are filled to 15 characters; a longer one still gets one space, so it does not run
    // into the next column.
    label += std::string(label.size() < 15 ? 15 - label.size() : 1, ' ');
    out << label;
    // A cut that misses the main beam has no sidelobe figures for the trials, so there is nothing
    // to summarise.
    if (c.peakSidelobeDb.empty()) {
      out << "does not pass through the main beam\n";
      continue;
    }
    const Spread s = spreadOf(c.peakSidelobeDb);
    // The percentile is taken over the finite values only, as NaN cannot be put in order. With
    // none left, NAN is passed on to the printer.
    std::vector<double> finite;
    for (double v : c.peakSidelobeDb)
      if (std::isfinite(v)) finite.push_back(v);
    const double hi = finite.empty() ? NAN : pattern::percentileOf(finite, settings.percentile);
    out << paddedNumber(c.nominalPeakSidelobeDb, "%.2f", 25) << paddedNumber(s.mean, "%.2f", 10) << paddedNumber(hi, "%.2f", 8) << "\n";
  }
  // Cuts at fixed phi and conical cuts sweep different angles, so each kind gets its own table,
  // and a kind with no cuts prints nothing.
  for (const bool con : {false, true}) {
    std::vector<const pattern::ToleranceCut*> these;
    for (const auto& c : r.cuts)
      if (c.nominal.path.conical == con) these.push_back(&c);
    if (these.empty()) continue;
    out << "\n" << (con ? "    phi" : "  theta");
    // The widths of 18, 10 and 10 match those of the rows below; change them together.
    for (const auto* c : these)
      out << paddedNumber(c->nominal.path.fixedDeg, con ? "theta=%.1f nominal" : "phi=%.1f nominal", 18) << "      mean"
          << paddedNumber(settings.percentile, "p%.0f", 10);
    out << "\n";
    for (double a : angles) {
      out << paddedNumber(a, "%.2f", 7);
      // Each cut is looked up with its own step, since analysisStep can give different ones. The
      // value is that of the nearest sample, with no interpolation.
      for (const auto* c : these)
        out << paddedNumber(dbOfPower(sampleAt(c->nominalPower, c->nominal.stepDeg, a)), "%.2f", 18)
            << paddedNumber(dbOfPower(sampleAt(c->meanPower, c->nominal.stepDeg, a)), "%.2f", 10)
            << paddedNumber(dbOfPower(sampleAt(c->envelopePower, c->nominal.stepDeg, a)), "%.2f", 10);
      out << "\n";
    }
  }
  // Printed in the text report only, so that the JSON output stays valid when a plot is written as
  // well.
  if (!plot.empty()) out << "\nWrote " << plot << "\n";
  return 0;
}

}  // namespace kaldo::view
