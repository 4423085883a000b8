// The run context's own services: the header of the open element file and the
// check of the files kaldo is using.
#include "session/context.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "input/file_access.hpp"

namespace kaldo {

void writeHeader(Ctx& c) {
  if (!c.files.isOpen(ELEMENT_FILE)) return;
  // Straight to the file, after every record written before it.
  c.files.unit(ELEMENT_FILE).writeThrough(1, encodeHeader(c.run.elementCount, c.run.freq));
}

bool usedByKaldo(const Ctx& c, const std::string& name) {
  // The same file whatever its name: a hard or symbolic link is its file.  A
  // file that does not exist yet is compared by its resolved name.
  const std::filesystem::path p = c.files.resolve(name);
  struct stat target {};
  const bool exists = ::stat(p.c_str(), &target) == 0;
  std::error_code ec;
  auto canon = [&](const std::filesystem::path& q) { return std::filesystem::weakly_canonical(q, ec); };
  auto sameAs = [&](const std::filesystem::path& q) {
    struct stat other {};
    if (exists && ::stat(q.c_str(), &other) == 0) return other.st_dev == target.st_dev && other.st_ino == target.st_ino;
    return canon(p) == canon(q);
  };
  if (sameAs(c.files.resolve(LISTING_NAME))) return true;
  for (const char* own : SCRATCH_NAMES)
    if (sameAs(c.files.resolve(own))) return true;
  if (c.files.isOpen(ELEMENT_FILE)) {
    // The open file itself, even when its name now leads elsewhere.
    struct stat open {};
    const RecordFile& f = c.files.unit(ELEMENT_FILE);
    if (exists && ::fstat(f.descriptor(), &open) == 0 && open.st_dev == target.st_dev && open.st_ino == target.st_ino)
      return true;
    if (sameAs(f.path())) return true;
  }
  if (c.io.fromCommandFile() && sameAs(c.files.resolve(c.io.commandFileName()))) return true;
  return false;
}

NamedFile askForTextFile(Ctx& c, const std::string& what, const std::string& prompt, bool person,
                         const std::function<std::string()>& readName) {
  while (true) {
    NamedFile f;
    f.name = trimRight(readName());
    const OpenedFile opened = openFile(c.files.resolve(f.name), O_RDONLY, FileKind::Regular);
    if (opened.fd >= 0) {
      f.stream = inputStreamOf(opened.fd);
      return f;
    }
    f.why = opened.why;
    if (!person) return f;
    c.io.forgetLastAnswer();  // asked again: a replay of the run never sees it
    c.io.line(" The " + what + " " + f.name + " cannot be read (" + f.why + "): type another name");
    c.io.prompt(prompt);
  }
}

void setElementCount(Ctx& c, int n) {
  // The records go down first: should that fail, the count stays as it was.
  if (c.files.isOpen(ELEMENT_FILE)) c.files.unit(ELEMENT_FILE).flush();
  c.run.elementCount = n;
  writeHeader(c);
}

}  // namespace kaldo
