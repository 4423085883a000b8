#pragma once
// A failure that ends the run: a file that cannot be opened, a record that cannot
// be transferred, an answer that cannot be read, the end of an input stream.
// It travels up to the main program, which saves what can be saved, reports the
// message and stops with a non-zero exit status.
#include <stdexcept>
#include <string>

namespace kaldo {

class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An answer that cannot be read as the values asked for (text where a number
// is expected, a bad repeat count, a line too long).  Fatal in a replay; at a
// terminal the question is asked again.
class BadAnswer : public FatalError {
 public:
  using FatalError::FatalError;
};

// "<what> on stream <unit>, file <name>"
[[noreturn]] void fatal(const std::string& what, int unit, const std::string& file);
// The same message, thrown as a BadAnswer.
[[noreturn]] void badAnswer(const std::string& what, int unit, const std::string& file);

}  // namespace kaldo
