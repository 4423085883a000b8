#pragma once
// Element files in and out of kaldo-view: an element file read whole and
// checked, its lengths in a unit, the CSV and JSON tables of export and import
// with the shortest decimals that read back word for word, and the checks on
// the files read and written.
//
//   elements.hpp  the element set, readElementFile and the length units
//   element_patterns.hpp  element patterns from solver and measurement files, and the map of them
//   tables.hpp    the export and import tables
//   decimal.hpp   the decimal forms of the words
//   files.hpp     reading inputs, refusing outputs, atomic writes
#include "interchange/decimal.hpp"
#include "interchange/element_patterns.hpp"
#include "interchange/elements.hpp"
#include "interchange/files.hpp"
#include "interchange/tables.hpp"
