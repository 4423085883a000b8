#pragma once
// The CSV and JSON tables of elements that kaldo-view exports and imports.
//
// One row per element: n, x, y, z (in a length unit), amp_db, phase_deg, the
// three Euler angles in degrees, and the orientation matrix row by row as the
// pointing direction (point_*, row 3) and the element's x and y axes (xaxis_*,
// yaxis_*, rows 1 and 2).  Every word is written so that it reads back exactly
// (decimal.hpp).
#include <string>
#include <vector>

#include "interchange/elements.hpp"
#include "store/record.hpp"

namespace kaldo::interchange {

// The table of the elements of set, lengths in unit: CSV with a header row, or
// JSON, an array of objects with the same keys.  Throws InputError when the
// file's frequency gives no wavelength for a length unit.
std::string exportTable(const ElementSet& set, Unit unit, bool json);

// The element records of a table read from file, CSV or JSON (by the name's
// ending, else by its first character), lengths converted by length.  Throws
// InputError naming the line and column of the first bad cell.
std::vector<Record> readElementTable(const std::string& file, const LengthConversion& length);

// The element records of a table's text, read as readElementTable reads the
// file named name.
std::vector<Record> elementTableOf(const std::string& name, std::string text, const LengthConversion& length);

// An element file's bytes: the header counting the records at frequency freq
// (GHz), then the records.
std::string elementFileBytes(const std::vector<Record>& records, float freq);

}  // namespace kaldo::interchange
