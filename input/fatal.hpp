#pragma once
// A failure that ends the run: a file that cannot be opened, a record that cannot
// be transferred, an answer that cannot be read, the end of an input stream.
// It travels up to the main program, which saves what can be saved, reports the
// message and stops with a non-zero exit status.
//
// A message names the file by what it is to kaldo and its name ("the command
// file "a.txt"", with the line for a text file), then the error, with the
// value read and the system's reason where there are any, and, in a replay,
// the prompt that was being answered, for example
//   the command file "a.txt", line 4: bad real number "ten" for value 1,
//   at the prompt "Enter Frequency (GHz)"
// Stream numbers are kaldo's own business and never appear.
#include <stdexcept>
#include <string>

namespace kaldo {

class FatalError : public std::runtime_error {
 public:
  // A failure told in one sentence, with no file to name.
  explicit FatalError(const std::string& reason) : std::runtime_error(reason), reason_(reason), message_(reason) {}
  // A failure in the file attached to stream unit; line > 0 names a line of it.
  FatalError(const std::string& reason, int unit, const std::string& file, long line = 0);

  const char* what() const noexcept override { return message_.c_str(); }
  // The error alone, without the file or the place in the replay.
  const std::string& reason() const { return reason_; }
  // The stream whose file failed (0 when there is none).
  int unit() const { return unit_; }

  // Where the replay stood: the prompt answered and, when the failure is not
  // in the input being read, that input and its line.  Added once.
  void placeInReplay(const std::string& where);
  bool placed() const { return placed_; }

 protected:
  // A message already whole, about the file on stream unit.
  FatalError(const std::string& reason, const std::string& message, int unit)
      : std::runtime_error(reason), reason_(reason), message_(message), unit_(unit) {}

 private:
  std::string reason_;
  std::string message_;
  int unit_ = 0;
  bool placed_ = false;
};

// An answer that cannot be read as the values asked for (text where a number
// is expected, a bad repeat count, a line too long).  Fatal in a replay; at a
// terminal the question is asked again.
class BadAnswer : public FatalError {
 public:
  using FatalError::FatalError;
};

// The end of the keyboard input or of a command file while kaldo waits for
// a line.
class InputEnded : public FatalError {
 public:
  // "end of <the file> after line N"
  InputEnded(int unit, const std::string& file, long lines);
};

// The system's reason for the failure just met (errno), in parentheses after
// a blank; "" when there is none.
std::string systemReason();

// What the file on stream unit is to kaldo, with its name: "the element file
// "a.kel"", "the keyboard input".
std::string fileDescription(int unit, const std::string& file);

// Throws a FatalError: "<the file>[, line N]: <what>", the line when line > 0.
[[noreturn]] void fatal(const std::string& what, int unit, const std::string& file, long line = 0);
// The same message, thrown as a BadAnswer.
[[noreturn]] void badAnswer(const std::string& what, int unit, const std::string& file, long line = 0);
// The end of an input stream after its line lines: "end of <the file> after
// line N".
[[noreturn]] void inputEnded(int unit, const std::string& file, long lines);

}  // namespace kaldo
