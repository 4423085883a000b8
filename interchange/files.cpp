#include "interchange/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "input/file_access.hpp"
#include "store/fresh_file.hpp"
#include "store/whole_file.hpp"

namespace kaldo::interchange {

namespace {

std::string reason() { return std::strerror(errno); }

}  // namespace

std::string readInputFile(const std::string& path, std::uintmax_t maxBytes, const std::string& what) {
  WholeFile f = readWholeFile(path, maxBytes, what);
  if (!f.problem.empty()) throw InputError{f.problem};
  return std::move(f.bytes);
}

void refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0) return;  // a new file cannot be an input
  for (const auto& in : inputs) {
    struct stat st {};
    if (::stat(in.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino)
      throw OutputRefused{"the output " + output + " is the input " + in + " (the same file): choose another output"};
  }
}

void refuseExistingOutput(const std::string& output, bool force) {
  struct stat st {};
  if (!force && ::lstat(output.c_str(), &st) == 0)
    throw OutputRefused{output + " already exists; give --force to replace it"};
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
  // Through a symbolic link the file it names is replaced.  An existing file
  // is held while it is replaced (a kaldo run that has it open keeps it) and
  // its owner, group and mode go to the new one, as cp -p would.
  const std::filesystem::path target = replacedPath(path);
  const OpenedFile old = openLocked(target, O_RDONLY, FileKind::Regular);
  if (old.busy) throw OutputRefused{path + ": " + old.why + "; nothing written"};
  std::string temp;
  const int fd = createFreshFile(target, temp);
  if (fd < 0) {
    const std::string why = reason();
    if (old.fd >= 0) ::close(old.fd);
    throw InputError{path + ": cannot create a file beside it: " + why};
  }
  struct stat st {};
  if (old.fd >= 0 && ::fstat(old.fd, &st) == 0)
    keepOwnerAndMode(fd, st);
  else
    (void)::fchmod(fd, newFileMode());
  auto fail = [&](const std::string& how, const std::string& why) {
    ::close(fd);
    ::unlink(temp.c_str());
    if (old.fd >= 0) ::close(old.fd);
    throw InputError{path + ": cannot " + how + ": " + why + "; " + path + " is as it was"};
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write " + std::filesystem::path(temp).filename().string(), reason());
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail("write " + std::filesystem::path(temp).filename().string(), reason());
  if (std::rename(temp.c_str(), target.c_str()) != 0) fail("replace it", reason());
  syncDirectory(target.parent_path());
  ::close(fd);  // the new file's lock goes with it, the old one's with the old file
  if (old.fd >= 0) ::close(old.fd);
}

void writeOutputFile(const std::string& path, const std::string& bytes, const std::string& what) {
  std::ofstream f(path, std::ios::binary);
  if (!f) throw InputError{path + ": cannot write the " + what};
  f << bytes;
  f.flush();
  if (!f) throw InputError{path + ": cannot write the " + what};
}

}  // namespace kaldo::interchange
