#pragma once
// An element file read whole into memory, checked, with the conversions the
// viewer needs to show its values in a length unit.
#include <string>
#include <vector>

#include "interchange/files.hpp"
#include "store/record.hpp"

namespace kaldo::interchange {

struct ElementSet {
  std::string name;              // the file name as given
  float freq = 0;                // design frequency, GHz (header FREQ)
  int count = 0;                 // element count (header NEL)
  long records = 0;              // whole records in the file, header included
  std::vector<Record> elements;  // element n is elements[n - 1]
  std::string warning;           // something the file holds that the reader is to be told of ("" if none)
};

// Reads and checks an element file (read whole through the store).  Throws
// InputError when the file cannot be read, the header count is negative or
// beyond the whole records present, or a word of the header frequency or of
// an element record is not a finite number.  A file that ends in part of a
// record (a kill cut a write short) is read for its whole records, with a
// warning.
ElementSet readElementFile(const std::string& path);

// The element set of an element file's bytes, read by other means, checked as
// readElementFile checks a file; name names it in the messages.
ElementSet elementSetOf(const std::string& name, const std::string& bytes);

// Length units of the viewer: kaldo's four and wavelengths.
enum class Unit { Inch, Foot, Centimetre, Metre, Wavelength };

// Parses "in", "ft", "cm", "m" or "wl"; false for anything else.
bool parseUnit(const std::string& text, Unit& unit);
const char* unitLabel(Unit unit);  // "in", "ft", "cm", "m", "wavelengths"

// Wavenumber of the file in radians per inch (0 when the frequency is not positive).
double wavenumberOf(const ElementSet& set);

// How a length in a unit becomes a stored coordinate (phase radians): kaldo's
// single-precision product typed * k / factor, and, in double precision, the
// factor scale that turns a stored coordinate back into the unit.  In
// wavelengths k is 2 pi and factor 1.  Throws InputError for a length unit when
// the file's frequency gives no wavelength.
struct LengthConversion {
  float k = 1;
  float factor = 1;
  double scale = 1;
};
LengthConversion lengthConversion(const ElementSet& set, Unit unit);

// Factor that turns a stored coordinate (phase radians) into the unit (the
// scale of lengthConversion).
double coordinateScale(const ElementSet& set, Unit unit);

}  // namespace kaldo::interchange
