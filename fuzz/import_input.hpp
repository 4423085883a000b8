#pragma once
// One fuzz input as a file that kaldo-view imports or reads, in memory.
//
// The first line of an input names the file and says how to read it,
// "NAME [UNIT [GHZ]]" (e.g. "cylinder.csv cm 10"; inches and 10 GHz when left
// out); the rest is the file's bytes.  The name's ending picks the reader, as
// kaldo-view picks it (a name that no reader takes goes to one chosen by its
// length, so that every input reads something).  Each reader checks what it
// can of what it read: a table that imports exports in both formats and
// imports back to the very same words; an element file that reads exports and
// either imports back to its very words or is refused; a map of element
// pattern files (a name ending -map.csv) maps 16 elements, each to a file it
// names, without opening them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kaldo::fuzzing {

// Larger than any table worth mutating; the work of an input grows with its size.
constexpr size_t MAX_IMPORT_INPUT_BYTES = 1 << 16;

// Reads one input.  A file refused with a message is an ordinary end; a crash,
// a sanitizer report or an exception escaping (a word that does not come back
// among them) is a finding.
void runImportInput(const std::uint8_t* data, size_t size);
void runImportInput(const std::string& input);

}  // namespace kaldo::fuzzing
