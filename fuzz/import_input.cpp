#include "fuzz/import_input.hpp"

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "interchange/interchange.hpp"
#include "store/record.hpp"

namespace kaldo::fuzzing {

namespace {

using interchange::ElementSet;
using interchange::InputError;

// How an input asks for its file to be read.
struct ImportSettings {
  std::string name;
  interchange::Unit unit = interchange::Unit::Inch;
  float freq = 10;
};

// Throws when the records that came back are not, word for word, the ones that went out.
void expectSameWords(const std::vector<Record>& out, const std::vector<Record>& back, const std::string& what) {
  if (back.size() != out.size()) throw std::logic_error(what + ": another number of elements came back");
  for (std::size_t i = 0; i < out.size(); ++i)
    if (std::memcmp(&out[i], &back[i], RECORD_BYTES) != 0)
      throw std::logic_error(what + ": element " + std::to_string(i + 1) + " came back with other words");
}

// The records of set exported as a table of each format and imported back;
// refused says whether a refusal of the table is allowed.
void expectRoundTrip(const ElementSet& set, const ImportSettings& s, bool refusalAllowed) {
  const interchange::LengthConversion length = interchange::lengthConversion(set, s.unit);
  for (const bool json : {false, true}) {
    const std::string table = interchange::exportTable(set, s.unit, json);
    std::vector<Record> back;
    try {
      back = interchange::elementTableOf(json ? "back.json" : "back.csv", table, length);
    } catch (const InputError& e) {
      if (refusalAllowed) continue;
      throw std::logic_error("the export of an imported table is refused: " + e.message);
    }
    expectSameWords(set.elements, back, json ? "export to JSON and import" : "export to CSV and import");
  }
}

ElementSet elementSet(std::vector<Record> records, float freq) {
  ElementSet set;
  set.name = "imported.kel";
  set.freq = freq;
  set.count = static_cast<int>(records.size());
  set.records = set.count + 1L;
  set.elements = std::move(records);
  return set;
}

// A table of elements: whatever it imports to exports and imports back.
void readTable(const std::string& bytes, const ImportSettings& s) {
  ElementSet unitOf;
  unitOf.freq = s.freq;
  const auto records = interchange::elementTableOf(s.name, bytes, interchange::lengthConversion(unitOf, s.unit));
  expectRoundTrip(elementSet(records, s.freq), s, false);
}

// An element file: one that reads exports, and its table imports back to its
// very words or is refused (its matrices need not be frames that import takes).
void readElements(const std::string& bytes, const ImportSettings& s) {
  const ElementSet set = interchange::elementSetOf(s.name, bytes);
  expectRoundTrip(set, s, true);
}

// An element pattern file of a layout, read at the input's frequency.
template <interchange::PatternFormat format>
void readPattern(const std::string& bytes, const ImportSettings& s) {
  interchange::parseElementPattern(bytes, s.name, format, s.freq);
}

// A map of element pattern files for 16 elements, with and without a pattern
// of the elements' own (by the parity of the input's length); the files it
// names are not opened.
void readPatternMap(const std::string& bytes, const ImportSettings& s) {
  const interchange::ElementPatternMap map = interchange::parseElementPatternMap(
      bytes, s.name, 16, bytes.size() % 2 == 1, [](const std::string& file) {
        interchange::ElementPatternFile f;
        f.name = file;
        return f;
      });
  if (map.fileOf.size() != 16) throw std::logic_error("a map of another number of elements");
  for (const int k : map.fileOf)
    if (k < -1 || k >= static_cast<int>(map.files.size())) throw std::logic_error("an element mapped to no file");
}

struct Reader {
  const char* ending;
  void (*read)(const std::string& bytes, const ImportSettings& settings);
};
// The readers, by the ending of the name they take, the first that fits; each is one line.
const Reader READERS[] = {
    {"-map.csv", readPatternMap},
    {"-pattern.csv", readPattern<interchange::PatternFormat::Csv>},
    {".ffd", readPattern<interchange::PatternFormat::Ffd>},
    {".ffs", readPattern<interchange::PatternFormat::Ffs>},
    {".ffe", readPattern<interchange::PatternFormat::Ffe>},
    {".csv", readTable},
    {".json", readTable},
    {".kel", readElements},
};

const Reader& readerFor(const std::string& name) {
  for (const Reader& r : READERS) {
    const std::size_t n = std::strlen(r.ending);
    if (name.size() >= n && name.compare(name.size() - n, n, r.ending) == 0) return r;
  }
  return READERS[name.size() % std::size(READERS)];
}

// The settings of an input's first line.
ImportSettings settingsOf(const std::string& line) {
  ImportSettings s;
  std::istringstream words(line);
  std::string unit, freq;
  words >> s.name >> unit >> freq;
  interchange::parseUnit(unit, s.unit);
  char* end = nullptr;
  const float f = std::strtof(freq.c_str(), &end);
  if (!freq.empty() && *end == '\0' && f > 0 && f < 1e6f) s.freq = f;
  return s;
}

}  // namespace

void runImportInput(const std::string& input) {
  const std::size_t eol = input.find('\n');
  const ImportSettings settings = settingsOf(input.substr(0, eol));
  const std::string bytes = eol == std::string::npos ? std::string() : input.substr(eol + 1);
  try {
    readerFor(settings.name).read(bytes, settings);
  } catch (const InputError&) {
    // A file refused with a message.
  }
}

void runImportInput(const std::uint8_t* data, size_t size) {
  runImportInput(std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace kaldo::fuzzing
