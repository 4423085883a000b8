/*
 * Loads a regular file into memory under a size limit and decodes element files from the bytes.
 * readElementFileWhole either hands on the reading failure as readProblem, with nothing else
 * filled in, or passes the bytes to elementFileContentsOf, which also serves callers that already
 * hold them. A header that does not fit the file is reported apart, in headerProblem.
 */
#include "store/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/element_file.hpp"

namespace kaldo {

namespace {

std::string reason() { return std::strerror(errno); }

WholeFile refused(std::string problem) {
  WholeFile f;
  f.problem = std::move(problem);
  return f;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, std::uintmax_t maxBytes, const std::string& what) {
  // Opened without blocking, so that a FIFO with no writer does not hold the run.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refused(path + ": cannot open: " + reason());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Taken before close, which may change errno.
    const std::string why = reason();
    ::close(fd);
    return refused(path + ": cannot read: " + why);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a regular file";
    return refused(path + ": " + kind + ", not " + what);
  }
  // Refused before any reading, so an oversized file costs no memory; a size equal to maxBytes
  // passes.
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return refused(path + ": " + std::to_string(static_cast<long long>(st.st_size)) + " bytes, larger than " + what +
                   " can be (at most " + std::to_string(maxBytes) + " bytes)");
  }
  // Only the open had to be non-blocking. With the flag cleared, no read can end in EAGAIN, which
  // the loop would report as a failure.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  WholeFile f;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data came; try again.
      if (errno == EINTR) continue;
      const std::string why = reason();
      ::close(fd);
      return refused(path + ": cannot read: " + why);
    }
    if (n == 0) break;
    f.bytes.append(buf, static_cast<std::size_t>(n));
    // The file may have grown since it was measured.
    if (f.bytes.size() > maxBytes) {
      ::close(fd);
      return refused(path + ": larger than " + what + " can be (at most " + std::to_string(maxBytes) + " bytes)");
    }
  }
  ::close(fd);
  return f;
}

// The limit comes to 32768 records of 68 bytes, 2228224 bytes in all.
ElementFileContents readElementFileWhole(const std::string& path) {
  // The largest element file: the header and the most elements the count can hold.
  const WholeFile file =
      readWholeFile(path, static_cast<std::uintmax_t>(MAX_ELEMENTS + 1) * RECORD_BYTES, "an element file");
  if (!file.problem.empty()) {
    ElementFileContents c;
    c.readProblem = file.problem;
    return c;
  }
  return elementFileContentsOf(file.bytes);
}

ElementFileContents elementFileContentsOf(const std::string& bytes) {
  ElementFileContents c;
  c.size = bytes.size();
  c.records = static_cast<long>(c.size / RECORD_BYTES);
  if (c.records >= 1) {
    Record header;
    std::memcpy(&header, bytes.data(), RECORD_BYTES);
    decodeHeader(header, c.count, c.freq);
  }
  // The count is a signed 16-bit value and may be negative, and one record is the header. A file
  // of 204 bytes has 3 records: a count of 2 is copied, a count of 3 leaves elements empty.
  if (c.count >= 0 && c.count <= c.records - 1) {
    c.elements.resize(static_cast<std::size_t>(c.count));
    if (c.count > 0)
      std::memcpy(static_cast<void*>(c.elements.data()), bytes.data() + RECORD_BYTES,
                  static_cast<std::size_t>(c.count) * RECORD_BYTES);
  }
  c.headerProblem = headerProblem(c.count, c.freq, c.records);
  return c;
}

}  // namespace kaldo
