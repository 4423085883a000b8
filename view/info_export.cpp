// The info and export commands.
#include <cmath>
#include <iostream>
#include <ostream>
#include <string>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"
#include "render/render.hpp"
#include "view/commands.hpp"

namespace kaldo::view {

using interchange::ElementSet;
using interchange::InputError;
using interchange::Unit;
using pattern::TWO_PI;
using render::fmt;

// The warning goes to the error stream, so the CSV or JSON that runExport puts on standard output
// is not mixed with it.
ElementSet readInput(const Options& o) {
  ElementSet set = interchange::readElementFile(o.file);
  if (!set.warning.empty()) std::cerr << "kaldo-view: warning: " << set.warning << "\n";
  return set;
}

// Callers run this before they read the input, so a mistyped unit is reported first. Without
// --unit the default text "in" goes through the same parser as a typed one.
Unit unitOption(const Options& o) {
  Unit u = Unit::Inch;
  const std::string s = o.get("--unit", "in");
  if (!interchange::parseUnit(s, u)) throw UsageError{"unknown unit '" + s + "' (in, ft, cm, m or wl)"};
  return u;
}

// Coordinates are handled as lengths times the wavenumber, so 2 pi of them is one wavelength.
// Multiplying by scale gives the unit shown, and dividing by TWO_PI gives wavelengths.
int runInfo(const Options& o, std::ostream& out) {
  const Unit requested = unitOption(o);
  const ElementSet set = readInput(o);
  Unit unit = requested;
  std::string note;
  double scale = 0;
  try {
    // This throws InputError when the frequency gives no wavelength to convert with. The handler
    // then switches the whole report to wavelengths; an error from its own second call is not
    // caught here and ends the command.
    scale = interchange::coordinateScale(set, unit);
  } catch (const InputError&) {
    unit = Unit::Wavelength;
    scale = interchange::coordinateScale(set, unit);
    note = " (the frequency gives no wavelength: lengths in wavelengths)";
  }
  const std::string u = interchange::unitLabel(unit);
  out << "File         " << set.name << "\n";
  out << "Elements     " << set.count;
  // One record is taken off before comparing with the count: 12 records and a count of 10 are
  // reported as 1 more record.
  if (set.records - 1 > set.count)
    out << "  (the file holds " << (set.records - 1 - set.count) << " more records past the count, not used)";
  out << "\n";
  out << "Frequency    " << fmt("%.6g", set.freq) << " GHz\n";
  const double k = interchange::wavenumberOf(set);
  // With a positive wavenumber and lengths in wavelengths neither branch prints, as the line would
  // only say 1. The note is empty when wavelengths were asked for from the start.
  if (k > 0 && unit != Unit::Wavelength)
    out << "Wavelength   " << fmt("%.6g", TWO_PI * scale) << " " << u << "\n";
  else if (!(k > 0))
    out << "Wavelength   none: the frequency is not positive" << note << "\n";
  // An empty file ends here with success, before the summary, taper and pointing, which need at
  // least one element.
  if (set.count == 0) {
    out << "The file holds no elements.\n";
    return 0;
  }
  const pattern::ArraySummary a = pattern::summariseArray(set.elements);
  const char* axis[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    // Extents are scaled only when printed; the raw difference is kept for the wavelength figure.
    // A difference of 4 pi, for example, shows as 2.0000 wavelengths.
    const double lo = a.lo[i], hi = a.hi[i];
    out << (i == 0 ? "Extent       " : "             ") << axis[i] << " " << fmt("%.6g", lo * scale) << " .. "
        << fmt("%.6g", hi * scale) << " " << u << "  (" << fmt("%.6g", (hi - lo) * scale) << " " << u;
    if (unit != Unit::Wavelength) out << ", " << fmt("%.4f", (hi - lo) / TWO_PI) << " wavelengths";
    out << ")\n";
  }
  const double d = a.largestDistance;
  out << "Aperture     largest distance between two elements " << fmt("%.6g", d * scale) << " " << u;
  if (unit != Unit::Wavelength) out << " (" << fmt("%.4f", d / TWO_PI) << " wavelengths)";
  out << "\n";
  const int zero = a.zeroExcitations;
  // With zero excitation throughout there is no level in dB to show, and the taper below is
  // skipped for the same reason.
  if (zero == set.count) out << "Amplitude    every element has zero excitation\n";
  else {
    out << "Amplitude    " << fmt("%.2f", a.lowestDb) << " .. " << fmt("%.2f", a.highestDb) << " dB";
    if (zero) out << "  (" << zero << " elements with zero excitation)";
    out << "\n";
  }
  if (zero != set.count) {
    const pattern::TaperFigures t = pattern::taperOf(set.elements);
    out << "Taper        efficiency " << fmt("%.4f", t.efficiency) << ", loss " << fmt("%.2f", t.lossDb) << " dB, over the "
        << t.radiating << " element" << (t.radiating == 1 ? "" : "s") << " that radiate\n";
  }
  // Pointing: the same when every direction is within 0.01 degree of the first.
  const pattern::Vec3d& p0 = a.pointing;
  if (a.pointingSpreadDeg < 0.01)
    out << "Pointing     all elements point the same way: (" << fmt("%.4f", p0.x) << ", " << fmt("%.4f", p0.y)
        << ", " << fmt("%.4f", p0.z) << "), theta " << fmt("%.2f", a.pointingThetaDeg) << " deg, phi "
        << fmt("%.2f", a.pointingPhiDeg) << " deg\n";
  else
    out << "Pointing     the elements point different ways (conformal array): up to "
        << fmt("%.2f", a.pointingSpreadDeg) << " deg from element 1\n";
  return 0;
}

// Unit and format are both checked before the file is read, so a usage error leaves standard
// output empty. The table is the only thing written there.
int runExport(const Options& o, std::ostream& out) {
  const Unit unit = unitOption(o);
  const std::string format = o.get("--format", "csv");
  if (format != "csv" && format != "json") throw UsageError{"unknown format '" + format + "' (csv or json)"};
  const ElementSet set = readInput(o);
  out << interchange::exportTable(set, unit, format == "json");
  return 0;
}

}  // namespace kaldo::view
