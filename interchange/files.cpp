#include "interchange/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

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
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw InputError{path + ": cannot create a file beside it: " + reason()};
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
    done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, 0644 & ~[] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }());
  if (::fsync(fd) != 0) fail(reason());
  if (::close(fd) != 0) {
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
  f.flush();
  if (!f) throw InputError{path + ": cannot write the " + what};
}

}  // namespace kaldo::interchange
