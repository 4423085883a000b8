// The page of a report: its head, its tables of figures, the places of its
// plots, and the scripts and the data they draw from, all inside the one file.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/render.hpp"
#include "report/assets.hpp"
#include "report/page.hpp"

namespace kaldo::report {

using render::fmt;
using render::xmlEscape;

namespace {

// A number of a table, as kaldo-view pattern prints it; "-" when not a number.
std::string figure(double v, const char* layout) { return render::paddedNumber(v, layout, 0); }

// A script's text made safe inside an HTML script element: "</script" would
// close it.  (Inside a script it can only stand in a string, a regular
// expression or a comment, where "<\/" means the same.)
std::string scriptText(std::string_view s) {
  std::string out(s);
  // Two characters become three, "<\/", and the search goes on at at + 2, which is the slash
  // itself. What was just escaped can no longer match, so the loop moves forward through the text
  // and ends.
  for (std::size_t at = out.find("</script"); at != std::string::npos; at = out.find("</script", at + 2))
    out.replace(at, 2, "<\\/");
  return out;
}

// key goes as it stands into the row's data-key attribute, so it has to be a plain literal. label
// is escaped by tableOf, but html is not: text from the file or the request must go through
// xmlEscape before it is put there, which leaves the callers free to use markup such as <br>.
struct Row {
  std::string key, label, html;  // html: the cell's content, already escaped
};

std::string tableOf(const char* id, const std::vector<Row>& rows) {
  std::string s = std::string("<table class=\"summary\" id=\"") + id + "\">\n";
  for (const auto& r : rows)
    s += "<tr data-key=\"" + r.key + "\"><th>" + xmlEscape(r.label) + "</th><td>" + r.html + "</td></tr>\n";
  return s + "</table>\n";
}

// A direction as pattern prints it: an azimuth of -180 degrees is 180.
std::string direction(const pattern::Vec3d& u) {
  const pattern::Angles a = pattern::anglesOf(u);
  // 5e-3 is half of the last digit printed. A phi of -179.996 would round to "-180.00" and is
  // shown as 180.00 instead, while -179.99 keeps its sign.
  return "theta " + fmt("%.2f", a.theta) + ", phi " + fmt("%.2f", a.phi < -180 + 5e-3 ? 180 : a.phi);
}

// The level is the one marked() worked out against the main beam, not the beam's own power. u and
// v stand beside the angles because the front and rear maps are drawn in them.
std::string beamText(const MarkedBeam& b) {
  return "theta " + fmt("%.2f", b.beam.thetaDeg()) + ", phi " + fmt("%.2f", b.beam.phiDeg()) + " (u " +
         fmt("%.4f", b.beam.u.x) + ", v " + fmt("%.4f", b.beam.u.y) + "): " + fmt("%.2f", b.db) + " dB";
}

// A list of beams, one a line: the first few, and how many more the maps mark.
std::string beamList(const std::vector<MarkedBeam>& beams, const std::string& none) {
  // With 11 beams the first 8 are listed and the last line says "and 3 more"; with exactly 8 that
  // line is left out. An empty list gives back none unchanged, so none must already be fit for a
  // table cell.
  constexpr std::size_t kShown = 8;
  if (beams.empty()) return none;
  std::string s;
  for (std::size_t k = 0; k < std::min(beams.size(), kShown); ++k) s += (k ? "<br>" : "") + beamText(beams[k]);
  if (beams.size() > kShown) s += "<br>and " + std::to_string(beams.size() - kShown) + " more, marked on the maps";
  return s;
}

// The quantisation lobes, one a line: the order m, the level expected for a
// linear ramp and the level found, and where.
std::string lobeList(const ReportContent& c) {
  std::string s;
  for (const auto& l : c.quantisationLobes) {
    s += std::string(s.empty() ? "" : "<br>") + "m " + std::to_string(l.order) + ": expected " +
         fmt("%.2f", l.expectedDb) + " dB, ";
    // A lobe out of view still gets its line with the expected level, but its found level and
    // direction are read only when inView is set.
    s += l.inView ? fmt("%.2f", l.levelDb) + " dB at " + direction(l.direction) : std::string("not in the visible region");
  }
  return s.empty() ? "none" : s;
}

// Adds the rows in the order they are shown. Rows that do not apply are left out rather than shown
// empty, so a reader of the data-key attributes cannot count on each key being there.
std::string summaryTable(const ReportContent& c) {
  const auto& a = c.analysis;
  std::vector<Row> rows;
  rows.push_back({"file", "File", xmlEscape(c.fileName)});
  rows.push_back({"elements", "Elements", std::to_string(c.count)});
  rows.push_back({"frequency", "Frequency", fmt("%.6g", c.freqGHz) + " GHz"});
  const bool wavelengths = c.request.unit == interchange::Unit::Wavelength;
  if (!wavelengths) rows.push_back({"wavelength", "Wavelength", fmt("%.6g", c.wavelength) + " " + c.unitLabel});
  // workOutReport fills c.summary only when there are elements, so without them there is no extent
  // to print.
  if (c.count > 0) {
    std::string extent;
    const char* axis[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
      const double lo = c.summary.lo[i], hi = c.summary.hi[i];
      if (i) extent += "<br>";
      extent += std::string(axis[i]) + " " + fmt("%.6g", lo * c.scale) + " .. " + fmt("%.6g", hi * c.scale) + " " +
                c.unitLabel + " (" + fmt("%.6g", (hi - lo) * c.scale) + " " + c.unitLabel;
      // Stored coordinates are phase radians, 2 pi to a wavelength, so a span of 31.416 gives
      // 5.0000 wavelengths whatever the unit. When the unit is itself the wavelength, the span
      // before it already says this.
      if (!wavelengths) extent += ", " + fmt("%.4f", (hi - lo) / pattern::TWO_PI) + " wavelengths";
      extent += ")";
    }
    rows.push_back({"extent", "Extent", extent});
  }
  std::string elementPattern = xmlEscape(c.request.elementText);
  // Each note is escaped by itself, so that the <br> between notes stays markup.
  for (const auto& note : c.request.elementNotes) elementPattern += "<br>" + xmlEscape(note);
  rows.push_back({"element_pattern", "Element pattern", elementPattern});
  rows.push_back({"steering", "Steering", xmlEscape(c.request.steerText)});
  // The rows further down are levels relative to the main beam or figures of it, and have no
  // meaning when nothing radiates. The table ends here with the reason, chosen by whether the file
  // had elements at all.
  if (!a.radiates()) {
    rows.push_back({"radiation", "Radiation",
                    c.count == 0 ? "the file holds no elements" : "every excitation is zero: the array radiates nothing"});
    return tableOf("summary-table", rows);
  }
  std::string d = "not worked out";
  // The array is known to radiate by now, so an unset directivity.radiates is shown as a figure
  // that was not worked out, not as an array without radiation.
  if (a.directivity.radiates) {
    d = fmt("%.2f", a.directivity.dbi) + " dBi";
    if (a.directivity.approximate) d += " (the sphere sampled coarsely: approximate)";
  }
  rows.push_back({"directivity", "Directivity", d});
  rows.push_back({"main_beam", "Main beam", direction(c.mainBeam)});
  if (a.polarised) {
    std::string pol = "co-polar " + xmlEscape(c.request.polarisation);
    if (a.directivity.radiates) pol += ": co-polar directivity " + fmt("%.2f", a.coPolarDirectivityDbi) + " dBi";
    // The cross-polar peak is divided by the same main beam power as the other levels, which makes
    // it a level relative to the co-polar peak.
    pol += "; cross-polar peak " + figure(pattern::dbOf(a.crossPeak.power, a.mainBeam), "%.2f") + " dB at " +
           direction(a.crossPeak.u) + " (relative to the co-polar peak)";
    rows.push_back({"polarisation", "Polarisation", pol});
  }
  // c.taper comes from the excitations as radiated, so with hardware steps it is the efficiency
  // after the steps. The number of radiating elements can be smaller than the count in the
  // Elements row.
  rows.push_back({"taper_efficiency", "Taper efficiency",
                  fmt("%.4f", c.taper.efficiency) + ", loss " + fmt("%.2f", c.taper.lossDb) + " dB, over the " +
                      std::to_string(c.taper.radiating) + " element" + (c.taper.radiating == 1 ? "" : "s") +
                      " that radiate"});
  // The highest sidelobe of the cuts, relative to the main beam.
  const pattern::CutReport* worst = nullptr;
  // The highest level is the least negative: of -20 and -13.26 dB the second is kept. Cuts without
  // a finite sidelobe are passed over, the first of two equal cuts stays, and worst remains null
  // when no cut has one, which the row below tests before using it.
  for (const auto& r : a.reports)
    if (std::isfinite(r.sidelobeDb) && (!worst || r.sidelobeDb > worst->sidelobeDb)) worst = &r;
  rows.push_back({"peak_sidelobe", "Peak sidelobe",
                  worst ? fmt("%.2f", worst->sidelobeDb) + " dB, in the cut " + render::cutLabel(worst->f->path) +
                              " at " + worst->along() + " " + fmt("%.3f", worst->f->sidelobeAngleDeg)
                        : std::string("none in the cuts")});
  std::string widths;
  for (const auto& r : a.reports) {
    if (!widths.empty()) widths += "<br>";
    widths += render::cutLabel(r.f->path) + ": ";
    // Widths are given only for a cut that has lobes and passes through the main beam. Otherwise
    // one reason is given, tested from the most basic on: a cut with no radiation is reported as
    // that even if it also has no lobes or misses the beam.
    if (r.lobed && r.throughBeam)
      widths += "3 dB " + figure(r.f->beamwidth3dbDeg, "%.3f") + " deg, 10 dB " + figure(r.f->beamwidth10dbDeg, "%.3f") +
                " deg, between nulls " + figure(r.f->beamwidthNullDeg, "%.3f") + " deg";
    else
      widths += !r.f->radiates ? "no radiation" : !r.lobed ? "the same level all round" : "misses the main beam";
  }
  rows.push_back({"beamwidths", "Beamwidths", widths});
  const std::string range = render::num(c.front.otherBeamsDb, 3) + " dB of the main beam";
  // Both branches keep the key grating_lobes, because c.gratingLobes holds either kind: grating
  // lobes when the front map found a lattice, other strong beams when it did not. Only the label
  // and the wording for an empty list change.
  if (c.front.lattice)
    rows.push_back({"grating_lobes", "Grating lobes",
                    beamList(c.gratingLobes, "none in the visible region of the front hemisphere")});
  else
    rows.push_back({"grating_lobes", "Other beams",
                    beamList(c.gratingLobes, "none within " + range + " in the front hemisphere") +
                        " (the array is on no lattice)"});
  // workOutReport puts the strongest beam behind the array at the head of c.rearBeams, so it is
  // the first one listed. It leaves the list empty when that beam is too weak beside the main
  // beam.
  rows.push_back({"rear_beams", "Beams behind the array", beamList(c.rearBeams, "none within " + range)});
  if (c.request.hardware.any()) {
    rows.push_back({"hardware", "Hardware", xmlEscape(c.request.hardwareText)});
    // The lobes are worked out only when there are phase bits. Without this test the row would
    // read "none" for hardware whose phase steps were never looked at.
    if (c.request.hardware.phaseBits) rows.push_back({"quantisation_lobes", "Quantisation lobes", lobeList(c)});
  }
  return tableOf("summary-table", rows);
}

// The figures of the cuts, as kaldo-view pattern's table gives them.
std::string figuresTable(const ReportContent& c) {
  std::string s =
      "<table class=\"figures\" id=\"figures-table\">\n<tr><th>cut</th><th>peak at<br>deg</th><th>peak<br>dB</th>"
      "<th>sidelobe<br>dB</th><th>sidelobe at<br>deg</th><th>3 dB width<br>deg</th><th>10 dB width<br>deg</th>"
      "<th>null width<br>deg</th>" +
      std::string(c.analysis.polarised ? "<th>cross-polar peak<br>dB</th><th>cross-polar at<br>deg</th>" : "") +
      "</tr>\n";
  const auto& a = c.analysis;
  for (std::size_t k = 0; k < a.reports.size(); ++k) {
    const pattern::CutReport& r = a.reports[k];
    const pattern::CutFigures& f = *r.f;
    const std::string label = render::cutLabel(f.path);
    s += "<tr data-cut=\"" + label + "\"><td>" + label + "</td>";
    // Writes text as it is, so callers pass formatted numbers or fixed words. The key names the
    // figure in the data-figure attribute, apart from the heading the reader sees.
    auto cell = [&](const char* key, const std::string& text) {
      s += std::string("<td data-figure=\"") + key + "\">" + text + "</td>";
    };
    // The colspans count the eight columns that are there without polarisation: 7 is all after the
    // cut's label, 5 what is left after the two peak cells. A column added among them has to raise
    // both, and the 7 of the note row below.
    if (!f.radiates) {
      s += "<td colspan=\"7\">no radiation in this cut</td>";
    } else {
      cell("peak_at", figure(f.peakAngleDeg, "%.3f"));
      cell("peak_db", figure(r.peakDb, "%.2f"));
      if (f.flat) s += "<td colspan=\"5\">the same level all round</td>";
      else if (!r.throughBeam) s += "<td colspan=\"5\">does not pass through the main beam</td>";
      else {
        cell("sidelobe_db", figure(r.sidelobeDb, "%.2f"));
        // Without a finite sidelobe level its angle means nothing, whatever the field holds. NaN
        // makes figure print "-" there, to match the level beside it.
        cell("sidelobe_at", figure(std::isfinite(r.sidelobeDb) ? f.sidelobeAngleDeg : std::numeric_limits<double>::quiet_NaN(), "%.3f"));
        cell("beamwidth_3db", figure(f.beamwidth3dbDeg, "%.3f"));
        cell("beamwidth_10db", figure(f.beamwidth10dbDeg, "%.3f"));
        cell("beamwidth_null", figure(f.beamwidthNullDeg, "%.3f"));
      }
    }
    // crossCuts runs parallel to reports, and the size test guards a cut that has no entry. This
    // stands outside the branches above, so a cut without co-polar radiation still shows its
    // cross-polar peak.
    if (a.polarised && k < a.crossCuts.size()) {
      // The cut's cross-polar peak, relative to the co-polar main beam.
      const pattern::CutFigures& x = a.crossCuts[k];
      cell("cross_db", x.radiates ? figure(pattern::dbOf(x.peakPower, a.mainBeam), "%.2f") : "none");
      cell("cross_at", x.radiates ? figure(x.peakAngleDeg, "%.3f") : "-");
    }
    s += "</tr>\n";
    // Beams as high as the peak get a row of their own under the cut's, with the first cell empty
    // to line up with the labels. Each angle brings its own leading space, so the list follows
    // along() directly.
    if (!f.equalBeamsDeg.empty()) {
      std::string at;
      for (double t : f.equalBeamsDeg) at += " " + fmt("%.3f", t);
      s += "<tr class=\"note\"><td></td><td colspan=\"7\">other beams at the peak level at " + r.along() + at +
           "</td></tr>\n";
    }
  }
  s += "</table>\n<p class=\"note\">Peak at: theta in a phi cut, phi in a conical cut; dB relative to the main beam. "
       "Marks: triangle = peak (hollow: misses the main beam), bar = -3 dB width, triangles on the floor = first "
       "nulls, circle = highest sidelobe.</p>\n";
  return s;
}

// Only an empty div: the page's script draws the plot in the browser. The ids are therefore names
// shared with that script, and changing one here alone leaves its plot without a place.
std::string plotPlace(const std::string& id, const char* cls = "plot") {
  return std::string("<div class=\"") + cls + "\" id=\"" + id + "\"></div>\n";
}

// The tolerance study: its errors, the figures of its trials as kaldo-view
// tolerance gives them, a plot of each cut's envelope and one of the trials'
// distributions.
// The scan study: the broadside directivity, where grating lobes enter, the
// table of the scan as kaldo-view scan gives it, and a plot of the scan loss,
// the beamwidth and the peak sidelobe against the scan angle.
std::string scanSection(const ReportContent& c) {
  // Both optionals must be set. workOutReport fills c.scan only when the request holds a scan
  // study, so the test of c.scan in reportPage covers both.
  const pattern::ScanResult& r = *c.scan;
  const ScanStudy& study = *c.request.scan;
  const std::string what = study.polarised ? "co-polar directivity" : "directivity";
  std::string s = "<section id=\"scan\"><h2>Scan</h2>\n<p class=\"note\">The beam steered in turn to each scan "
                  "angle theta in each plane phi; the scan loss is the " + what + " lost against broadside.</p>\n";
  std::vector<Row> rows;
  rows.push_back({"broadside", "Broadside", r.broadside.radiates ? what + " " + fmt("%.2f", r.broadside.coPolarDirectivityDbi) + " dBi"
                                                                 : std::string("the array radiates nothing")});
  std::string onset;
  // onsetDeg is read by the index of the plane phi, and the loop stops at the shorter of the two
  // lists. The lattice is tested before the angle: without one the onset is not looked at, and
  // with one a value that is not finite means that no grating lobe enters.
  for (std::size_t k = 0; k < study.phisDeg.size() && k < r.onsetDeg.size(); ++k) {
    onset += std::string(k ? "<br>" : "") + "phi " + render::num(study.phisDeg[k], 3) + ": ";
    if (!r.lattice) onset += "the elements are on no planar lattice: see the maps";
    else if (std::isfinite(r.onsetDeg[k])) onset += "the first enters at theta " + fmt("%.2f", r.onsetDeg[k]);
    else onset += "none enters up to theta 90";
  }
  rows.push_back({"grating_onset", "Grating lobes", onset});
  s += tableOf("scan-summary", rows);
  s += "<table class=\"figures\" id=\"scan-table\">\n<tr><th>theta<br>deg</th><th>phi<br>deg</th><th>directivity<br>dBi</th>"
       "<th>scan loss<br>dB</th><th>peak at<br>theta, phi</th><th>3 dB width<br>deg</th><th>across<br>deg</th>"
       "<th>sidelobe<br>dB</th><th>grating<br>lobe</th></tr>\n";
  for (const auto& p : r.points) {
    // data-scan identifies the row by theta and phi at two decimals, for example "30.00 45.00".
    s += "<tr data-scan=\"" + fmt("%.2f", p.thetaDeg) + " " + fmt("%.2f", p.phiDeg) + "\"><td>" + fmt("%.2f", p.thetaDeg) +
         "</td><td>" + fmt("%.2f", p.phiDeg) + "</td>";
    if (!p.radiates) {
      // 7 is the nine columns less theta and phi, which are already written. The row is closed
      // here because continue skips the end of the loop.
      s += "<td colspan=\"7\">radiates nothing</td></tr>\n";
      continue;
    }
    const pattern::Angles a = pattern::anglesOf(p.peak);
    // The polarised study shows its co-polar directivity, the quantity named in the note above the
    // table. The phi below is folded as in direction(), so -179.998 prints as 180.00.
    s += "<td>" + fmt("%.2f", study.polarised ? p.coPolarDirectivityDbi : p.directivityDbi) + "</td><td>" +
         fmt("%.2f", p.scanLossDb) + "</td><td>" + fmt("%.2f", a.theta) + ", " +
         fmt("%.2f", a.phi < -180 + 5e-3 ? 180 : a.phi) + "</td><td>" + figure(p.beamwidthDeg, "%.3f") + "</td><td>" +
         figure(p.beamwidthAcrossDeg, "%.3f") + "</td><td>" + figure(p.peakSidelobeDb, "%.2f") + "</td><td>" +
         (p.gratingLobe ? "yes" : "no") + "</td></tr>\n";
  }
  s += "</table>\n";
  return s + plotPlace("plot-scan") + "</section>\n";
}

std::string toleranceSection(const ReportContent& c) {
  // As in scanSection, the result and its request must both be set; workOutReport gives no result
  // without the request.
  const pattern::ToleranceResult& r = *c.tolerance;
  const ToleranceStudy& study = *c.request.tolerance;
  std::string s = "<section id=\"tolerance\"><h2>Tolerance</h2>\n<p class=\"note\">" + std::to_string(r.trials) +
                  " trials, seed " + std::to_string(study.settings.seed) + "; errors " + xmlEscape(study.errorText) +
                  ". dB relative to the nominal main beam.</p>\n";
  std::vector<Row> rows;
  std::string nominal;
  // The directivity is left out of the line when it is not finite, while the sidelobe and the
  // taper efficiency are always given.
  if (std::isfinite(r.nominalDirectivityDbi)) nominal = "directivity " + fmt("%.2f", r.nominalDirectivityDbi) + " dBi, ";
  nominal += "peak sidelobe " + figure(r.nominalPeakSidelobeDb, "%.2f") + " dB, taper efficiency " +
             fmt("%.4f", r.taperEfficiency);
  rows.push_back({"nominal", "Nominal", nominal});
  // The expected floor follows the formula printed in the cell: sigma squared 0.01 with eta 1 and
  // N 100 gives 0.0001, or -40 dB. The mean measured over the trials stands beside it for
  // comparison, and the row is dropped when no finite floor is expected.
  if (std::isfinite(r.expectedFloorDb))
    rows.push_back({"floor", "Sidelobe floor",
                    "expected " + fmt("%.2f", r.expectedFloorDb) + " dB (sigma<sup>2</sup> / (eta N), sigma<sup>2</sup> " +
                        fmt("%.5g", r.sigmaSquared) + "), mean of the trials " + figure(r.measuredFloorDb, "%.2f") +
                        " dB away from the main lobe"});
  s += tableOf("tolerance-table", rows);
  s += "<table class=\"figures\" id=\"tolerance-spread\">\n<tr><th>over the trials</th><th>nominal</th><th>mean</th>"
       "<th>std</th><th>p10</th><th>p50</th><th>p90</th><th>max</th></tr>\n";
  // Turns one value per trial into a row of statistics. The order of the list in the loop has to
  // match the table's headings, with the nominal value first.
  auto row = [&](const char* key, const char* label, double reference, const std::vector<double>& values,
                 const char* layout) {
    const pattern::Spread p = pattern::spreadOf(values);
    s += std::string("<tr data-key=\"") + key + "\"><td>" + label + "</td>";
    for (double v : {reference, p.mean, p.std, p.p10, p.p50, p.p90, p.max}) s += "<td>" + figure(v, layout) + "</td>";
    s += "</tr>\n";
  };
  row("peak_sidelobe", "peak sidelobe, dB", r.nominalPeakSidelobeDb, r.peakSidelobeDb, "%.2f");
  // The nominal value of the loss and of the pointing error is 0, since both are measured against
  // the array without errors. The loss has a row only when the study was set to work out
  // directivities.
  if (study.settings.directivity) row("directivity_loss", "directivity loss, dB", 0, r.directivityLossDb, "%.3f");
  row("pointing_error", "pointing error, deg", 0, r.pointingErrorDeg, "%.4f");
  s += "</table>\n";
  // The ids count from 0 in the order of r.cuts: plot-tolerance-cut-0, plot-tolerance-cut-1 and so
  // on.
  for (std::size_t k = 0; k < r.cuts.size(); ++k) s += plotPlace("plot-tolerance-cut-" + std::to_string(k));
  return s + plotPlace("plot-tolerance-trials") + "</section>\n";
}

}  // namespace

// The plotting library is the one asset that a build may lack, as its view then stays empty.
// reportPage does not test for it, so callers should ask here first.
bool canWriteReports() { return !pageAssets().plotly.empty(); }

// Puts the page together from top to bottom in one string; the figures come finished from
// workOutReport and are only formatted here. The links at the top name the section ids, and those
// of Tolerance and Scan depend on the same tests as their sections, so no link is left without a
// target.
std::string reportPage(const ReportContent& c) {
  const PageAssets assets = pageAssets();
  const std::string title = "Report of " + c.fileName;
  std::string sub = std::to_string(c.count) + " elements, " + c.request.elementText + ", " + c.request.steerText;
  std::string s;
  s += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  s += "<meta name=\"generator\" content=\"" + xmlEscape(c.request.generator) + "\">\n";
  s += "<title>" + xmlEscape(title) + "</title>\n<style>\n" + std::string(assets.style) + "</style>\n</head>\n<body>\n";
  s += "<header><h1>" + xmlEscape(title) + "</h1><p class=\"sub\">" + xmlEscape(sub) + "</p>\n";
  s += "<nav><a href=\"#summary\">Summary</a> <a href=\"#elements\">Elements</a> <a href=\"#cuts\">Cuts</a> "
       "<a href=\"#maps\">Maps</a> <a href=\"#surface\">Radiation pattern</a>" +
       std::string(c.tolerance ? " <a href=\"#tolerance\">Tolerance</a>" : "") +
       std::string(c.scan ? " <a href=\"#scan\">Scan</a>" : "") + "</nav></header>\n";
  s += "<noscript><p class=\"warning\">The plots of this report are drawn by its script: let the browser run "
       "it.</p></noscript>\n";
  s += "<section id=\"summary\"><h2>Summary</h2>\n" + summaryTable(c) + "</section>\n";
  s += "<section id=\"elements\"><h2>The elements</h2>\n<p class=\"note\">Positions in " + c.unitLabel +
       ". Drag to turn, scroll to zoom, right-drag to pan; hover over an element for its values as kaldo's listing "
       "shows them.</p>\n<div class=\"controls\" id=\"elements-controls\"></div>\n" +
       plotPlace("plot-elements", "plot plot-3d") + "</section>\n";
  s += "<section id=\"cuts\"><h2>Cuts</h2>\n<p class=\"note\">Drag to zoom into a part of a plot, double-click to "
       "see all of it again.</p>\n";
  bool phi = false, conical = false;
  // The conditional picks which of the two flags is set, so after the loop each tells whether a
  // cut of its kind exists. A report with phi cuts only then has no empty place for conical ones.
  for (const auto& r : c.analysis.reports) (r.f->path.conical ? conical : phi) = true;
  if (phi) s += plotPlace("plot-cuts-phi");
  if (conical) s += plotPlace("plot-cuts-conical");
  s += figuresTable(c) + "</section>\n";
  s += "<section id=\"maps\"><h2>Maps</h2>\n<p class=\"note\">|F|<sup>2</sup> in dB relative to the main beam; "
       "hover for the level. u = sin theta cos phi, v = sin theta sin phi; azimuth turns from +z towards +x, "
       "elevation from the x-z plane towards +y.</p>\n";
  s += plotPlace("plot-map-front", "plot plot-map") + plotPlace("plot-map-rear", "plot plot-map") +
       plotPlace("plot-map-azel", "plot plot-wide") + "</section>\n";
  s += "<section id=\"surface\"><h2>The radiation pattern</h2>\n<p class=\"note\">|F| in dB relative to the main "
       "beam, drawn as the distance from the centre above the floor of " + fmt("%.0f", c.floorDb) +
       " dB.</p>\n" + plotPlace("plot-surface", "plot plot-3d") + "</section>\n";
  if (c.tolerance) s += toleranceSection(c);
  if (c.scan) s += scanSection(c);
  s += "<footer><p>Written by " + xmlEscape(c.request.generator) + ". Plots drawn by plotly.js " +
       std::string(assets.plotlyVersion) +
       ", which this file carries inside it (MIT licence).</p>\n<details><summary>The licence of plotly.js</summary><pre>" +
       xmlEscape(std::string(assets.plotlyLicence)) + "</pre></details></footer>\n";
  // The scripts stand at the end of the body and in this order because they run as the browser
  // reaches them: the plot places above, the library and the data must be there before the page's
  // own script draws.
  s += "<script>\n" + scriptText(assets.plotly) + "\n</script>\n";
  // The JSON type keeps the browser from running this block. It does not go through scriptText:
  // JsonText already writes "</" in strings as "<\/", so a file name holding "</script" cannot end
  // the element early.
  s += "<script type=\"application/json\" id=\"report-data\">" + reportData(c) + "</script>\n";
  s += "<script>\n" + scriptText(assets.script) + "\n</script>\n</body>\n</html>\n";
  return s;
}

}  // namespace kaldo::report
