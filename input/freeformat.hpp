#pragma once
// Free-format (list-directed) reading of values from a line-oriented text stream.
//
// Values are separated by blanks or by one comma (with blanks around it); two
// commas in a row leave a null value between them, which keeps the variable's
// value.  A read takes as many lines as it needs; the rest of its last line is
// dropped.  "r*c" stands for r copies of c and "r*" for r null values; a slash
// ends the read early.  A complex value is written (re,im).
#include <complex>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace kaldo {

// The longest line kaldo reads from the keyboard, a command file or any other
// text file, in bytes.  A longer line is a bad answer: it ends the run of a
// replay rather than growing memory without bound (a file of zeros has none).
constexpr size_t MAX_LINE_BYTES = 65536;

// A sequential text input stream with the stream number and file name that
// messages name.
class TextInput {
 public:
  TextInput(int unit, std::string name, std::istream& in) : unit_(unit), name_(std::move(name)), in_(&in) {}
  TextInput(int unit, std::string name, std::unique_ptr<std::istream> owned)
      : unit_(unit), name_(std::move(name)), owned_(std::move(owned)), in_(owned_.get()) {}

  // Next line without its line end (a trailing carriage return is dropped too).
  // False at the end of the stream.  A line longer than MAX_LINE_BYTES is fatal.
  bool getLine(std::string& line);
  // Back to the first line (files only).
  void rewind();
  // Lines come from this function instead of the stream (a terminal's line
  // editor); an empty function restores the stream.
  void setSource(std::function<bool(std::string&)> source) { source_ = std::move(source); }
  // Sees every line read, as it is returned.
  void setObserver(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }

  int unit() const { return unit_; }
  const std::string& name() const { return name_; }
  // The number of lines read so far (since the last rewind).
  long lines() const { return lines_; }
  std::istream& stream() { return *in_; }

 private:
  int unit_;
  std::string name_;
  std::unique_ptr<std::istream> owned_;
  std::istream* in_;
  std::function<bool(std::string&)> source_;
  std::function<void(const std::string&)> observer_;
  long lines_ = 0;
};

// One variable to be read.
struct ListItem {
  enum Type { Int, Real, Double, Complex } type;
  void* target;
};

inline ListItem listItem(int& v) { return {ListItem::Int, &v}; }
inline ListItem listItem(float& v) { return {ListItem::Real, &v}; }
inline ListItem listItem(double& v) { return {ListItem::Double, &v}; }
inline ListItem listItem(std::complex<double>& v) { return {ListItem::Complex, &v}; }

// What a read left unread on its last line: the values past those it took
// (none after a slash, which ends a read on purpose), and that line.
struct ReadRest {
  int ignored = 0;
  std::string lastLine;
};

// Reads every item; the end of the stream or a value that does not fit its item
// is fatal.  With rest, says what the read left on its last line.
void readList(TextInput& in, const std::vector<ListItem>& items, ReadRest* rest = nullptr);

// As readList, but returns false (reading nothing) when the stream is already at
// its end before the first value; an end met after that is still fatal.
bool readListOrEnd(TextInput& in, const std::vector<ListItem>& items);

// Free-format text of the items' current values, each preceded by a blank.
std::string echoText(const std::vector<ListItem>& items);

}  // namespace kaldo
