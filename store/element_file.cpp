/*
 * Moves fixed-size records between numbered streams and the disk, and swaps in whole files so that
 * an interrupted rewrite leaves the earlier contents readable. A read looks in the collected
 * writes, then in the read-ahead window, then in the file; a write refreshes the window and joins
 * the collected run, which flushPending later takes down. These buffers and the journal are
 * mutable, so even a const read can write to the file. startJournal has to come before the changes
 * that rollBack is to undo. The store finds the record file for a stream number, and its create,
 * replace and writeWhole fill a fresh file beside the target before it takes the name.
 */
#include "store/element_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "input/fatal.hpp"
#include "input/file_access.hpp"
#include "store/fresh_file.hpp"

namespace kaldo {

namespace {
constexpr int WINDOW_RECORDS = 1024;

// The caller passes errno on, or a copy of it, before another system call can change it; ENOSPC
// becomes " (No space left on device)", ready to append to a message.
std::string why(int err) { return std::string(" (") + std::strerror(err) + ")"; }

// A failure while a fresh file is written (it names the fresh file) says
// that the file it was to replace, on stream unit, is as it was.  Failures of
// other kinds (a value that cannot be stored) travel on as they are.
[[noreturn]] void rethrowNamingTheOld(const FatalError& e, int unit, const std::string& old) {
  // The exact type is compared, not the base class, so NonFiniteRecord and BatchLimitReached keep
  // their types and their own handlers can still catch them.
  if (typeid(e) == typeid(FatalError))
    throw FatalError(std::string(e.what()) + "; this new file is removed, and " + fileDescription(unit, old) +
                     " is as it was");
  // Rethrows the exception in flight, so this function may be called only from inside a catch
  // block.
  throw;
}

}  // namespace

RecordFile::RecordFile(RecordFile&& o) noexcept
    : fd_(o.fd_),
      unit_(o.unit_),
      maxRecord_(o.maxRecord_),
      name_(std::move(o.name_)),
      path_(std::move(o.path_)),
      window_(std::move(o.window_)),
      first_(o.first_),
      count_(o.count_),
      pending_(std::move(o.pending_)),
      pendingFirst_(o.pendingFirst_),
      pendingCount_(o.pendingCount_),
      journal_(std::move(o.journal_)) {
  // Without this the destructor of o would close the descriptor that now belongs to this object.
  // The two counts go to 0 because the buffers they describe have been moved away.
  o.fd_ = -1;
  o.count_ = 0;
  o.pendingCount_ = 0;
}

RecordFile& RecordFile::operator=(RecordFile&& o) noexcept {
  // On self-assignment the steps below would close the object's own descriptor and then keep its
  // number.
  if (this != &o) {
    // The file held so far is given up first: its collected records go down while its descriptor
    // is still open. The quiet form is needed because a throw out of a noexcept function ends the
    // program.
    flushQuietly();
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    unit_ = o.unit_;
    maxRecord_ = o.maxRecord_;
    name_ = std::move(o.name_);
    path_ = std::move(o.path_);
    window_ = std::move(o.window_);
    first_ = o.first_;
    count_ = o.count_;
    pending_ = std::move(o.pending_);
    pendingFirst_ = o.pendingFirst_;
    pendingCount_ = o.pendingCount_;
    journal_ = std::move(o.journal_);
    o.fd_ = -1;
    o.count_ = 0;
    o.pendingCount_ = 0;
  }
  return *this;
}

RecordFile::~RecordFile() {
  flushQuietly();
  if (fd_ >= 0) ::close(fd_);
}

void RecordFile::forget() {
  count_ = 0;
  pendingCount_ = 0;
}

void RecordFile::open(int unit, const std::string& name, const std::filesystem::path& path, OpenMode mode,
                      FileKind kind, bool lock) {
  // Reopening on a stream first finishes the earlier file. A failed flush is fatal here, before
  // any of the new file's details are taken over.
  if (fd_ >= 0) {
    flush();
    ::close(fd_);
  }
  fd_ = -1;
  forget();
  // The record limit and the journal belong to one opening of a file, so limitRecords and
  // startJournal have to be called after open, not before.
  maxRecord_ = 0;
  journal_ = Journal{};
  unit_ = unit;
  name_ = name;
  path_ = path;
  int flags = O_RDWR;
  // O_EXCL makes the existence test and the creation one step, so no other process can create the
  // name in between.
  if (mode == OpenMode::New) flags |= O_CREAT | O_EXCL;
  if (mode == OpenMode::Unknown) flags |= O_CREAT;
  const OpenedFile f = lock ? openLocked(path, flags, kind) : openFile(path, flags, kind);
  if (f.fd < 0) {
    if (f.busy) fatal(f.why, unit, name);
    // Picks the plainest reason that fits the mode: EEXIST matters for New, ENOENT for Old. An
    // error of 0 means that no system call failed but the file was refused for its kind.
    std::string why = mode == OpenMode::New && f.error == EEXIST ? "the file already exists"
                      : mode == OpenMode::Old && f.error == ENOENT ? "the file does not exist"
                      : f.error == 0 && kind != FileKind::Own     ? "not a regular file"
                                                                  : f.why;
    fatal("cannot open (" + why + ")", unit, name);
  }
  fd_ = f.fd;
}

// Loads the window starting at record r itself, not around it. Reading forward therefore costs one
// transfer per 1024 records, while reading backward refills at each step: after a fill at 100,
// record 99 lies outside the window.
bool RecordFile::fill(int r) const {
  // The window is read from the file: what it would cover must be there first.
  if (pendingCount_ > 0 && pendingFirst_ < r + WINDOW_RECORDS && pendingFirst_ + pendingCount_ > r) flushPending();
  if (window_.size() != WINDOW_RECORDS) window_.resize(WINDOW_RECORDS);
  off_t at = static_cast<off_t>(r - 1) * RECORD_BYTES;
  ssize_t n = ::pread(fd_, window_.data(), sizeof(Record) * WINDOW_RECORDS, at);
  first_ = r;
  // Only whole records count: 150 bytes read give 150 / 68 = 2 records, and the 14 bytes left over
  // are ignored.
  count_ = n > 0 ? static_cast<int>(n / RECORD_BYTES) : 0;
  return count_ > 0;
}

void RecordFile::read(int r, Record& buf) const {
  if (fd_ < 0) fatal("read from a file that is not open", unit_, name_);
  if (r < 1) fatal("read of record " + std::to_string(r), unit_, name_);
  // The collected run is asked first because its records may not be in the file yet.
  if (r >= pendingFirst_ && r < pendingFirst_ + pendingCount_) {
    buf = pending_[static_cast<size_t>(r - pendingFirst_)];
    return;
  }
  if (r < first_ || r >= first_ + count_) {
    if (!fill(r)) fatal("cannot read record " + std::to_string(r) + " (beyond the end of the file)", unit_, name_);
  }
  buf = window_[static_cast<size_t>(r - first_)];
}

void RecordFile::write(int r, const Record& buf) {
  if (fd_ < 0) fatal("write to a file that is not open", unit_, name_);
  if (r < 1) fatal("write of record " + std::to_string(r), unit_, name_);
  // The checks come before any buffer is touched, so a refused record leaves the file, the window
  // and the collected run as they were.
  if (maxRecord_ > 0 && r > maxRecord_) throw BatchLimitReached();
  if (!isFiniteRecord(buf)) {
    throw NonFiniteRecord("refused to store record " + std::to_string(r) + ": it holds a NaN or an infinity", unit_,
                          name_);
  }
  // Keeps the window in step with the new value. That is why flushPending can leave the window
  // standing after a successful transfer.
  if (r >= first_ && r < first_ + count_) window_[static_cast<size_t>(r - first_)] = buf;
  if (pendingCount_ > 0) {
    // A record already in the run is replaced in place. With records 10 to 12 collected, writing
    // 11 changes the buffer and causes no transfer.
    if (r >= pendingFirst_ && r < pendingFirst_ + pendingCount_) {
      pending_[static_cast<size_t>(r - pendingFirst_)] = buf;
      return;
    }
    // The buffer can describe only one unbroken run. With records 10 to 12 collected, 13 extends
    // it, while 20 or 9 sends the three down and starts a new run.
    if (r != pendingFirst_ + pendingCount_) {
      flushPending();
    } else if (pendingCount_ >= WRITE_BEHIND_RECORDS) {
      // Under a journal a run of writes stays collected, up to a whole batch:
      // the file keeps the old records, and a roll-back only drops the new.
      if (!journal_.on || pendingCount_ >= JOURNAL_RECORDS)
        flushPending();
      else if (static_cast<size_t>(pendingCount_) == pending_.size())
        pending_.resize(JOURNAL_RECORDS);
    }
  }
  // Reached with 0 on a first write and after either flush above; the run then starts at r. The
  // buffer is allocated here, so a file that is only read never pays for it, and one enlarged
  // under a journal keeps its size.
  if (pendingCount_ == 0) {
    if (pending_.size() < WRITE_BEHIND_RECORDS) pending_.resize(WRITE_BEHIND_RECORDS);
    pendingFirst_ = r;
  }
  pending_[static_cast<size_t>(pendingCount_++)] = buf;
}

void RecordFile::writeThrough(int r, const Record& buf) {
  // With records 2 to 11 collected, a header for record 1 breaks the run: write sends the ten
  // elements down first, and the flush below sends the header after them.
  write(r, buf);
  flush();
}

void RecordFile::flush() {
  if (fd_ >= 0) flushPending();
}

void RecordFile::flushPending() const {
  if (pendingCount_ == 0) return;
  // Has to precede the first pwrite, since the old contents are read back from the very places
  // about to be overwritten.
  if (journal_.on) keepOldContents();
  const auto* bytes = reinterpret_cast<const char*>(pending_.data());
  const size_t total = static_cast<size_t>(pendingCount_) * RECORD_BYTES;
  const off_t at = static_cast<off_t>(pendingFirst_ - 1) * RECORD_BYTES;
  size_t done = 0;
  int err = 0;
  // pwrite may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
  // the bytes already done. A return of 0 is reported as a full disk, because errno is not set
  // then.
  while (done < total) {
    ssize_t n = ::pwrite(fd_, bytes + done, total - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  const int first = pendingFirst_;
  // Cleared before the result is looked at, so that after a failure neither a later flush nor the
  // destructor tries the same records again.
  pendingCount_ = 0;
  if (done == total) return;
  // The file was extended part of the way (a full disk, the file-size limit):
  // a record cut part-way at its end is cut off, so that it ends on a whole record.
  count_ = 0;
  const off_t reached = at + static_cast<off_t>(done);
  struct stat st {};
  // Cuts only when the file ends exactly where the transfer stopped; if it is longer, whole
  // records may follow and must stay. Example: a run starting at record 11 begins at byte 680; 150
  // bytes done reach 830, which is 14 past a boundary, so the file is cut to 816, and the message
  // names record 13.
  if (::fstat(fd_, &st) == 0 && st.st_size == reached && reached % RECORD_BYTES != 0)
    (void)::ftruncate(fd_, reached - reached % RECORD_BYTES);
  fatal("cannot write record " + std::to_string(first + static_cast<int>(done / RECORD_BYTES)) + why(err), unit_,
        name_);
}

void RecordFile::flushQuietly() noexcept {
  try {
    if (fd_ >= 0) flushPending();
  } catch (...) {
    // Dropping the records keeps a later call from repeating the failed transfer.
    pendingCount_ = 0;
  }
}

void RecordFile::sync() {
  flush();
  if (fd_ >= 0 && ::fsync(fd_) != 0) fatal("cannot make the file durable" + why(errno), unit_, name_);
}

long RecordFile::records() const {
  if (fd_ < 0) return 0;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  long n = static_cast<long>(st.st_size / RECORD_BYTES);
  // A collected run may reach past the end of the file. With 10 records on disk and 9 to 12
  // collected, the answer is 12.
  if (pendingCount_ > 0 && pendingFirst_ + pendingCount_ - 1 > n) n = pendingFirst_ + pendingCount_ - 1;
  return n;
}

void RecordFile::cutTo(long n) {
  if (fd_ < 0) return;
  // Collected records may lie beyond the cut. They go down first so that the size tested below
  // includes them and none can lengthen the file again afterwards.
  flush();
  if (records() <= n) return;
  forget();
  if (::ftruncate(fd_, static_cast<off_t>(n) * RECORD_BYTES) != 0)
    fatal("cannot cut the file back" + why(errno), unit_, name_);
}

long RecordFile::cutPartRecord() {
  if (fd_ < 0) return 0;
  flush();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  const long part = static_cast<long>(st.st_size % RECORD_BYTES);
  if (part == 0) return 0;
  // The window is dropped before a cut because its contents may no longer match the file.
  forget();
  if (::ftruncate(fd_, st.st_size - part) != 0) fatal("cannot cut off the part record at its end" + why(errno), unit_, name_);
  return part;
}

void RecordFile::keepOldContents() const {
  // The records that the collected ones are about to overwrite, each saved
  // the first time only: the contents it had when the journal started.
  const long last = std::min<long>(pendingFirst_ + pendingCount_ - 1, journal_.records);
  if (last < pendingFirst_) return;
  std::vector<Record> before(static_cast<size_t>(last - pendingFirst_ + 1));
  const size_t want = before.size() * RECORD_BYTES;
  const off_t at = static_cast<off_t>(pendingFirst_ - 1) * RECORD_BYTES;
  size_t done = 0;
  while (done < want) {
    ssize_t n = ::pread(fd_, reinterpret_cast<char*>(before.data()) + done, want - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fatal("cannot keep the records a command may have to put back" + why(errno), unit_, name_);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  for (size_t i = 0; i < done / RECORD_BYTES; ++i) {
    const size_t r = static_cast<size_t>(pendingFirst_) + i;
    // A second overwrite must not replace the saved copy, or rollBack would restore a value
    // written after the journal began.
    if (journal_.saved[r]) continue;
    journal_.saved[r] = true;
    journal_.old.emplace_back(static_cast<int>(r), before[i]);
  }
}

void RecordFile::startJournal() {
  // What is collected goes down first: from here on every record the file
  // holds is as it was when the journal started, until a collected write
  // reaches it (and its old contents are kept then).
  flush();
  journal_.old.clear();
  journal_.on = true;
  journal_.records = records();
  // Indexed directly by record number, so there is one entry more than there are records and entry
  // 0 stays unused.
  journal_.saved.assign(static_cast<size_t>(journal_.records) + 1, false);
}

void RecordFile::endJournal() {
  journal_.on = false;
  journal_.records = 0;
  journal_.old.clear();
}

// Call it only while a journal is running: without one the record count is 0 and cutTo would empty
// the file. The journal is moved out and switched off first, so the restoring writes below are not
// journaled themselves.
void RecordFile::rollBack() {
  Journal j = std::move(journal_);
  journal_ = Journal{};
  if (fd_ < 0) return;
  // The collected writes of the command never reached the file; the window
  // may hold them.  The records that did reach it get their old contents back.
  pendingCount_ = 0;
  count_ = 0;
  // With 10 records at the start and 8 to 12 overwritten on disk, this puts 8, 9 and 10 back;
  // cutTo then flushes them and removes 11 and 12.
  for (const auto& [r, before] : j.old) write(r, before);
  cutTo(j.records);
}

void RecordFile::close(bool keep) {
  if (fd_ < 0) return;
  if (keep)
    flush();
  else
    forget();
  ::close(fd_);
  fd_ = -1;
  forget();
  if (!keep) ::unlink(path_.c_str());
}

std::string headerProblem(int nel, float freq, long records) {
  if (records < 1) return "it has no header record";
  if (nel < 0) return "its header counts " + std::to_string(nel) + " elements";
  // One record is the header, so 11 records hold at most 10 elements. This also ensures that
  // elementsProblem, which reads up to record nel + 1, stays within the file; call it after this
  // check has passed.
  if (nel > records - 1)
    return "its header counts " + std::to_string(nel) + " elements, but the file holds " + std::to_string(records - 1);
  // isnormal rejects zero, subnormal numbers, infinities and NaN; negative values need the second
  // test. Once the message has sorted out non-finite values and those up to 0, only a positive
  // subnormal is left as too small.
  if (!std::isnormal(freq) || freq < 0) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", static_cast<double>(freq));
    const char* what = !std::isfinite(freq) ? "is not a finite number"
                       : freq <= 0         ? "is not above 0"
                                           : "is too small to hold positions";
    return std::string("the frequency in its header, ") + shown + " GHz, " + what;
  }
  return "";
}

std::string elementsProblem(const RecordFile& f, int nel) {
  Record r;
  for (int n = 1; n <= nel; ++n) {
    f.read(n + 1, r);
    if (!isFiniteRecord(r))
      return "element " + std::to_string(n) + " (record " + std::to_string(n + 1) + ") holds a NaN or an infinity";
  }
  return "";
}

std::filesystem::path Store::resolve(const std::string& name) const {
  if (inside_) {
    std::string flat = name;
    // "/a/b" becomes "_a_b", and ".." becomes "_..", so no name can lead out of the directory.
    // Different names can end up as the same file: "a/b" and "a_b" do.
    for (char& ch : flat)
      if (ch == '/' || ch == '\0') ch = '_';
    if (flat.empty() || flat == "." || flat == "..") flat = "_" + flat;
    return dir_ / flat;
  }
  std::filesystem::path p(name);
  if (p.is_absolute()) return p;
  return dir_ / p;
}

RecordFile& Store::open(int u, const std::string& name, OpenMode mode) {
  RecordFile& f = files_[u];
  // A map keeps its entries at fixed addresses, so the pointer stays good across later insertions.
  // It is set even if the opening fails, which is why unit also asks isOpen.
  if (u >= 0 && u < DIRECT_UNITS) direct_[static_cast<size_t>(u)] = &f;
  const bool scratch = u == KALDOT || u == KALDO_TTP || u == CONFINE_SCRATCH;
  f.open(u, name, resolve(name), mode, scratch ? FileKind::Own : FileKind::Regular, u == ELEMENT_FILE);
  return f;
}

void Store::checkCreatable(int u, const std::string& name) const {
  const std::filesystem::path p = resolve(name);
  if (!p.has_filename()) fatal("cannot open" + why(EISDIR), u, name);  // a name that ends in a slash
  struct stat st {};
  // lstat does not follow links, so a symbolic link whose target is missing still counts as a
  // taken name.
  if (::lstat(p.c_str(), &st) == 0) fatal("cannot open (the file already exists)", u, name);
  const std::filesystem::path dir = p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path();
  if (::access(dir.c_str(), W_OK | X_OK) != 0) fatal("cannot open" + why(errno), u, name);
}

RecordFile& Store::create(int u, const std::string& name, const Record& first) {
  RecordFile& f = files_[u];
  if (u >= 0 && u < DIRECT_UNITS) direct_[static_cast<size_t>(u)] = &f;
  // The stream's earlier file is flushed and closed even if the creation then fails. Closing also
  // empties the window and the collected run, which the new descriptor must not inherit.
  f.close(true);
  checkCreatable(u, name);
  const std::filesystem::path p = resolve(name);
  // The record goes into a fresh file beside the name, which is then linked
  // to it: the name never holds a file without its first record.
  std::string freshPath;
  int fd = createFreshFile(p, freshPath);
  if (fd < 0) fatal("cannot open" + why(errno), u, name);
  auto giveUp = [&](const std::string& what, int err) {
    ::unlink(freshPath.c_str());
    ::close(fd);
    fatal(what + why(err), u, name);
  };
  (void)::fchmod(fd, newFileMode());
  if (::pwrite(fd, &first, RECORD_BYTES, 0) != RECORD_BYTES) giveUp("cannot write record 1", errno ? errno : ENOSPC);
  if (::fsync(fd) != 0) giveUp("cannot make the file durable", errno);
  // link fails when the name exists, whereas rename would silently replace the file. Removing the
  // temporary name afterwards does not disturb the open descriptor.
  if (::link(freshPath.c_str(), p.c_str()) != 0) {
    // Copied at once, because the unlink and close calls below may change errno.
    const int err = errno;
    if (err == EEXIST) {
      ::unlink(freshPath.c_str());
      ::close(fd);
      fatal("cannot open (the file already exists)", u, name);
    }
    if (err != EPERM && err != EOPNOTSUPP && err != ENOSYS) giveUp("cannot open", err);
    // A file system without hard links: the file is created under its name
    // and its record written at once.
    ::unlink(freshPath.c_str());
    ::close(fd);
    fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fatal(errno == EEXIST ? "cannot open (the file already exists)" : "cannot open" + why(errno), u, name);
    (void)lockExclusively(fd);
    if (::pwrite(fd, &first, RECORD_BYTES, 0) != RECORD_BYTES) {
      const int werr = errno ? errno : ENOSPC;
      ::unlink(p.c_str());
      ::close(fd);
      fatal("cannot write record 1" + why(werr), u, name);
    }
  } else {
    ::unlink(freshPath.c_str());
  }
  syncDirectory(p.parent_path());
  f.fd_ = fd;
  f.unit_ = u;
  f.name_ = name;
  f.path_ = p;
  f.maxRecord_ = 0;
  f.journal_ = RecordFile::Journal{};
  return f;
}

std::vector<std::string> Store::removeStaleRewrites(int u) {
  std::vector<std::string> removed;
  const RecordFile& f = unit(u);
  // The stream has to be open: its path gives the directory and prefix to search, and its
  // descriptor the identity to compare with.
  const std::filesystem::path target = replacedPath(f.path());
  const std::string prefix = freshFilePrefix(target);
  struct stat own {};
  if (::fstat(f.fd_, &own) != 0) return removed;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
    const std::string leaf = entry.path().filename().string();
    // The leaf must be the prefix plus exactly six characters, so other files that merely begin
    // alike are passed over.
    if (leaf.size() != prefix.size() + 6 || leaf.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    bool stale = st.st_dev == own.st_dev && st.st_ino == own.st_ino;  // a second name of the file itself
    if (!stale) {
      // A fresh file is locked for as long as the run writing it lives.
      const OpenedFile fresh = openFile(entry.path(), O_RDONLY, FileKind::Own);
      if (fresh.fd < 0) continue;
      // Getting the lock shows that no live run is writing the file. The name is checked after
      // that, since it may have come to mean another file since the opening.
      stale = lockExclusively(fresh.fd) && stillNames(entry.path(), fresh.fd);
      ::close(fresh.fd);
    }
    if (stale && ::unlink(entry.path().c_str()) == 0) removed.push_back(leaf);
  }
  return removed;
}

void Store::checkScratchNames() const {
  // Runs parallel to SCRATCH_NAMES: the same index must give a name and its stream, or the message
  // names the wrong stream.
  const int units[] = {KALDOT, KALDO_TTP, CONFINE_SCRATCH};
  for (size_t i = 0; i < std::size(SCRATCH_NAMES); ++i) {
    struct stat st {};
    if (::lstat(resolve(SCRATCH_NAMES[i]).c_str(), &st) != 0) continue;
    std::string what;
    if (!S_ISREG(st.st_mode))
      what = "it is " + kindOfFile(st.st_mode);
    else if (st.st_nlink > 1)
      what = "it has another name (a hard link)";
    else
      continue;
    fatal("cannot use it (" + what + "): kaldo writes its batches only into files of its own", units[i],
          SCRATCH_NAMES[i]);
  }
}

// Shares the const lookup. Casting const away is allowed because this overload is called on a
// store that is not const.
RecordFile& Store::unit(int u) { return const_cast<RecordFile&>(std::as_const(*this).unit(u)); }

const RecordFile& Store::unit(int u) const {
  if (u >= 0 && u < DIRECT_UNITS) {
    // The pointer outlives a close, so it counts only while the file is open; otherwise the map
    // lookup below decides, and reports a stream that is not open.
    const RecordFile* f = direct_[static_cast<size_t>(u)];
    if (f && f->isOpen()) return *f;
  }
  auto it = files_.find(u);
  if (it == files_.end() || !it->second.isOpen()) fatal("the file is not open", u, "");
  return it->second;
}

bool Store::isOpen(int u) const {
  auto it = files_.find(u);
  return it != files_.end() && it->second.isOpen();
}

void Store::close(int u, bool keep) {
  auto it = files_.find(u);
  if (it != files_.end()) it->second.close(keep);
}

void Store::flushAll() {
  // A failure throws out of the loop and leaves the later streams unflushed; flushAllQuietly
  // swallows each failure separately and goes on to the next stream.
  for (auto& [u, f] : files_) f.flush();
}

void Store::flushAllQuietly() noexcept {
  for (auto& [u, f] : files_) f.flushQuietly();
}

void Store::replace(int u, const std::function<void(const RecordFile& old, RecordFile& fresh)>& fill) {
  RecordFile& f = unit(u);
  // Puts the old file in its latest state before fill reads it, and before a failure could leave
  // it as the surviving version.
  f.flush();
  const std::filesystem::path target = replacedPath(f.path());
  std::string freshPath;
  int fd = createFreshFile(target, freshPath);
  if (fd < 0) fatal("cannot create a new file beside it to rewrite it" + why(errno), u, f.name());
  struct stat st {};
  if (::fstat(f.fd_, &st) == 0) keepOwnerAndMode(fd, st);
  RecordFile fresh;  // named in messages as a file of no stream: "the file ".NAME.kaldo-XXXXXX""
  fresh.fd_ = fd;
  fresh.name_ = std::filesystem::path(freshPath).filename().string();
  fresh.path_ = freshPath;
  try {
    fill(f, fresh);
    // Must precede the rename: otherwise a crash could leave the name on a file whose contents had
    // not reached the disk.
    fresh.sync();
    if (::rename(fresh.path_.c_str(), target.c_str()) != 0)
      fatal("cannot put it in place of the old file" + why(errno), 0, fresh.name_);
  } catch (const FatalError& e) {
    fresh.close(false);  // the old file stays as it was
    rethrowNamingTheOld(e, u, f.name());
  } catch (...) {
    fresh.close(false);
    throw;
  }
  syncDirectory(target.parent_path());
  // The new file is locked already: a run that opens the name from now on
  // finds it held, and the old one goes with its lock.
  ::close(f.fd_);
  // The window still holds records of the old file. The name, path, stream number and record limit
  // stay, as they apply to the new file too.
  f.forget();
  f.fd_ = fresh.fd_;
  // Ownership has passed to f; otherwise the destructor of fresh would close the stream's
  // descriptor on return.
  fresh.fd_ = -1;
}

std::string Store::writeWhole(int u, const std::string& name, const std::function<void(RecordFile& fresh)>& fill) {
  const std::filesystem::path target = replacedPath(resolve(name));
  // An existing file is held while it is replaced, and one that another run
  // has open is left to it.
  const OpenedFile old = openLocked(target, O_RDONLY, FileKind::Regular);
  // A missing file is no obstacle, as it is simply created. Failures up to the making of the fresh
  // file come back as text; later ones are thrown, after the fresh file is removed.
  if (old.fd < 0 && old.error != ENOENT) return old.busy ? old.why : "cannot open it (" + old.why + ")";
  std::string freshPath;
  const int fd = createFreshFile(target, freshPath);
  if (fd < 0) {
    // Saved before the close below, which may change errno.
    const int err = errno;
    if (old.fd >= 0) ::close(old.fd);
    return "cannot create a new file beside it" + why(err);
  }
  struct stat st {};
  if (old.fd >= 0 && ::fstat(old.fd, &st) == 0)
    keepOwnerAndMode(fd, st);
  else
    (void)::fchmod(fd, newFileMode());
  RecordFile fresh;  // named in messages as a file of no stream: "the file ".NAME.kaldo-XXXXXX""
  fresh.fd_ = fd;
  fresh.name_ = std::filesystem::path(freshPath).filename().string();
  fresh.path_ = freshPath;
  try {
    fill(fresh);
    fresh.sync();
    if (::rename(fresh.path_.c_str(), target.c_str()) != 0)
      fatal("cannot put it in place of the old file" + why(errno), 0, fresh.name_);
  } catch (const FatalError& e) {
    fresh.close(false);
    if (old.fd >= 0) ::close(old.fd);
    rethrowNamingTheOld(e, u, name);
  } catch (...) {
    fresh.close(false);
    if (old.fd >= 0) ::close(old.fd);
    throw;
  }
  syncDirectory(target.parent_path());
  fresh.close(true);
  // The old file is held until the new one has its name, so a run honouring the lock cannot open
  // the old one during the swap.
  if (old.fd >= 0) ::close(old.fd);
  return "";
}

}  // namespace kaldo
