/*
 * Opens files by descriptor, refuses those of the wrong kind, locks them and wraps descriptors as
 * streams. openLocked builds on openFile, then takes the lock and checks that the path still leads
 * to the locked file. When the lock is taken, the holder is looked up in the system's lock table
 * for the message.
 */
#include "input/file_access.hpp"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace kaldo {

namespace {

// With O_NOFOLLOW, ELOOP means that the last part of the path is a link; for the other kinds it is
// a chain of too many links, so the system's own text is kept.
std::string reasonOf(int err, FileKind kind) {
  if (err == ELOOP && kind == FileKind::Own) return "it is a symbolic link";
  if (err == ENXIO) return "it is a FIFO or a device with nothing at its other end";
  return std::strerror(err);
}

// A text file read through its descriptor.
class DescriptorInput : public std::istream {
 public:
  // The base is built before buf_, so it starts without a buffer and gets it in the body. The
  // buffer owns fd and closes it when the stream is destroyed.
  explicit DescriptorInput(int fd) : std::istream(nullptr), buf_(fd, std::ios::in, 64 * 1024) { rdbuf(&buf_); }

 private:
  __gnu_cxx::stdio_filebuf<char> buf_;
};

class DescriptorOutput : public std::ostream {
 public:
  DescriptorOutput(int fd, std::size_t bytes) : std::ostream(nullptr), buf_(fd, std::ios::out, bytes) {
    rdbuf(&buf_);
  }

 private:
  __gnu_cxx::stdio_filebuf<char> buf_;
};

}  // namespace

std::string kindOfFile(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// A refusal leaves its reason in why; error is set only when open itself fails. The checks follow
// the open, so O_TRUNC in flags would empty a file before it could be refused.
OpenedFile openFile(const std::filesystem::path& path, int flags, FileKind kind, mode_t mode) {
  OpenedFile f;
  flags |= O_CLOEXEC;
  if (kind != FileKind::Readable) flags |= O_NONBLOCK;  // a FIFO or a device is refused, not waited for
  if (kind == FileKind::Own) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags, mode);
  if (fd < 0) {
    f.error = errno;
    f.why = reasonOf(errno, kind);
    return f;
  }
  // The descriptor is examined, not the path, which could lead to another file by now.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    f.why = std::strerror(errno);
    ::close(fd);
    return f;
  }
  const bool fits = kind == FileKind::Readable ? !S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
  if (!fits) {
    f.why = "it is " + kindOfFile(st.st_mode);
    ::close(fd);
    return f;
  }
  if (kind == FileKind::Own && st.st_nlink > 1) {
    f.why = "it has another name (a hard link)";
    ::close(fd);
    return f;
  }
  // Non-blocking mode served only for the open; later reads and writes get the ordinary mode back.
  if (flags & O_NONBLOCK) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  f.fd = fd;
  return f;
}

// The lock belongs to this open of the file: a second open conflicts even within one process, and
// the lock lasts until the last copy of the descriptor is closed.
bool lockExclusively(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks (some network mounts) gives no protection,
    // and no reason to refuse the file either.
    return errno != EWOULDBLOCK;
  }
  return true;
}

long lockHolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  // The table is made anew as it is read, and locks that come and go between
  // two reads can hide a line: it is read in large reads, and again when the
  // holder is not found.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int table = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (table < 0) return 0;
    std::string text;
    std::vector<char> chunk(1 << 20);
    ssize_t n = 0;
    while ((n = ::read(table, chunk.data(), chunk.size())) > 0) text.append(chunk.data(), static_cast<size_t>(n));
    ::close(table);
    std::istringstream locks(text);
    std::string line;
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234567 0 EOF"; waiters ("1: -> FLOCK ...") hold nothing.
    while (std::getline(locks, line)) {
      char type[16] = {}, how[16] = {}, access[16] = {};
      long pid = 0;
      unsigned major = 0, minor = 0;
      unsigned long inode = 0;
      const char* at = std::strchr(line.c_str(), ':');
      if (!at) continue;
      // Device numbers are hexadecimal, the inode decimal: 08:01:1234567 is major 8, minor 1. A
      // waiter's line fails here, as its extra "->" puts WRITE where the pid is expected.
      if (std::sscanf(at + 1, " %15s %15s %15s %ld %x:%x:%lu", type, how, access, &pid, &major, &minor, &inode) != 7)
        continue;
      if (std::strcmp(type, "FLOCK") != 0 || pid <= 0) continue;
      if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino) return pid;
    }
  }
  return 0;
}

std::string otherRunHolding(int fd) {
  const long pid = lockHolder(fd);
  if (pid <= 0) return "another kaldo run";
  return "another kaldo run (process " + std::to_string(pid) + ")";
}

// Device and inode together identify a file; a path that no longer exists gives false.
bool stillNames(const std::filesystem::path& path, int fd) {
  struct stat named {}, open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

OpenedFile openLocked(const std::filesystem::path& path, int flags, FileKind kind, mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    OpenedFile f = openFile(path, flags, kind, mode);
    if (f.fd < 0) return f;
    if (!lockExclusively(f.fd)) {
      f.busy = true;
      // The holder is found through the descriptor, so this comes before the close.
      f.why = otherRunHolding(f.fd) + " is using it";
      ::close(f.fd);
      f.fd = -1;
      return f;
    }
    // Locked, but perhaps a file that a rewrite has just renamed another over.
    if (stillNames(path, f.fd) || attempt == 8) return f;
    ::close(f.fd);
    // The first pass may have created the file itself; with O_EXCL kept, the next open would fail
    // on the file now under that name.
    flags &= ~O_EXCL;
  }
}

void keepOwnerAndMode(int fd, const struct stat& of) {
  mode_t mode = of.st_mode & 07777;
  // Without the right to change the owner, the group alone is tried (-1 leaves the owner as it
  // is). A set-id bit is dropped when its owner or group could not be kept, as it would grant
  // someone else's rights: 06755 becomes 0755 if both calls fail. The mode is set last because
  // changing the owner can clear these bits.
  if (::fchown(fd, of.st_uid, of.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_ISUID);
    if (::fchown(fd, static_cast<uid_t>(-1), of.st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  }
  (void)::fchmod(fd, mode);
}

std::unique_ptr<std::istream> inputStreamOf(int fd) { return std::make_unique<DescriptorInput>(fd); }

std::unique_ptr<std::ostream> outputStreamOf(int fd, std::size_t bufferBytes) {
  return std::make_unique<DescriptorOutput>(fd, bufferBytes);
}

}  // namespace kaldo
