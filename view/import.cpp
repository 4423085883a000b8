// The import command: an element file from rows of a CSV or JSON table with
// the export's columns.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "store/units.hpp"
#include "view/commands.hpp"
#include "view/options.hpp"

namespace kaldo::view {

// The options are checked and both refusals run before the table is read, so a bad command line
// stops the import early.
int runImport(const Options& o, std::ostream& out) {
  const interchange::Unit unit = unitOption(o);
  const std::string output = o.get("-o", "");
  if (output.empty()) throw UsageError{"import needs -o OUT.kel"};
  if (!o.has("--freq")) throw UsageError{"import needs --freq GHZ, the design frequency of the element file"};
  const double f = number(o.get("--freq", ""), "--freq");
  const float freq = static_cast<float>(f);
  // The frequency is tested as a double and again as the float the file stores: 1e-50 is above
  // zero as a double but becomes 0 as a float, which is not normal. The wavenumber must be normal
  // too.
  if (!(f > 0) || !std::isnormal(freq) || !std::isnormal(wavenumber(freq)))
    throw UsageError{"--freq takes a positive frequency in GHz, not '" + o.get("--freq", "") + "'"};
  interchange::refuseOutputOverInput(output, {o.file});
  interchange::refuseExistingOutput(output, o.has("--force"));

  interchange::ElementSet set;
  set.name = output;
  set.freq = freq;
  const interchange::LengthConversion length = interchange::lengthConversion(set, unit);
  const std::vector<Record> records = interchange::readElementTable(o.file, length);
  // The bytes are complete before writeFileAtomically is called, so an error while they are built
  // leaves the output unwritten.
  interchange::writeFileAtomically(output, interchange::elementFileBytes(records, freq));
  out << "Wrote " << output << ": " << records.size() << " elements at " << interchange::shortestFloat(freq)
      << " GHz, from " << o.file << "\n";
  return 0;
}

}  // namespace kaldo::view
