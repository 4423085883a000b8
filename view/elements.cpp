// The element models of --element, --element-map and --pol: scalar patterns,
// or polarised ones (built in, or read from element pattern files), and how
// an array is prepared with them.
#include <cmath>
#include <ostream>
#include <string>

#include "interchange/interchange.hpp"
#include "render/render.hpp"
#include "view/options.hpp"

namespace kaldo::view {

using pattern::PolarisedElement;

namespace {

// The separator is added only once s holds something, so 9 and 10 give "9, 10" and an empty list
// gives an empty string.
std::string frequencyList(const std::vector<double>& ghz) {
  std::string s;
  for (double f : ghz) s += (s.empty() ? "" : ", ") + render::num(f, 6);
  return s;
}

// The table is copied into a shared pointer of the model's own, so the model does not depend on f
// staying alive, and copies of the model share that one table.
PolarisedElement modelOfFile(const interchange::ElementPatternFile& f) {
  PolarisedElement e;
  e.kind = PolarisedElement::Kind::Table;
  e.table = std::make_shared<pattern::FieldTable>(f.table);
  e.name = f.name;
  return e;
}

// What reading a pattern file took from it.
std::string noteOf(const interchange::ElementPatternFile& f) {
  std::string s = "Element pattern " + f.name + " (" + interchange::patternFormatName(f.format) + "): " +
                  std::to_string(f.table.thetaCount) + " thetas to " + render::num(f.table.lastThetaDeg(), 4) +
                  " deg by " + std::to_string(f.table.phiCount) + " phis";
  // A file without frequencies leaves here, before the chosen frequency is printed, as it has none
  // to show.
  if (f.frequenciesGHz.empty()) return s + ", no frequency given";
  s += ", " + render::num(f.frequencyGHz, 6) + " GHz";
  // The whole list is worth showing only when there was something to choose from; with one
  // frequency it would repeat the number just printed.
  if (f.frequenciesGHz.size() > 1) s += " (the nearest of " + frequencyList(f.frequenciesGHz) + " GHz)";
  return s;
}

}  // namespace

// Works from the options alone: pattern files are only named here, and loadElements opens them.
// The flag c.vector settles the later path, scalar or polarised, so each option that needs a
// vector field must set it before the checks at the end.
ElementChoice elementChoice(const Options& o) {
  ElementChoice c;
  const std::string el = o.get("--element", "isotropic");
  c.elementArg = el;
  c.mapFile = o.get("--element-map", "");
  if (el == "isotropic" || el == "iso") {
    c.text = "isotropic elements";
  } else if (el.rfind("cos:", 0) == 0) {
    // Both the scalar and the polarised form of cos^Q are filled in, because --pol and
    // --element-map, looked at further down, decide which of the two is used.
    c.scalar.isotropic = false;
    c.scalar.q = number(el.substr(4), "--element cos:Q");
    if (c.scalar.q < 0 || c.scalar.q > 1000) throw UsageError{"--element cos:Q needs Q from 0 to 1000"};
    c.builtIn.kind = PolarisedElement::Kind::CosQ;
    c.builtIn.q = c.scalar.q;
    c.builtIn.name = "cos^" + render::num(c.scalar.q, 4);
    c.text = c.builtIn.name + " elements";
  } else if (el == "dipole:x" || el == "dipole:y") {
    c.builtIn.kind = el == "dipole:x" ? PolarisedElement::Kind::DipoleX : PolarisedElement::Kind::DipoleY;
    c.builtIn.name = el;
    c.vector = true;
    c.text = el + " elements";
  } else if (el.rfind("cos", 0) == 0 || el.rfind("dipole", 0) == 0 || el.find('.') == std::string::npos) {
    // A misspelt model such as cos2 or dipole:z is refused here instead of being taken for a file,
    // and so is a name without a dot. A file called cosine.dat is caught by the same test, but can
    // be given as ./cosine.dat.
    throw UsageError{"--element takes isotropic, cos:Q, dipole:x, dipole:y or an element pattern file, not '" + el + "'"};
  } else {
    c.file = el;
    c.vector = true;
    c.text = "elements of " + el;
  }
  if (o.has("--pol")) {
    const std::string p = o.get("--pol", "");
    if (p == "x") c.reference = pattern::Polarisation::X;
    else if (p == "y") c.reference = pattern::Polarisation::Y;
    else if (p == "rhcp") c.reference = pattern::Polarisation::Rhcp;
    else if (p == "lhcp") c.reference = pattern::Polarisation::Lhcp;
    else throw UsageError{"--pol takes x, y, rhcp or lhcp, not '" + p + "'"};
    c.polarisationGiven = true;
    c.vector = true;
  }
  if (!c.mapFile.empty()) c.vector = true;
  if (c.vector && el != "isotropic" && el != "iso") {
    // cos:Q is polarised along the element's x axis when the field is a vector.
  } else if (c.vector && c.mapFile.empty()) {
    // What gets here is isotropic elements with --pol and no map: a scalar pattern has no
    // polarisation to take a part of.
    throw UsageError{"--pol needs polarised elements: --element cos:Q, dipole:x, dipole:y, a pattern file or --element-map"};
  }
  // With a map the isotropic default drops out of the text; another model stays in front, as in
  // "dipole:x elements, patterns of m.txt".
  if (c.vector && !c.mapFile.empty()) c.text = (el == "isotropic" || el == "iso" ? "" : c.text + ", ") + "patterns of " + c.mapFile;
  if (c.vector) c.text += c.polarisationGiven ? " (co-polar " + o.get("--pol", "") + ")" : " (whole vector field)";
  return c;
}

// Fills models with the default first, if there is one, then the map's files in their order. A
// scalar choice returns both lists empty, which prepareLoaded allows for by not looking at them.
LoadedElements loadElements(const ElementChoice& c, const interchange::ElementSet& set, std::vector<std::string>& notes) {
  LoadedElements l;
  if (!c.vector) return l;
  const bool haveDefault = c.elementArg != "isotropic" && c.elementArg != "iso";
  if (haveDefault) {
    if (!c.file.empty()) {
      const interchange::ElementPatternFile f = interchange::readElementPattern(c.file, set.freq);
      notes.push_back(noteOf(f));
      l.models.push_back(modelOfFile(f));
    } else {
      l.models.push_back(c.builtIn);
    }
  }
  l.modelOf.assign(set.elements.size(), 0);
  if (!c.mapFile.empty()) {
    const interchange::ElementPatternMap map =
        interchange::readElementPatternMap(c.mapFile, static_cast<int>(set.elements.size()), set.freq, haveDefault);
    const int first = static_cast<int>(l.models.size());
    for (const auto& f : map.files) {
      notes.push_back(noteOf(f));
      l.models.push_back(modelOfFile(f));
    }
    // A negative fileOf falls back to model 0, which is the default model when haveDefault is
    // true. With a default, first is 1, so file 2 of the map becomes model 3; without one it is
    // model 2.
    for (std::size_t i = 0; i < set.elements.size(); ++i) l.modelOf[i] = map.fileOf[i] < 0 ? 0 : first + map.fileOf[i];
  }
  return l;
}

// The entries of loaded.modelOf go by element index, so excitations must have the order and number
// of the set that was loaded. One load can serve many sets of excitations.
pattern::PreparedArray prepareLoaded(const ElementChoice& c, const LoadedElements& loaded,
                                     const std::vector<Record>& excitations, const pattern::Vec3d* steer) {
  if (!c.vector) return pattern::prepareArray(excitations, c.scalar, steer);
  pattern::PreparedArray a = pattern::prepareVectorArray(excitations, loaded.models, loaded.modelOf, steer, c.reference);
  // With --pol only the co-polar part of the field is kept; otherwise both components stay.
  return c.polarisationGiven ? pattern::withPart(a, pattern::FieldPart::Co) : a;
}

// Loads and prepares in one go. Each call reads the pattern files again and adds their notes
// again, so repeated work on one array should load once and call prepareLoaded.
pattern::PreparedArray prepareElements(const ElementChoice& c, const interchange::ElementSet& set,
                                       const std::vector<Record>& excitations, const pattern::Vec3d* steer,
                                       std::vector<std::string>& notes) {
  return prepareLoaded(c, loadElements(c, set, notes), excitations, steer);
}

}  // namespace kaldo::view
