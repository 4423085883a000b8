#include "store/element_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "input/fatal.hpp"

namespace kaldo {

namespace {
constexpr int WINDOW_RECORDS = 1024;
}

RecordFile::RecordFile(RecordFile&& o) noexcept
    : fd_(o.fd_),
      unit_(o.unit_),
      maxRecord_(o.maxRecord_),
      name_(std::move(o.name_)),
      path_(std::move(o.path_)),
      window_(std::move(o.window_)),
      first_(o.first_),
      count_(o.count_) {
  o.fd_ = -1;
  o.count_ = 0;
}

RecordFile& RecordFile::operator=(RecordFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    unit_ = o.unit_;
    maxRecord_ = o.maxRecord_;
    name_ = std::move(o.name_);
    path_ = std::move(o.path_);
    window_ = std::move(o.window_);
    first_ = o.first_;
    count_ = o.count_;
    o.fd_ = -1;
    o.count_ = 0;
  }
  return *this;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

void RecordFile::open(int unit, const std::string& name, const std::filesystem::path& path, OpenMode mode) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  count_ = 0;
  maxRecord_ = 0;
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
  if (r < first_ || r >= first_ + count_) {
    if (!fill(r)) fatal("cannot read record " + std::to_string(r) + " (beyond the end of the file)", unit_, name_);
  }
  buf = window_[static_cast<size_t>(r - first_)];
}

void RecordFile::write(int r, const Record& buf) {
  if (fd_ < 0) fatal("write to a stream that is not open", unit_, name_);
  if (r < 1) fatal("write of record " + std::to_string(r), unit_, name_);
  if (maxRecord_ > 0 && r > maxRecord_) throw BatchLimitReached();
  if (!isFiniteRecord(buf))
    fatal("refused to store record " + std::to_string(r) + ": it holds a NaN or an infinity", unit_, name_);
  off_t at = static_cast<off_t>(r - 1) * RECORD_BYTES;
  ssize_t n = ::pwrite(fd_, &buf, RECORD_BYTES, at);
  if (n != RECORD_BYTES) fatal("cannot write record " + std::to_string(r), unit_, name_);
  if (r >= first_ && r < first_ + count_) window_[static_cast<size_t>(r - first_)] = buf;
}

long RecordFile::records() const {
  if (fd_ < 0) return 0;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<long>(st.st_size / RECORD_BYTES);
}

void RecordFile::close(bool keep) {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  count_ = 0;
  if (!keep) ::unlink(path_.c_str());
}

std::filesystem::path Store::resolve(const std::string& name) const {
  std::filesystem::path p(name);
  if (p.is_absolute()) return p;
  return dir_ / p;
}

RecordFile& Store::open(int u, const std::string& name, OpenMode mode) {
  RecordFile& f = files_[u];
  f.open(u, name, resolve(name), mode);
  return f;
}

RecordFile& Store::unit(int u) { return const_cast<RecordFile&>(std::as_const(*this).unit(u)); }

const RecordFile& Store::unit(int u) const {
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

}  // namespace kaldo
