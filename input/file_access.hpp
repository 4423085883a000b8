#pragma once
// Opening the files of a run by name.
//
// A file named by the user is opened without waiting (a FIFO or a device
// named by mistake never hangs the run in open()) and kept only when it is a
// regular file.  kaldo's own files in the run's directory (the listing and
// the scratch files) are opened without following a symbolic link and only
// when they have no other name, so that no other file is ever written through
// them.  One run at a time owns a file: it takes an exclusive advisory lock
// (flock) on it for as long as it has it open, and a second run that would
// collide is told which process holds it.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace kaldo {

// Which files openFile accepts.
enum class FileKind {
  Regular,  // a regular file
  Own,      // a regular file of kaldo's own: not a symbolic link, no other name
  Readable  // anything but a directory, and open() may wait (a command file fed by a pipe)
};

// A file opened by name: its descriptor, or -1 and why it could not be used
// (the system's reason, or what the name is when it is not a file of the kind
// asked for, such as "it is a directory").
struct OpenedFile {
  int fd = -1;
  int error = 0;      // the system's error number of a failed open
  bool busy = false;  // another run holds the file's lock
  std::string why;
};

// Opens path with the open(2) flags (O_RDONLY, O_RDWR, O_CREAT, O_EXCL ...)
// and checks that it is a file of that kind.  The descriptor is closed on exec
// and blocks in reads and writes as usual.
OpenedFile openFile(const std::filesystem::path& path, int flags, FileKind kind, mode_t mode = 0666);

// What a file of that mode is, in words ("a directory", "a FIFO", ...).
std::string kindOfFile(mode_t mode);

// Takes an exclusive lock on the open file without waiting: false when
// another open of it (in any process) holds one.  The lock lasts as long as
// the descriptor, and its copies, stay open.
bool lockExclusively(int fd);
// The process that holds a lock on the open file, or 0 when it cannot be
// known (the system's table of locks is not there).
long lockHolder(int fd);
// "another kaldo run (process 4242)", without the number when it cannot be known.
std::string otherRunHolding(int fd);

// Opens as openFile does and takes the lock.  When another run holds it the
// descriptor is -1 and why names that run.  A name that was given to another
// file between the open and the lock (a rewrite renamed over it) is opened again.
OpenedFile openLocked(const std::filesystem::path& path, int flags, FileKind kind, mode_t mode = 0666);

// True when path (its links followed) still names the open file.
bool stillNames(const std::filesystem::path& path, int fd);

// Gives the open file fd the owner, group and mode of the file `of` describes,
// as cp -p does, as far as the process may: where it may not give the owner it
// keeps the group if it can, and it drops the set-user-ID and set-group-ID
// bits it could not keep with their owner.
void keepOwnerAndMode(int fd, const struct stat& of);

// Streams over an open descriptor, which they close when they go.
std::unique_ptr<std::istream> inputStreamOf(int fd);
std::unique_ptr<std::ostream> outputStreamOf(int fd, std::size_t bufferBytes);

}  // namespace kaldo
