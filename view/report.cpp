// The report command: one HTML file with the array, its cuts, maps and
// radiation pattern, for any browser, offline.
#include <cmath>
#include <ostream>
#include <string>

#include "interchange/interchange.hpp"
#include "kaldo_version.hpp"
#include "pattern/pattern.hpp"
#include "render/render.hpp"
#include "report/report.hpp"
#include "view/commands.hpp"
#include "view/options.hpp"

namespace kaldo::view {

// Gathers the options into a request, prepares the array, adds the scan and tolerance studies when
// asked for, and only then works out and writes the page. The main options are checked before the
// input is read; those of the scan wait until its study is set up.
int runReport(const Options& o, std::ostream& out) {
  const std::string file = o.get("-o", "");
  if (file.empty()) throw UsageError{"report needs -o REPORT.html"};
  const interchange::Unit unit = unitOption(o);
  const CutOptions cuts = cutOptions(o);
  report::ReportRequest request;
  request.cuts = cuts.paths;
  request.stepDeg = cuts.stepDeg;
  request.fromDeg = cuts.fromDeg;
  request.toDeg = cuts.toDeg;
  request.floorDb = cuts.floorDb;
  const ElementChoice elements = elementChoice(o);
  request.element = elements.scalar;
  request.elementText = elements.text;
  if (elements.polarisationGiven)
    request.polarisation = o.get("--pol", "") + (elements.reference == pattern::Polarisation::X ||
                                                         elements.reference == pattern::Polarisation::Y
                                                     ? " (Ludwig 3)"
                                                     : "");
  const SteerDirection steer = directionOption(o, "--steer");
  if (steer.given) request.steer = steer.u;
  request.steerText = steerText(steer);
  request.directivity = !o.has("--no-directivity");
  request.hardware = hardwareOption(o);
  // Not const: setPositionErrors fills in the position error later, once the element file is
  // known.
  ToleranceOptions tolerance = toleranceOptions(o);
  request.unit = unit;
  request.rangeDb = number(o.get("--range-db", "40"), "--range-db");
  if (!(request.rangeDb >= 1 && request.rangeDb <= 300)) throw UsageError{"--range-db takes a span from 1 to 300 dB"};
  const double size = number(o.get("--size", "256"), "--size");
  // The bounds are tested before the cast to int, and 256.5 is refused instead of being cut to
  // 256.
  if (!(size >= 16 && size <= 1024) || size != std::floor(size))
    throw UsageError{"--size takes a whole number of pixels from 16 to 1024"};
  request.mapSize = static_cast<int>(size);
  request.threads = threadsOption(o);
  request.generator = std::string("kaldo-view ") + kVersion;
  // Asked before the input is read, so that no long work is done for a report that could not be
  // written.
  if (!report::canWriteReports())
    throw interchange::InputError{"this kaldo-view was built without plotly.js, which the report's plots need: run "
                                  "./install-deps (it installs plotly.js with npm), then build again"};
  // The element pattern and the map are inputs too, so the report may not take the place of
  // either.
  interchange::refuseOutputOverInput(file, {o.file, o.get("--element", ""), o.get("--element-map", "")});

  const interchange::ElementSet set = readInput(o);
  // With the hardware's steps the steering is in the stepped excitations.
  pattern::StepsApplied applied;
  const bool stepped = request.hardware.any();
  const std::vector<Record> excitations =
      stepped ? hardwareExcitations(set.elements, steer, request.hardware, applied) : set.elements;
  if (stepped) request.hardwareText = hardwareText(request.hardware, applied);
  // Null when the stepped excitations hold the steering already, which would otherwise be applied
  // twice.
  const pattern::PreparedArray array =
      prepareElements(elements, set, excitations, stepped || !steer.given ? nullptr : &steer.u, request.elementNotes);
  checkCutSampling(array, cuts, set.name);
  // The scan study, when one is asked for: the array steered in turn to each
  // direction, as scan steers it.
  if (o.has("--scan") && set.count > 0) {
    report::ScanStudy study;
    study.thetasDeg = scanThetas(o, "--scan");
    study.phisDeg = numbers(o.get("--scan-phi", "0,90"), "--scan-phi");
    checkScanDirections(study.thetasDeg, study.phisDeg);
    // Isotropic and unsteered: it stands for the positions of the elements, and the sampling check
    // below uses it.
    study.lattice = pattern::prepareArray(set.elements, pattern::ElementPattern{}, nullptr);
    // The cuts of the most oblique scan are bounded before any is worked.
    CutOptions planes = cuts;
    // The step and range of the report's cuts are kept, while the paths become one phi cut for
    // each scan plane.
    planes.paths.clear();
    for (double phi : study.phisDeg) planes.paths.push_back({false, phi});
    checkCutSampling(study.lattice, planes, set.name);
    // A list of its own, so that the notes prepareElements put in the request are not repeated
    // there.
    std::vector<std::string> notes;
    study.prepare = scanPreparer(elements, set, request.hardware, notes);
    study.polarised = elements.polarisationGiven;
    request.scan = std::move(study);
  }
  // The tolerance study, when one is asked for, on the elements as they radiate.
  if (tolerance.asked && set.count > 0) {
    // Must come before the study is made, which copies tolerance.errors: until this call the
    // position error is not in phase radians.
    setPositionErrors(tolerance, set, unit);
    report::ToleranceStudy study{tolerance.errors, tolerance.settings, toleranceErrorText(tolerance),
                                 radiatedElements(set.elements, steer, request.hardware, applied), std::nullopt};
    if (elements.vector) {
      std::vector<std::string> again;  // the notes of the files are in the request already
      const LoadedElements loaded = loadElements(elements, set, again);
      pattern::ToleranceVector v;
      v.models = loaded.models;
      v.modelOf = loaded.modelOf;
      v.reference = elements.reference;
      // With --pol the trials are judged on the co-polar part, as the array's own power is;
      // without it, on the whole field.
      v.part = elements.polarisationGiven ? pattern::FieldPart::Co : pattern::FieldPart::Total;
      // The study's elements have the steering in them, so null is passed. The check comes before
      // any trial is run and throws if they would take too much.
      checkToleranceWork(study.elements, prepareLoaded(elements, loaded, study.elements, nullptr), cuts, study.settings.trials);
      study.vector = std::move(v);
    } else {
      checkToleranceWork(study.elements, request.element, cuts, study.settings.trials);
    }
    request.tolerance = std::move(study);
  }
  // The page is complete in memory before the output is written, so a failure while working it out
  // leaves the output file untouched.
  const report::ReportContent content = report::workOutReport(set, excitations, array, request);
  const std::string page = report::reportPage(content);
  interchange::writeOutputFile(file, page, "report");
  // "1 cut", "2 cuts".
  auto counted = [](std::size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
  };
  out << "Wrote " << file << ": " << counted(static_cast<std::size_t>(set.count), "element") << ", "
      << counted(content.analysis.reports.size(), "cut") << ", maps " << request.mapSize << " x " << request.mapSize;
  if (content.tolerance)
    out << ", " << counted(static_cast<std::size_t>(content.tolerance->trials), "tolerance trial");
  if (content.scan) out << ", " << counted(content.scan->points.size(), "scan direction");
  // Megabytes are millions of bytes: 3400000 prints as 3.4.
  out << " (" << render::num(static_cast<double>(page.size()) / 1e6, 1) << " MB)\n";
  return 0;
}

}  // namespace kaldo::view
