// The pattern command: cuts, their figures, the directivity, a table, a plot.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"
#include "render/render.hpp"
#include "view/commands.hpp"
#include "view/options.hpp"

namespace kaldo::view {

using interchange::InputError;
using pattern::CutFigures;
using pattern::CutPath;
using pattern::CutReport;
using render::fmt;
using render::num;
using render::paddedNumber;

namespace {

// Stands for a figure that a cut does not have: jnum turns it into null.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Six decimals, or null for a NaN or an infinity, which JSON has no way to write. A tiny negative
// such as -0.0000002 formats as "-0.000000", so the sign is dropped there to keep zero in one
// form.
std::string jnum(double v) {
  if (!std::isfinite(v)) return "null";
  std::string s = fmt("%.6f", v);
  if (s == "-0.000000") s = "0.000000";
  return s;
}

}  // namespace

// Every option is read before the input file is, so a bad one stops the command before any pattern
// is worked. The plot, the JSON and the printed tables then share one analysis, with levels in dB
// relative to its main beam. Returns 0; failures leave as exceptions.
int runPattern(const Options& o, std::ostream& out) {
  const CutOptions cutOpts = cutOptions(o);
  const double step = cutOpts.stepDeg, from = cutOpts.fromDeg, to = cutOpts.toDeg, floorDb = cutOpts.floorDb;
  const std::vector<CutPath>& paths = cutOpts.paths;
  const ElementChoice elements = elementChoice(o);
  const pattern::ElementPattern elementModel = elements.scalar;
  const int threads = threadsOption(o);
  const SteerDirection steering = directionOption(o, "--steer");
  const bool steered = steering.given;
  const double steerT = steering.thetaDeg, steerP = steering.phiDeg;
  const bool json = o.has("--json");
  const std::string plot = o.get("-o", "");
  const pattern::HardwareSteps hardware = hardwareOption(o);

  // Asked before the input is read and long before the plot is written, so that -o naming the
  // input file cannot replace it.
  if (!plot.empty()) interchange::refuseOutputOverInput(plot, {o.file});
  const interchange::ElementSet set = readInput(o);
  // Points into steering, which lives to the end of the function; null means that no steering was
  // asked for.
  const pattern::Vec3d* steer = steered ? &steering.u : nullptr;
  // With the hardware's steps the steering is in the stepped excitations.
  pattern::StepsApplied applied;
  // Left empty without hardware steps, and then not used: excitations below refers to the file's
  // own elements instead. Both vectors outlive the reference.
  const std::vector<Record> stepped =
      hardware.any() ? hardwareExcitations(set.elements, steering, hardware, applied) : std::vector<Record>{};
  const std::vector<Record>& excitations = hardware.any() ? stepped : set.elements;
  std::vector<std::string> notes;
  // The steering may go in once only. The stepped excitations hold it already, so the array gets
  // null for them; passing steer as well would turn the beam twice.
  const pattern::PreparedArray array = prepareElements(elements, set, excitations, hardware.any() ? nullptr : steer, notes);
  // Taken from the excitations as they radiate, so attenuator steps count in the taper.
  const pattern::TaperFigures taper = pattern::taperOf(excitations);

  // Comes before the analysis because it throws for an array whose cuts would need too many
  // samples, and the analysis would have to work them.
  checkCutSampling(array, cutOpts, set.name);
  const bool wantDirectivity = !o.has("--no-directivity");
  // Unlike the array, the analysis gets the steering direction even when hardware steps are in
  // use: the direction still tells where the beam was sent, though the stepped excitations carry
  // the phases.
  const pattern::PatternAnalysis analysis =
      pattern::analysePattern(array, paths, step, wantDirectivity, steer, threads);
  const std::vector<CutFigures>& cuts = analysis.cuts;
  const pattern::DirectivityResult& dir = analysis.directivity;
  // The power that is 0 dB everywhere below. It may be used as a divisor only when radiates is
  // true.
  const double ref = analysis.mainBeam;
  const bool radiates = analysis.radiates();
  const std::vector<CutReport>& reports = analysis.reports;
  // The quantisation lobes of the phase ramp: the steering direction's, or,
  // when the file holds the ramp itself, the main beam's (the peak on the
  // sphere, else the highest cut's peak).
  std::vector<pattern::QuantisationLobe> lobes;
  // Needs phase steps and a radiating array, since ref is the level the lobes are measured
  // against. The elements passed are the file's, not the stepped ones; the array passed with them
  // is the stepped one.
  if (hardware.phaseBits && radiates)
    lobes = pattern::quantisationLobes(set.elements, elementModel, array, pattern::phaseRampDirection(analysis, steer),
                                       hardware.phaseBits, ref, threads);

  // A polarised pattern: each cut's cross-polar peak, and its parts at the
  // cut's peak and at the table's angles.
  const bool polarised = analysis.polarised;
  // Indexed by cut, then by position in tableAngles. The inner lists stay empty for a scalar
  // pattern, so they may be read only when the array is a vector one.
  std::vector<std::vector<pattern::FieldParts>> sampleParts(cuts.size());
  std::vector<pattern::FieldParts> peakParts(cuts.size());
  if (array.vector)
    for (std::size_t c = 0; c < cuts.size(); ++c) {
      // One list of directions serves twice: first for the table's angles, then, after clear, for
      // the single direction of the cut's peak. Without the clear, element [0] of the second
      // result would be the table's first angle.
      pattern::Directions d;
      for (double t : tableAngles(cutOpts)) d.add(cuts[c].path.direction(t));
      sampleParts[c] = pattern::vectorParts(array, d, threads);
      d.clear();
      d.add(cuts[c].path.direction(cuts[c].peakAngleDeg));
      peakParts[c] = pattern::vectorParts(array, d, 1)[0];
    }
  // A power as dB relative to the main beam: half of ref gives 10 log10(0.5) = -3.01. Zero power,
  // or an array that radiates nothing, gives minus infinity without reaching the logarithm or the
  // division.
  auto partDb = [&](double p) { return radiates && p > 0 ? 10 * std::log10(p / ref) : -INFINITY; };

  // The plot is written first, so that it is there even when the printed
  // table is cut short.
  if (!plot.empty() && polarised) {
    // One panel for each cut, holding its co-polar and cross-polar curves on the same dB scale.
    std::vector<render::PlotPanel> panels;
    // The floor is NaN when --floor is absent; one is then worked out from the reports, so that
    // all the panels share it.
    const double fl = std::isfinite(floorDb) ? floorDb : render::cutPlotFloor(reports);
    for (std::size_t c = 0; c < cuts.size(); ++c) {
      render::PlotPanel p;
      p.yLabel = render::cutLabel(cuts[c].path) + ", dB";
      p.xFrom = from;
      p.xTo = to;
      p.yFrom = fl;
      p.yTo = 0;
      render::PlotSeries co{"co-polar", {}, {}, "", 1.4, 0, false}, cross{"cross-polar", {}, {}, "6 3", 1.4, 1, false};
      // Both curves go through the same sampling. crossCuts runs parallel to cuts, so index c
      // means the same cut in each.
      for (const auto& [f, series] : {std::pair<const CutFigures*, render::PlotSeries*>{&cuts[c], &co}, {&analysis.crossCuts[c], &cross}}) {
        // Sample k lies at -180 + k * stepDeg. A range of -90 to 90 at 1 degree gives first = 90
        // and last = 270, which is 181 points. The 1e-9 keeps rounding in the division from
        // dropping a sample that lies exactly on an end of the range. The step is the cut's own,
        // as the index is into its own samples.
        const long first = static_cast<long>(std::ceil((from + 180) / f->stepDeg - 1e-9));
        const long last = static_cast<long>(std::floor((to + 180) / f->stepDeg + 1e-9));
        for (long k = first; k <= last; ++k) {
          // Worked from the index and not by adding steps up, so rounding does not build up along
          // the cut.
          series->x.push_back(-180 + static_cast<double>(k) * f->stepDeg);
          // The remainder closes the circle: with 360 samples at 1 degree, k = 360 for +180 reads
          // sample 0, the one at -180.
          series->y.push_back(partDb(f->power[static_cast<std::size_t>(k) % f->power.size()]));
        }
      }
      p.series = {co, cross};
      panels.push_back(p);
    }
    std::string sub = std::to_string(set.count) + " elements, " + elements.text + ", " + steerText(steering);
    if (dir.radiates) sub += "; directivity " + fmt("%.2f", dir.dbi) + " dBi";
    interchange::writeOutputFile(
        plot, render::plotPanels("Pattern of " + set.name, sub, "angle along the cut (deg); dB relative to the co-polar peak", panels),
        "plot");
  } else if (!plot.empty()) {
    const double fl = std::isfinite(floorDb) ? floorDb : render::cutPlotFloor(reports);
    std::string sub = std::to_string(set.count) + " elements, " + elements.text + ", " + steerText(steering);
    if (dir.radiates) sub += "; directivity " + fmt("%.2f", dir.dbi) + " dBi";
    // With no radiation ref is no use as a divisor, so 1.0 stands in for it.
    const std::string svg = render::plotCuts("Pattern of " + set.name, sub, reports, radiates ? ref : 1.0, from, to, fl);
    interchange::writeOutputFile(plot, svg, "plot");
  }
  // The same call gave the directions of sampleParts, so entry r here and entry r there are the
  // same angle.
  const std::vector<double> angles = tableAngles(cutOpts);
  if (json) {
    out << "{\"file\": \"" << render::xmlEscape(set.name) << "\", \"elements\": " << set.count << ", \"element_pattern\": ";
    // A vector field is named by the text of the element choice; a scalar one by its model, for
    // example "cos^1.5".
    if (array.vector) out << "\"" << render::xmlEscape(elements.text) << "\"";
    else out << (elementModel.isotropic ? std::string("\"isotropic\"") : "\"cos^" + num(elementModel.q, 6) + "\"");
    out << ", \"element_notes\": [";
    for (std::size_t i = 0; i < notes.size(); ++i) out << (i ? ", " : "") << "\"" << render::xmlEscape(notes[i]) << "\"";
    out << "], \"polarisation\": ";
    if (polarised) {
      const pattern::Angles cp = pattern::anglesOf(analysis.crossPeak.u);
      // The co-polar directivity is null when the directivity has no result, while the cross-polar
      // peak is given either way, relative to ref.
      out << "{\"reference\": \"" << o.get("--pol", "") << "\", \"co_polar_directivity_dbi\": "
          << jnum(dir.radiates ? analysis.coPolarDirectivityDbi : NaN) << ", \"cross_polar_peak_db\": "
          << jnum(partDb(analysis.crossPeak.power)) << ", \"cross_polar_peak\": {\"theta_deg\": " << jnum(cp.theta)
          << ", \"phi_deg\": " << jnum(cp.phi) << "}}";
    } else {
      out << "null";
    }
    if (steered) out << ", \"steer\": {\"theta_deg\": " << jnum(steerT) << ", \"phi_deg\": " << jnum(steerP) << "}";
    else out << ", \"steer\": null";
    // The directivity's companion keys, from the peak to the method, are written only with a
    // result; otherwise directivity_dbi stands alone as null.
    if (dir.radiates) {
      const pattern::Angles a = pattern::anglesOf(dir.peak);
      out << ", \"directivity_dbi\": " << jnum(dir.dbi) << ", \"directivity_peak\": {\"theta_deg\": " << jnum(a.theta)
          << ", \"phi_deg\": " << jnum(a.phi) << "}, \"directivity_directions\": " << dir.directions
          << ", \"directivity_method\": \"" << (dir.pairs ? "pairs" : "sphere") << "\", \"directivity_approximate\": "
          << (dir.approximate ? "true" : "false");
    } else {
      out << ", \"directivity_dbi\": null";
    }
    // radiating is the count of elements that radiate. With none there is no taper to speak of,
    // and both figures become null.
    out << ", \"taper_efficiency\": " << jnum(taper.radiating ? taper.efficiency : NaN)
        << ", \"taper_loss_db\": " << jnum(taper.radiating ? taper.lossDb : NaN)
        << ", \"hardware\": " << hardwareJson(hardware, applied, lobes);
    out << ", \"cuts\": [";
    for (std::size_t c = 0; c < cuts.size(); ++c) {
      const auto& f = cuts[c];
      const CutReport& rep = reports[c];
      // The name of the angle that varies along the cut. It becomes part of the keys, as in
      // "peak_theta_deg", so the keys differ between phi cuts and conical cuts.
      const std::string a = rep.along();
      // Beamwidths and their edges mean something only in a cut that has lobes and passes through
      // the main beam. In other cuts the keys remain but hold null, so a reader finds the same
      // keys in each kind of cut.
      const bool figures = rep.lobed && rep.throughBeam;
      out << (c ? ",\n  " : "\n  ") << "{\"cut\": \"" << (f.path.conical ? "conical" : "phi") << "\", \""
          << (f.path.conical ? "theta_deg" : "phi_deg") << "\": " << jnum(f.path.fixedDeg)
          << ", \"peak_" << a << "_deg\": " << (f.radiates ? jnum(f.peakAngleDeg) : "null")
          << ", \"peak_db\": " << (f.radiates ? jnum(rep.peakDb) : "null")
          << ", \"through_main_beam\": " << (rep.throughBeam ? "true" : "false")
          << ", \"peak_sidelobe_db\": " << jnum(rep.sidelobeDb)
          << ", \"sidelobe_" << a << "_deg\": " << jnum(std::isfinite(rep.sidelobeDb) ? f.sidelobeAngleDeg : NaN)
          << ", \"beamwidth_3db_deg\": " << jnum(figures ? f.beamwidth3dbDeg : NaN)
          << ", \"half_power_" << a << "_deg\": [" << jnum(figures ? f.halfPowerLeftDeg : NaN) << ", "
          << jnum(figures ? f.halfPowerRightDeg : NaN) << "]"
          << ", \"beamwidth_10db_deg\": " << jnum(figures ? f.beamwidth10dbDeg : NaN)
          << ", \"ten_db_" << a << "_deg\": [" << jnum(figures ? f.tenDbLeftDeg : NaN) << ", "
          << jnum(figures ? f.tenDbRightDeg : NaN) << "]"
          << ", \"beamwidth_null_deg\": " << jnum(figures ? f.beamwidthNullDeg : NaN)
          << ", \"null_" << a << "_deg\": [" << jnum(figures ? f.nullLeftDeg : NaN) << ", "
          << jnum(figures ? f.nullRightDeg : NaN) << "]"
          << ", \"equal_beams_" << a << "_deg\": [";
      for (std::size_t i = 0; i < f.equalBeamsDeg.size(); ++i) out << (i ? ", " : "") << jnum(f.equalBeamsDeg[i]);
      out << "]";
      if (polarised) {
        const CutFigures& x = analysis.crossCuts[c];
        // Measured against ref, the co-polar main beam, and not against the cut's own peak.
        out << ", \"cross_polar_peak_db\": " << jnum(x.radiates ? partDb(x.peakPower) : NaN) << ", \"cross_polar_peak_" << a
            << "_deg\": " << jnum(x.radiates ? x.peakAngleDeg : NaN) << ", \"axial_ratio_at_peak_db\": "
            << jnum(peakParts[c].axialRatioDb());
      }
      out << ", \"sidelobes\": [";

      // Each sidelobe's level is held relative to its cut's peak, so peakDb is added to refer it
      // to the main beam: -13 dB in a cut that peaks at -2 dB is written as -15.
      if (rep.lobed)
        for (std::size_t i = 0; i < f.sidelobes.size(); ++i)
          out << (i ? ", " : "") << "{\"" << a << "_deg\": " << jnum(f.sidelobes[i].angleDeg)
              << ", \"db\": " << jnum(f.sidelobes[i].db + rep.peakDb) << "}";
      out << "], \"samples\": {\"" << a << "_deg\": [";
      for (std::size_t i = 0; i < angles.size(); ++i) out << (i ? ", " : "") << num(angles[i], 6);
      out << "], \"db\": [";
      for (std::size_t i = 0; i < angles.size(); ++i) {
        // One level for each entry of the angle list above, in the same order. Anything under -300
        // dB, minus infinity included, is written as null.
        const double db = radiates ? pattern::levelAt(array, f, angles[i], ref) : -INFINITY;
        out << (i ? ", " : "") << (db < -300 ? std::string("null") : fmt("%.4f", db));
      }
      if (array.vector) {
        const auto& sp = sampleParts[c];
        // Each call first closes the list before it and then opens its own, so the last list is
        // left open for the closing brackets after this block. Calls may be added or moved without
        // minding commas.
        auto series = [&](const char* key, auto value) {
          out << "], \"" << key << "\": [";
          for (std::size_t i = 0; i < sp.size(); ++i) {
            const double v = value(sp[i]);
            out << (i ? ", " : "") << (std::isfinite(v) && v > -300 ? fmt("%.4f", v) : std::string("null"));
          }
        };
        // The norm of a complex field is its squared magnitude, a power, which is what partDb
        // takes.
        series("etheta_db", [&](const pattern::FieldParts& q) { return partDb(std::norm(q.eTheta)); });
        series("ephi_db", [&](const pattern::FieldParts& q) { return partDb(std::norm(q.ePhi)); });
        if (polarised) {
          series("co_db", [&](const pattern::FieldParts& q) { return partDb(std::norm(q.co)); });
          series("cross_db", [&](const pattern::FieldParts& q) { return partDb(std::norm(q.cross)); });
        }
        // A ratio within the one direction, so it does not go through partDb or ref. An infinite
        // ratio, that of linear polarisation, becomes null.
        series("axial_ratio_db", [&](const pattern::FieldParts& q) { return q.axialRatioDb(); });
      }
      // Closes the last open list, then the samples, then the cut.
      out << "]}}";
    }
    out << "\n]}\n";
  } else {
    out << "Pattern of " << set.name << ": " << set.count << " elements, " << elements.text << ", " << steerText(steering) << "\n";
    for (const auto& n : notes) out << n << "\n";
    // Everything in the other branch divides by ref or describes a beam, so a silent array gets
    // one sentence that tells an empty file from zero excitations.
    if (!radiates) {
      out << (set.count == 0 ? "The file holds no elements: there is no pattern.\n"
                             : "Every excitation is zero: the array radiates nothing.\n");
    } else {
      if (dir.radiates) {
        const pattern::Angles a = pattern::anglesOf(dir.peak);
        out << "Directivity " << fmt("%.2f", dir.dbi) << " dBi, peak at theta " << fmt("%.2f", a.theta) << ", phi "
            << fmt("%.2f", a.phi) << " (" << (dir.pairs ? "mean from the pair sum, " : "") << dir.directions
            << " directions on the sphere" << (dir.approximate ? ", sampled coarsely: approximate" : "") << ")\n";
      }
      if (polarised) {
        const pattern::Angles cp = pattern::anglesOf(analysis.crossPeak.u);
        // The Ludwig 3 definition is named for the linear references x and y only, not for the
        // circular ones.
        out << "Co-polar " << o.get("--pol", "") << (elements.reference == pattern::Polarisation::X || elements.reference == pattern::Polarisation::Y ? " (Ludwig 3)" : "");
        if (dir.radiates) out << ": directivity " << fmt("%.2f", analysis.coPolarDirectivityDbi) << " dBi";
        out << "; cross-polar peak " << paddedNumber(partDb(analysis.crossPeak.power), "%.2f", 0) << " dB at theta "
            << fmt("%.2f", cp.theta) << ", phi " << fmt("%.2f", cp.phi) << " (relative to the co-polar peak)\n";
      }
      out << "Taper efficiency " << fmt("%.4f", taper.efficiency) << ", loss " << fmt("%.2f", taper.lossDb) << " dB, over the "
          << taper.radiating << " element" << (taper.radiating == 1 ? "" : "s") << " that radiate\n";
      if (hardware.any()) out << "Hardware: " << hardwareText(hardware, applied) << "\n";
      printQuantisationLobes(out, lobes, hardware.phaseBits);
      out << "\n  cut            peak at    peak   sidelobe   sidelobe at   3 dB width  10 dB width   null width\n";
      out << "                     deg      dB         dB           deg          deg          deg          deg\n";
      for (const auto& rep : reports) {
        const CutFigures& f = *rep.f;
        std::string label = "  " + render::cutLabel(f.path);
        // Pads the label to 15 characters to line up with the headings: 9 characters get 6 spaces.
        // A longer label still gets one space, so it does not run into the number.
        label += std::string(label.size() < 15 ? 15 - label.size() : 1, ' ');
        out << label;
        // The order of the cases matters: each one rules out figures that the later ones print. No
        // radiation leaves no peak, a flat cut has no lobes, and a cut beside the main beam has no
        // widths to give.
        if (!f.radiates) out << "no radiation in this cut\n";
        else if (f.flat) out << paddedNumber(f.peakAngleDeg, "%.3f", 9) << paddedNumber(rep.peakDb, "%.2f", 8) << "   the same level all round\n";
        else if (!rep.throughBeam)
          out << paddedNumber(f.peakAngleDeg, "%.3f", 9) << paddedNumber(rep.peakDb, "%.2f", 8)
              << "   does not pass through the main beam\n";
        else
          out << paddedNumber(f.peakAngleDeg, "%.3f", 9) << paddedNumber(rep.peakDb, "%.2f", 8) << paddedNumber(rep.sidelobeDb, "%.2f", 11)
              << paddedNumber(std::isfinite(rep.sidelobeDb) ? f.sidelobeAngleDeg : NaN, "%.3f", 14)
              << paddedNumber(f.beamwidth3dbDeg, "%.3f", 13) << paddedNumber(f.beamwidth10dbDeg, "%.3f", 13)
              << paddedNumber(f.beamwidthNullDeg, "%.3f", 13) << "\n";
        if (!f.equalBeamsDeg.empty()) {
          out << "                 other beams at the peak level at " << rep.along();
          for (double t : f.equalBeamsDeg) out << " " << fmt("%.3f", t);
          out << "\n";
        }
        if (polarised && f.radiates) {
          // Recovers the cut's index from its address, which works because the reports point into
          // the vector cuts. The index then finds the matching entries of crossCuts and peakParts.
          const std::size_t c = static_cast<std::size_t>(&f - cuts.data());
          const CutFigures& x = analysis.crossCuts[c];
          out << "                 cross-polar peak ";
          if (x.radiates) out << paddedNumber(partDb(x.peakPower), "%.2f", 0) << " dB at " << rep.along() << " " << fmt("%.3f", x.peakAngleDeg);
          else out << "none";
          // A finite ratio is printed in dB; an infinite one is named as linear polarisation.
          const double ar = peakParts[c].axialRatioDb();
          out << "; axial ratio at the peak " << (std::isfinite(ar) ? fmt("%.2f", ar) + " dB" : std::string("infinite (linear)")) << "\n";
        }
      }
      out << "  (peak at: theta in a phi cut, phi in a conical cut; dB relative to the main beam)\n";
      // The samples: phi cuts against theta, conical cuts against phi.
      for (const bool con : {false, true}) {
        // Pointers into cuts and not copies, so that the cross-polar columns can find each cut's
        // index again. A kind with no cuts gets no table.
        std::vector<const CutFigures*> these;
        for (const auto& f : cuts)
          if (f.path.conical == con) these.push_back(&f);
        if (these.empty()) continue;
        out << "\n" << (con ? "    phi" : "  theta");
        for (const auto* f : these) out << paddedNumber(f->path.fixedDeg, con ? "theta=%.1f" : "phi=%.1f", 11);
        if (polarised)
          for (const auto* f : these) out << paddedNumber(f->path.fixedDeg, "cross=%.1f", 11);
        out << "\n";
        // r walks angles and sampleParts together.
        for (std::size_t r = 0; r < angles.size(); ++r) {
          const double t = angles[r];
          out << paddedNumber(t, "%.2f", 7);
          for (const auto* f : these) {
            const double db = pattern::levelAt(array, *f, t, ref);
            // Levels under -300 dB print as -inf, with 7 spaces before its 4 characters to fill
            // the 11 of the column.
            out << (db < -300 ? std::string(11 - 4, ' ') + "-inf" : paddedNumber(db, "%.2f", 11));
          }
          if (polarised)
            for (const auto* f : these) {
              const double db = partDb(std::norm(sampleParts[static_cast<std::size_t>(f - cuts.data())][r].cross));
              out << (db < -300 ? std::string(11 - 4, ' ') + "-inf" : paddedNumber(db, "%.2f", 11));
            }
          out << "\n";
        }
      }
    }
  }

  // Left out with --json, where a further line would spoil the JSON document on the same stream.
  if (!plot.empty() && !json) out << "\nWrote " << plot << "\n";
  return 0;
}

}  // namespace kaldo::view
