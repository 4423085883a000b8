// The run context's own services: the header of the open element file and the
// check of the files kaldo is using.
#include "session/context.hpp"

#include <filesystem>
#include <system_error>

namespace kaldo {

void writeHeader(Ctx& c) {
  if (!c.files.isOpen(ELEMENT_FILE)) return;
  // Straight to the file, after every record written before it.
  c.files.unit(ELEMENT_FILE).writeThrough(1, encodeHeader(c.run.elementCount, c.run.freq));
}

bool usedByKaldo(const Ctx& c, const std::string& name) {
  std::error_code ec;
  auto canon = [&](const std::filesystem::path& q) { return std::filesystem::weakly_canonical(q, ec); };
  const auto p = canon(c.files.resolve(name));
  for (const char* own : {"kaldo.out", "KALDOT", "kaldo.ttp", "kaldo.tmp"})
    if (p == canon(c.files.resolve(own))) return true;
  if (c.files.isOpen(ELEMENT_FILE) && p == canon(c.files.unit(ELEMENT_FILE).path())) return true;
  if (c.io.fromCommandFile() && p == canon(c.files.resolve(c.io.commandFileName()))) return true;
  return false;
}

void setElementCount(Ctx& c, int n) {
  // The records go down first: should that fail, the count stays as it was.
  if (c.files.isOpen(ELEMENT_FILE)) c.files.unit(ELEMENT_FILE).flush();
  c.run.elementCount = n;
  writeHeader(c);
}

}  // namespace kaldo
