/*
 * Reads whole input files under a size limit, checks an output path before it is used, and writes
 * results to disk. The two refuse functions only look at paths and must run before the write they
 * guard, since neither writer repeats their checks. One writer builds a temporary file and renames
 * it over the target; the other writes straight into the target. Failures leave as exceptions,
 * UsageError for a badly chosen output and InputError for trouble with a file.
 */
#include "view/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "view/commands.hpp"
#include "view/elements.hpp"

namespace kaldo::view {

namespace {

// Reads errno, so it must be called before close or unlink can change it.
std::string reason() { return std::strerror(errno); }

}  // namespace

// The checks use fstat on the open descriptor, so the file that was checked is the one that is
// read, even if the path is replaced meanwhile. A file of exactly maxBytes is accepted.
std::string readInputFile(const std::string& path, std::uintmax_t maxBytes, const std::string& what) {
  // Opened without blocking, so that a FIFO with no writer does not hold the run.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputError{path + ": cannot open: " + reason()};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const std::string why = reason();
    ::close(fd);
    throw InputError{path + ": cannot read: " + why};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a regular file";
    throw InputError{path + ": " + kind + ", not " + what};
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    throw InputError{path + ": " + std::to_string(static_cast<long long>(st.st_size)) + " bytes, larger than " + what +
                     " can be (at most " + std::to_string(maxBytes) + " bytes)"};
  }
  // Non-blocking mode was wanted only for the open, and is taken off before reading.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string bytes;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal came before any byte was read, so the read is simply repeated.
      if (errno == EINTR) continue;
      const std::string why = reason();
      ::close(fd);
      throw InputError{path + ": cannot read: " + why};
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    // The file may have grown since it was measured.
    if (bytes.size() > maxBytes) {
      ::close(fd);
      throw InputError{path + ": larger than " + what + " can be (at most " + std::to_string(maxBytes) + " bytes)"};
    }
  }
  ::close(fd);
  return bytes;
}

// Device and inode are compared, not names, so links and other spellings of the same path are
// caught. Inputs that cannot be examined are passed over.
void refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0) return;  // a new file cannot be an input
  for (const auto& in : inputs) {
    struct stat st {};
    if (::stat(in.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino)
      throw UsageError{"the output " + output + " is the input " + in + " (the same file): choose another output"};
  }
}

// lstat does not follow links, so even a link pointing nowhere counts as existing.
void refuseExistingOutput(const std::string& output, bool force) {
  struct stat st {};
  if (!force && ::lstat(output.c_str(), &st) == 0)
    throw UsageError{output + " already exists; give --force to replace it"};
}

// The temporary file lies beside the target because rename works only within one file system.
// Until the rename, an old file at path stays whole, and the failure paths remove the temporary
// one.
void writeFileAtomically(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw InputError{path + ": cannot create a file beside it: " + reason()};
  // mkstemp has put the real name in place of the X's.
  temp = name.data();
  auto fail = [&](const std::string& why) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw InputError{path + ": cannot write: " + why};
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(reason());
    }
    // write may take fewer bytes than offered; the next turn goes on from there.
    done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, 0644 & ~[] {
    // The umask can be read only by setting it, so it is put back at once. mkstemp creates the
    // file with mode 0600; a umask of 027 makes it 0640 here.
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }());
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail(reason());
  if (::close(fd) != 0) {
    // fail is not used here, since it would close the descriptor a second time.
    const std::string why = reason();
    ::unlink(temp.c_str());
    throw InputError{path + ": cannot write: " + why};
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = reason();
    ::unlink(temp.c_str());
    throw InputError{path + ": cannot replace: " + why};
  }
}

void writeOutputFile(const std::string& path, const std::string& bytes, const std::string& what) {
  std::ofstream f(path, std::ios::binary);
  if (!f) throw InputError{path + ": cannot write the " + what};
  f << bytes;
  // Flushing first brings out errors that buffering would hide from the test below.
  f.flush();
  if (!f) throw InputError{path + ": cannot write the " + what};
}

}  // namespace kaldo::view
