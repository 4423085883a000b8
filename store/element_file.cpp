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
#include <utility>

#include "input/fatal.hpp"

namespace kaldo {

namespace {
constexpr int WINDOW_RECORDS = 1024;

std::string why(int err) { return std::string(" (") + std::strerror(err) + ")"; }

// Makes a rename in dir durable; a failure only loses durability, not order.
void syncDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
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
  o.fd_ = -1;
  o.count_ = 0;
  o.pendingCount_ = 0;
}

RecordFile& RecordFile::operator=(RecordFile&& o) noexcept {
  if (this != &o) {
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

void RecordFile::open(int unit, const std::string& name, const std::filesystem::path& path, OpenMode mode) {
  if (fd_ >= 0) {
    flush();
    ::close(fd_);
  }
  fd_ = -1;
  forget();
  maxRecord_ = 0;
  journal_ = Journal{};
  unit_ = unit;
  name_ = name;
  path_ = path;
  int flags = O_RDWR | O_CLOEXEC;
  if (mode == OpenMode::New) flags |= O_CREAT | O_EXCL;
  if (mode == OpenMode::Unknown) flags |= O_CREAT;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    int err = errno;
    std::string why = mode == OpenMode::New && err == EEXIST ? "the file already exists"
                      : mode == OpenMode::Old && err == ENOENT ? "the file does not exist"
                                                               : std::strerror(err);
    fatal("cannot open (" + why + ")", unit, name);
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    fatal("cannot open (not a regular file)", unit, name);
  }
  fd_ = fd;
}

bool RecordFile::fill(int r) const {
  // The window is read from the file: what it would cover must be there first.
  if (pendingCount_ > 0 && pendingFirst_ < r + WINDOW_RECORDS && pendingFirst_ + pendingCount_ > r) flushPending();
  if (window_.size() != WINDOW_RECORDS) window_.resize(WINDOW_RECORDS);
  off_t at = static_cast<off_t>(r - 1) * RECORD_BYTES;
  ssize_t n = ::pread(fd_, window_.data(), sizeof(Record) * WINDOW_RECORDS, at);
  first_ = r;
  count_ = n > 0 ? static_cast<int>(n / RECORD_BYTES) : 0;
  return count_ > 0;
}

void RecordFile::read(int r, Record& buf) const {
  if (fd_ < 0) fatal("read from a stream that is not open", unit_, name_);
  if (r < 1) fatal("read of record " + std::to_string(r), unit_, name_);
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
  if (fd_ < 0) fatal("write to a stream that is not open", unit_, name_);
  if (r < 1) fatal("write of record " + std::to_string(r), unit_, name_);
  if (maxRecord_ > 0 && r > maxRecord_) throw BatchLimitReached();
  if (!isFiniteRecord(buf)) {
    throw NonFiniteRecord("refused to store record " + std::to_string(r) + ": it holds a NaN or an infinity on stream " +
                          std::to_string(unit_) + ", file \"" + name_ + "\"");
  }
  if (r >= first_ && r < first_ + count_) window_[static_cast<size_t>(r - first_)] = buf;
  if (pendingCount_ > 0) {
    if (r >= pendingFirst_ && r < pendingFirst_ + pendingCount_) {
      pending_[static_cast<size_t>(r - pendingFirst_)] = buf;
      return;
    }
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
  if (pendingCount_ == 0) {
    if (pending_.size() < WRITE_BEHIND_RECORDS) pending_.resize(WRITE_BEHIND_RECORDS);
    pendingFirst_ = r;
  }
  pending_[static_cast<size_t>(pendingCount_++)] = buf;
}

void RecordFile::writeThrough(int r, const Record& buf) {
  write(r, buf);
  flush();
}

void RecordFile::flush() {
  if (fd_ >= 0) flushPending();
}

void RecordFile::flushPending() const {
  if (pendingCount_ == 0) return;
  if (journal_.on) keepOldContents();
  const auto* bytes = reinterpret_cast<const char*>(pending_.data());
  const size_t total = static_cast<size_t>(pendingCount_) * RECORD_BYTES;
  const off_t at = static_cast<off_t>(pendingFirst_ - 1) * RECORD_BYTES;
  size_t done = 0;
  int err = 0;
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
  pendingCount_ = 0;
  if (done == total) return;
  // The file was extended part of the way (a full disk, the file-size limit):
  // a record cut part-way at its end is cut off, so that it ends on a whole record.
  count_ = 0;
  const off_t reached = at + static_cast<off_t>(done);
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_size == reached && reached % RECORD_BYTES != 0)
    (void)::ftruncate(fd_, reached - reached % RECORD_BYTES);
  fatal("cannot write record " + std::to_string(first + static_cast<int>(done / RECORD_BYTES)) + why(err), unit_,
        name_);
}

void RecordFile::flushQuietly() noexcept {
  try {
    if (fd_ >= 0) flushPending();
  } catch (...) {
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
  if (pendingCount_ > 0 && pendingFirst_ + pendingCount_ - 1 > n) n = pendingFirst_ + pendingCount_ - 1;
  return n;
}

void RecordFile::cutTo(long n) {
  if (fd_ < 0) return;
  flush();
  if (records() <= n) return;
  forget();
  if (::ftruncate(fd_, static_cast<off_t>(n) * RECORD_BYTES) != 0)
    fatal("cannot cut the file back" + why(errno), unit_, name_);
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
  journal_.saved.assign(static_cast<size_t>(journal_.records) + 1, false);
}

void RecordFile::endJournal() {
  journal_.on = false;
  journal_.records = 0;
  journal_.old.clear();
}

void RecordFile::rollBack() {
  Journal j = std::move(journal_);
  journal_ = Journal{};
  if (fd_ < 0) return;
  // The collected writes of the command never reached the file; the window
  // may hold them.  The records that did reach it get their old contents back.
  pendingCount_ = 0;
  count_ = 0;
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
  if (nel > records - 1)
    return "its header counts " + std::to_string(nel) + " elements, but the file holds " + std::to_string(records - 1);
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

std::filesystem::path Store::resolve(const std::string& name) const {
  if (inside_) {
    std::string flat = name;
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
  if (u >= 0 && u < DIRECT_UNITS) direct_[static_cast<size_t>(u)] = &f;
  f.open(u, name, resolve(name), mode);
  return f;
}

RecordFile& Store::unit(int u) { return const_cast<RecordFile&>(std::as_const(*this).unit(u)); }

const RecordFile& Store::unit(int u) const {
  if (u >= 0 && u < DIRECT_UNITS) {
    const RecordFile* f = direct_[static_cast<size_t>(u)];
    if (f && f->isOpen()) return *f;
  }
  auto it = files_.find(u);
  if (it == files_.end() || !it->second.isOpen()) fatal("stream is not open", u, "");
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
  for (auto& [u, f] : files_) f.flush();
}

void Store::flushAllQuietly() noexcept {
  for (auto& [u, f] : files_) f.flushQuietly();
}

void Store::replace(int u, const std::function<void(const RecordFile& old, RecordFile& fresh)>& fill) {
  RecordFile& f = unit(u);
  f.flush();
  // Through a symbolic link the file it names is replaced, and the link stays.
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(f.path(), ec);
  if (ec) target = f.path();
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".kaldo-XXXXXX")).string();
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) fatal("cannot create a new file beside it to rewrite it" + why(errno), u, f.name());
  struct stat st {};
  if (::fstat(f.fd_, &st) == 0) (void)::fchmod(fd, st.st_mode & 07777);
  RecordFile fresh;
  fresh.fd_ = fd;
  fresh.unit_ = u;
  fresh.name_ = f.name();
  fresh.path_ = pattern;
  try {
    fill(f, fresh);
    fresh.sync();
    if (::rename(fresh.path_.c_str(), target.c_str()) != 0)
      fatal("cannot put the rewritten file in place" + why(errno), u, f.name());
  } catch (...) {
    fresh.close(false);  // the old file stays as it was
    throw;
  }
  syncDirectory(target.parent_path());
  ::close(f.fd_);
  f.forget();
  f.fd_ = fresh.fd_;
  fresh.fd_ = -1;
}

}  // namespace kaldo
