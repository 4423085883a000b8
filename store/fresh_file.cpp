/*
 * Resolves the file to replace, creates a locked temporary file beside it, so that a rename stays
 * on one file system, and syncs the directory.
 */
#include "store/fresh_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "input/file_access.hpp"

namespace kaldo {

std::filesystem::path replacedPath(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path t = std::filesystem::canonical(p, ec);
  if (!ec) return t;
  // canonical fails when p does not exist yet; this resolves the part that does.
  t = std::filesystem::weakly_canonical(p, ec);
  return ec ? p : t;
}

std::string freshFilePrefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".kaldo-"; }

int createFreshFile(const std::filesystem::path& target, std::string& freshPath) {
  freshPath = (target.parent_path() / (freshFilePrefix(target) + "XXXXXX")).string();
  // Fills in the X's in place, so freshPath ends as the real name.
  const int fd = ::mkostemp(freshPath.data(), O_CLOEXEC);
  if (fd >= 0) (void)lockExclusively(fd);
  return fd;
}

mode_t newFileMode() {
  // umask can be read only by setting it; 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void syncDirectory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace kaldo
