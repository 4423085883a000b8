/*
 * Turns the contents of an element file into a checked ElementSet and works out the scale between
 * its stored coordinates and a length unit. A path and bytes already in memory go through the same
 * checks, so a returned set has a finite frequency, a count from 0 up to the element records
 * present, and finite words in the elements counted. The unit functions then derive the wavenumber
 * from the set's frequency. Wavelengths need no frequency, while the other units are refused when
 * it gives no positive wavenumber.
 */
#include "interchange/elements.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "store/units.hpp"
#include "store/whole_file.hpp"

namespace kaldo::interchange {

namespace {

// Indexed by a word's position in Record, so the order must follow the record's layout. The matrix
// runs down its columns: word 10 (index 9) is M(2,1), not M(1,2).
const char* const WORD_NAMES[17] = {"X",      "Y",      "Z",      "A_re",   "A_im",   "e1",
                                    "e2",     "e3",     "M(1,1)", "M(2,1)", "M(3,1)", "M(1,2)",
                                    "M(2,2)", "M(3,2)", "M(1,3)", "M(2,3)", "M(3,3)"};

std::string fail(const std::string& file, const std::string& why) { return file + ": " + why; }

}  // namespace

namespace {

// The element set of an element file's contents, checked; path names it in the messages.
ElementSet checkedElementSet(const std::string& path, ElementFileContents file) {
  ElementSet set;
  set.name = path;
  const std::size_t size = file.size;
  if (size == 0)
    throw InputError{fail(path, "the file is empty; an element file holds at least its 68-byte header record")};
  if (size < RECORD_BYTES)
    throw InputError{fail(path, "not an element file: its " + std::to_string(size) +
                                    " bytes hold no 68-byte header record")};
  // An unfinished tail only warns, since the records before it are whole: 150 bytes are two
  // records of 68 and 14 bytes over.
  if (size % RECORD_BYTES != 0)
    set.warning = fail(path, "it ends in " + std::to_string(size % RECORD_BYTES) +
                                 " bytes of a record that a stopped run left unfinished; the whole records before "
                                 "them are read (kaldo cuts them off when it next opens the file)");
  set.records = file.records;
  set.count = file.count;
  set.freq = file.freq;
  if (!std::isfinite(set.freq))
    throw InputError{fail(path, "the frequency word of the header record is not a finite number")};
  if (set.count < 0)
    throw InputError{fail(path, "the header element count (" + std::to_string(set.count) + ") is negative")};
  // The header takes one record itself, so a count of 3 needs at least 4 records. Records beyond
  // the count are accepted.
  if (set.count > set.records - 1)
    throw InputError{fail(path, "the header counts " + std::to_string(set.count) +
                                    " elements but the file holds only " + std::to_string(set.records - 1) +
                                    " element records")};

  set.elements = std::move(file.elements);
  for (int n = 1; n <= set.count; ++n) {
    const Record& r = set.elements[static_cast<std::size_t>(n - 1)];
    float words[17];
    // Copying the record into floats lets one loop test its words by number, which holds only
    // while Record starts with these 17 floats in order.
    std::memcpy(words, &r, sizeof words);
    for (int w = 0; w < 17; ++w)
      if (!std::isfinite(words[w]))
        throw InputError{fail(path, "element " + std::to_string(n) + " (record " + std::to_string(n + 1) +
                                        "): word " + std::to_string(w + 1) + " (" + WORD_NAMES[w] +
                                        ") is not a finite number")};
  }
  return set;
}

}  // namespace

ElementSet readElementFile(const std::string& path) {
  ElementFileContents file = readElementFileWhole(path);
  // Tested before the contents are checked, so that a failed read is reported with its own reason.
  if (!file.readProblem.empty()) throw InputError{file.readProblem};
  return checkedElementSet(path, std::move(file));
}

ElementSet elementSetOf(const std::string& name, const std::string& bytes) {
  return checkedElementSet(name, elementFileContentsOf(bytes));
}

bool parseUnit(const std::string& text, Unit& unit) {
  // The match is exact and case-sensitive; on false, unit keeps the value it had.
  if (text == "in") unit = Unit::Inch;
  else if (text == "ft") unit = Unit::Foot;
  else if (text == "cm") unit = Unit::Centimetre;
  else if (text == "m") unit = Unit::Metre;
  else if (text == "wl") unit = Unit::Wavelength;
  else return false;
  return true;
}

const char* unitLabel(Unit unit) {
  switch (unit) {
    case Unit::Inch: return "in";
    case Unit::Foot: return "ft";
    case Unit::Centimetre: return "cm";
    case Unit::Metre: return "m";
    case Unit::Wavelength: return "wavelengths";
  }
  return "in";
}

double wavenumberOf(const ElementSet& set) {
  const float k = wavenumber(set.freq);
  // The comparison also fails for NaN, so callers need to test only for a value above 0.
  return k > 0 ? static_cast<double>(k) : 0.0;
}

LengthConversion lengthConversion(const ElementSet& set, Unit unit) {
  constexpr double TWO_PI = 2 * std::numbers::pi;
  // Returned before the frequency is looked at. A stored 2 pi shows as 1 wavelength.
  if (unit == Unit::Wavelength) return {static_cast<float>(TWO_PI), 1.0f, 1.0 / TWO_PI};
  const double k = wavenumberOf(set);
  if (!(k > 0))
    throw InputError{fail(set.name, "the frequency in the header (" + std::to_string(set.freq) +
                                        " GHz) gives no wavelength, so positions cannot be shown in " +
                                        unitLabel(unit) + "; use --unit wl")};
  int lu = 1;
  switch (unit) {
    case Unit::Inch: lu = 1; break;
    case Unit::Foot: lu = 2; break;
    case Unit::Centimetre: lu = 3; break;
    case Unit::Metre: lu = 4; break;
    case Unit::Wavelength: break;
  }
  // The scale inverts typed * k / factor: with k 0.5 and factor 1, a typed 6 is stored as 3, and 3
  // * (1 / 0.5) gives 6 again.
  return {wavenumber(set.freq), unitFactor(lu), static_cast<double>(unitFactor(lu)) / k};
}

double coordinateScale(const ElementSet& set, Unit unit) { return lengthConversion(set, unit).scale; }

}  // namespace kaldo::interchange
