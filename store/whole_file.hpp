#pragma once
// Files read whole into memory, for the programs that look at an element file
// without editing it.  Nothing here writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/record.hpp"

namespace kaldo {

// The bytes of a whole file, or why it could not be read: it cannot be opened,
// is not a regular file (a FIFO, a device, a directory) or is larger than
// maxBytes.  what names the kind of file in the problem, as in "path: a FIFO,
// not an element file".  A FIFO with no writer does not hold the caller.
struct WholeFile {
  std::string bytes;
  std::string problem;  // "" when the file was read
};
WholeFile readWholeFile(const std::string& path, std::uintmax_t maxBytes, const std::string& what);

// An element file read whole.  The header is decoded when the file holds one;
// the element records are copied when the header's count is one the file's
// records can hold.
struct ElementFileContents {
  std::string readProblem;       // why the file could not be read (readWholeFile); "" when it was
  std::size_t size = 0;          // bytes
  long records = 0;              // whole records, header included
  int count = 0;                 // header NEL
  float freq = 0;                // header FREQ, GHz
  std::vector<Record> elements;  // records 2 .. count + 1 (element n is elements[n - 1])
  std::string headerProblem;     // headerProblem(count, freq, records): why kaldo would not open it
};
// Reads an element file of at most MAX_ELEMENTS element records.
ElementFileContents readElementFileWhole(const std::string& path);

// The contents of an element file whose bytes are at hand.
ElementFileContents elementFileContentsOf(const std::string& bytes);

}  // namespace kaldo
