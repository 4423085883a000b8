#pragma once
// Direct-access files of 68-byte records, addressed by record number (1-based),
// each attached to a stream number.
//
// Every write goes to the file at once.  Reads are served from a window of
// records read ahead in one transfer; writes keep the window up to date.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "input/fatal.hpp"
#include "store/record.hpp"

namespace kaldo {

// Stream numbers of the record files.
constexpr int ELEMENT_FILE = 55;
constexpr int FEED_COPY = 58;
constexpr int KALDOT = 60;
constexpr int CONFINE_SCRATCH = 61;
constexpr int KALDO_TTP = 62;

// A write past the record limit of a scratch element file: the batch being laid
// out would pass MAX_ELEMENTS.  The generator stops; the directive is refused.
class BatchLimitReached : public FatalError {
 public:
  BatchLimitReached() : FatalError("a batch of more than " + std::to_string(MAX_ELEMENTS) + " elements") {}
};

enum class OpenMode {
  New,     // must not exist; created
  Old,     // must exist
  Unknown  // created if absent, reused with its contents if present
};

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& o) noexcept;
  RecordFile& operator=(RecordFile&& o) noexcept;
  ~RecordFile();

  // A failed open is fatal, naming the stream and the file.
  void open(int unit, const std::string& name, const std::filesystem::path& path, OpenMode mode);
  bool isOpen() const { return fd_ >= 0; }

  // Reads record r (1-based); a record beyond the end of the file is fatal.
  void read(int r, Record& buf) const;
  // Writes record r; writing past the end extends the file.  A record holding a
  // NaN or an infinity is never stored: it is fatal.  A record past the limit
  // set by limitRecords throws BatchLimitReached.
  void write(int r, const Record& buf);
  // Records past maxRecord are refused from now on (0: no limit); scratch files
  // of a batch hold at most MAX_ELEMENTS + 1 records.
  void limitRecords(int maxRecord) { maxRecord_ = maxRecord; }
  // Number of whole records in the file.
  long records() const;

  void close(bool keep);

  int unit() const { return unit_; }
  const std::string& name() const { return name_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  bool fill(int r) const;

  int fd_ = -1;
  int unit_ = 0;
  int maxRecord_ = 0;
  std::string name_;
  std::filesystem::path path_;
  // Read-ahead window: records first_ .. first_ + count_ - 1.
  mutable std::vector<Record> window_;
  mutable int first_ = 0;
  mutable int count_ = 0;
};

// The record files of a run, by stream number.  Names are opened relative to
// the run's directory.
class Store {
 public:
  explicit Store(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::filesystem::path resolve(const std::string& name) const;

  RecordFile& open(int unit, const std::string& name, OpenMode mode);
  RecordFile& unit(int u);  // fatal if the stream is not open
  const RecordFile& unit(int u) const;
  bool isOpen(int u) const;
  void close(int u, bool keep);

  // Shorthands on an open stream.
  void read(int u, int r, Record& buf) { unit(u).read(r, buf); }
  void write(int u, int r, const Record& buf) { unit(u).write(r, buf); }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::map<int, RecordFile> files_;
};

}  // namespace kaldo
