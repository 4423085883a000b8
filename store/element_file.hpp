#pragma once
// Direct-access files of 68-byte records, addressed by record number (1-based),
// each attached to a stream number.
//
// Reads are served from a window of records read ahead in one transfer.
// Writes are collected while they run on record after record, in a bounded
// buffer that goes to the file in one transfer (write-behind).  The buffer is
// written before a read that it overlaps, before a write elsewhere in the file,
// when it is full, on flush(), on close and when the file is given up.  The
// header of an element file is written through at once, after the records it
// counts (writeThrough), so the header on disk never counts a record that is
// not there.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "input/fatal.hpp"
#include "input/file_access.hpp"
#include "store/record.hpp"

namespace kaldo {

// Stream numbers of the record files.
constexpr int ELEMENT_FILE = 55;
constexpr int FEED_COPY = 58;
constexpr int KALDOT = 60;
constexpr int CONFINE_SCRATCH = 61;
constexpr int KALDO_TTP = 62;

// The scratch files' names, in the run's directory.
constexpr const char* KALDOT_NAME = "KALDOT";
constexpr const char* KALDO_TTP_NAME = "kaldo.ttp";
constexpr const char* CONFINE_SCRATCH_NAME = "kaldo.tmp";
constexpr const char* SCRATCH_NAMES[] = {KALDOT_NAME, KALDO_TTP_NAME, CONFINE_SCRATCH_NAME};

// Records collected before they go to the file in one transfer (about 256 KiB).
constexpr int WRITE_BEHIND_RECORDS = 3855;
// Under a journal, a run of writes as long as a whole batch (about 2.2 MiB).
constexpr int JOURNAL_RECORDS = MAX_ELEMENTS + 1;

// A write past the record limit of a scratch element file: the batch being laid
// out would pass MAX_ELEMENTS.  The generator stops; the directive is refused.
class BatchLimitReached : public FatalError {
 public:
  BatchLimitReached() : FatalError("a batch of more than " + std::to_string(MAX_ELEMENTS) + " elements") {}
};

// A record holding a NaN or an infinity, which is never stored.  Fatal unless
// the command that made it is undone (the move loop rolls its batch back).
class NonFiniteRecord : public FatalError {
 public:
  using FatalError::FatalError;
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
  // Writes what is still collected (a failure can no longer be reported here).
  ~RecordFile();

  // A failed open is fatal, naming the stream and the file.  Only a regular
  // file of that kind is opened, without waiting for a FIFO or a device; with
  // lock, the file is this run's for as long as it is open, and a file another
  // run holds is not opened.
  void open(int unit, const std::string& name, const std::filesystem::path& path, OpenMode mode,
            FileKind kind = FileKind::Regular, bool lock = false);
  bool isOpen() const { return fd_ >= 0; }

  // Reads record r (1-based); a record beyond the end of the file is fatal.
  void read(int r, Record& buf) const;
  // Writes record r; writing past the end extends the file.  The record may
  // wait in the write-behind buffer.  A record holding a NaN or an infinity is
  // never stored: it throws NonFiniteRecord.  A record past the limit set by
  // limitRecords throws BatchLimitReached.
  void write(int r, const Record& buf);
  // Writes what is collected, then record r, straight to the file.
  void writeThrough(int r, const Record& buf);
  // Hands every collected record to the file.  A failed transfer is fatal; a
  // record it left cut part-way at the end of the file is cut off first, so
  // the file always ends on a whole record.
  void flush();
  // Flushes and makes the file's contents durable (fsync); fatal on failure.
  void sync();
  // Records past maxRecord are refused from now on (0: no limit); scratch files
  // of a batch hold at most MAX_ELEMENTS + 1 records.
  void limitRecords(int maxRecord) { maxRecord_ = maxRecord; }
  // Number of whole records in the file, counting those still collected.
  long records() const;
  // Cuts the file back to its first `records` records (those collected too);
  // a file no longer than that is left as it is.  Fatal on failure.
  void cutTo(long records);
  // Cuts off a part of a record at the end of the file (a write cut short by a
  // kill); returns the bytes cut off, 0 when the file ends on a whole record.
  long cutPartRecord();

  // From startJournal on, the file can be put back as it was then: rollBack
  // drops what is still collected, writes back the old contents of the
  // records that reached the file since, and cuts off records added since.
  // While a journal runs, a run of consecutive writes stays collected up to
  // a whole batch (JOURNAL_RECORDS), so that a command that rewrites its
  // batch record by record costs no copy of the old records; a record that
  // does go down is read first and its old contents kept in memory.
  // endJournal forgets them.  At most one journal at a time.
  void startJournal();
  void endJournal();
  void rollBack();

  // Flushes (when the file is kept) and closes; a scratch file is deleted.
  void close(bool keep);

  int unit() const { return unit_; }
  const std::string& name() const { return name_; }
  const std::filesystem::path& path() const { return path_; }
  // The open file's descriptor, for identity checks (device and inode).
  int descriptor() const { return fd_; }

