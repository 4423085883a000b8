#pragma once
// Checks on the files kaldo-view reads and writes.
#include <cstdint>
#include <string>
#include <vector>

namespace kaldo::interchange {

// A file that cannot be used: the message says why.
struct InputError {
  std::string message;
};

// An output the command must not write, as given: the message says why.
struct OutputRefused {
  std::string message;
};

// Reads a whole input file of at most maxBytes.  Throws InputError when it
// cannot be opened, is not a regular file (a FIFO, a device, a directory) or is
// larger than maxBytes; what names the kind of file in the message.
std::string readInputFile(const std::string& path, std::uintmax_t maxBytes, const std::string& what);

// Throws OutputRefused when the output names one of the inputs: the same device
// and inode, whatever the names (a hard link or another path to the same file).
void refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs);

// Throws OutputRefused when the output already exists and force is false.
void refuseExistingOutput(const std::string& output, bool force);

// Writes the bytes to path: into a new file beside it (.NAME.kaldo-XXXXXX),
// flushed to the disk, then renamed over path, so that path holds either its
// old or its new contents.  An existing file keeps its owner, group and mode;
// one that another run has open is left to it (OutputRefused).
void writeFileAtomically(const std::string& path, const std::string& bytes);

// Writes a picture or other text output (not atomically; the output is ours).
void writeOutputFile(const std::string& path, const std::string& bytes, const std::string& what);

}  // namespace kaldo::interchange