 private:
  friend class Store;
  bool fill(int r) const;
  void flushPending() const;
  void keepOldContents() const;  // under a journal, before the collected records go down
  void flushQuietly() noexcept;
  void forget();  // drops the window and the collected records

  int fd_ = -1;
  int unit_ = 0;
  int maxRecord_ = 0;
  std::string name_;
  std::filesystem::path path_;
  // Read-ahead window: records first_ .. first_ + count_ - 1.
  mutable std::vector<Record> window_;
  mutable int first_ = 0;
  mutable int count_ = 0;
  // Write-behind buffer: records pendingFirst_ .. pendingFirst_ + pendingCount_ - 1.
  // Mutable because a read that overlaps it writes it first.
  mutable std::vector<Record> pending_;
  mutable int pendingFirst_ = 0;
  mutable int pendingCount_ = 0;
  // The journal: whether one is kept, the records the file held when it
  // started, which records are saved, and their old contents.
  struct Journal {
    bool on = false;
    long records = 0;
    std::vector<bool> saved;
    std::vector<std::pair<int, Record>> old;
  } mutable journal_;  // mutable: a read that flushes keeps old contents first
};

// Why an element file of `records` whole records whose header holds the count
// nel and the frequency freq (GHz) cannot be used, or "" when it can: a count
// below 0 or past the records present, a frequency that is not a positive,
// finite, normal number.
std::string headerProblem(int nel, float freq, long records);

// Why the elements of a file whose header counts nel cannot be used, or ""
// when they can: the first element whose record holds a NaN or an infinity.
std::string elementsProblem(const RecordFile& f, int nel);

// The record files of a run, by stream number.  Names are opened relative to
// the run's directory.
class Store {
 public:
  explicit Store(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // The path of a file named as typed: relative to the run's directory, or as
  // given when absolute.
  std::filesystem::path resolve(const std::string& name) const;
  // From now on every name, absolute or with "..", means a file directly in
  // the run's directory (its slashes become underscores): a run driven by
  // arbitrary bytes, as in fuzzing, touches nothing outside it.
  void keepFilesInside() { inside_ = true; }

  // Opens stream u.  The element file is locked for the run; the scratch
  // files are opened only as files of kaldo's own (no link, no other name).
  RecordFile& open(int unit, const std::string& name, OpenMode mode);
  // Creates stream u's file with its first record in one step: the file
  // appears under its name only with that record in it, and locked by this
  // run.  Fatal when the name is taken.
  RecordFile& create(int unit, const std::string& name, const Record& first);
  // Fatal, as create would be, when a file of that name could not be created
  // now (the name is taken, or its directory is missing or not writable).
  void checkCreatable(int unit, const std::string& name) const;
  // The unfinished rewrites of stream u's file that stopped runs left beside
  // it (.NAME.kaldo-XXXXXX, whose run is gone) are removed; returns their names.
  std::vector<std::string> removeStaleRewrites(int u);
  // Fatal when a scratch file's name in the run's directory is a symbolic
  // link, has another name or is not a regular file: kaldo writes its batches
  // only into files of its own.
  void checkScratchNames() const;
  RecordFile& unit(int u);  // fatal if the stream is not open
  const RecordFile& unit(int u) const;
  bool isOpen(int u) const;
  void close(int u, bool keep);

  // Shorthands on an open stream.
  void read(int u, int r, Record& buf) { unit(u).read(r, buf); }
  void write(int u, int r, const Record& buf) { unit(u).write(r, buf); }

  // Hands the collected records of every open stream to their files.
  void flushAll();
  // The same at a stop: failures are swallowed, since the run is ending anyway.
  void flushAllQuietly() noexcept;

  // Replaces the whole contents of stream u at once: fill writes the new
  // records into a fresh file beside the old one (reading the old one as it
  // likes); the fresh file is flushed, synced and renamed over the old one,
  // and the stream goes on with it.  A stop at any moment leaves the old file
  // or the new one, never a mix; a failure removes the fresh file and leaves
  // the old one as it was.
  // The new file keeps the owner, group and mode of the old one (as cp -p
  // would, where the process may).  A failure names the new file and says
  // that the old one is as it was.
  void replace(int u, const std::function<void(const RecordFile& old, RecordFile& fresh)>& fill);

  // Writes the file `name` whole in the same way, as stream u: fill writes
  // its records into a fresh file beside it, which is synced and renamed over
  // it.  An existing file keeps its owner, group and mode; one that is not a
  // regular file, or that another run holds, is left alone.  Returns why
  // nothing was written, or "" once the file is in place.
  std::string writeWhole(int u, const std::string& name, const std::function<void(RecordFile& fresh)>& fill);

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  bool inside_ = false;
  std::map<int, RecordFile> files_;
  // The files of the small stream numbers, looked up without the map (its
  // entries stay where they are until the store goes).
  static constexpr int DIRECT_UNITS = 64;
  std::array<RecordFile*, DIRECT_UNITS> direct_{};
};

}  // namespace kaldo
