#pragma once
// The two ways a run ends early without a failure: the end of the keyboard at a
// terminal (CTRL D on an empty line) and a stop signal (SIGINT, SIGTERM,
// SIGHUP).  Either travels up from a read to the main program, which ends the
// run as at the end of its input: the header written, the scratch files
// removed.
#include <exception>
#include <streambuf>

namespace kaldo {

// Thrown from a read when the run is to end; signal() is the stop signal, or 0
// for the end of the keyboard at a terminal.
class RunEnds : public std::exception {
 public:
  explicit RunEnds(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  const char* what() const noexcept override { return "the run ends"; }

 private:
  int signal_;
};

// CTRL C typed at a terminal while kaldo waited for a line: the directive or
// move command being answered is abandoned, and its loop goes on.  Where no
// directive is being answered, it ends the run as SIGINT does.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

// Installs the handlers of SIGINT, SIGTERM and SIGHUP.  A handler only records
// its signal; a wait for the keyboard then gives up, and every read first
// looks whether a signal has come.
void catchStopSignals();
// The stop signal that has come, 0 while none has.
int stopSignal();
// Throws RunEnds once a stop signal has come.
void endRunIfStopped();
// For a line typed at a terminal: throws Interrupted once SIGINT has come
// (and forgets it), RunEnds once another stop signal has.
void endWaitIfInterrupted();

// One byte of standard input; -1 at its end, or when a stop signal comes while
// it waits.
int readStandardInputByte();

// Standard input as a stream buffer that gives up its wait at a stop signal.
class StandardInputBuffer : public std::streambuf {
 protected:
  int_type underflow() override;

 private:
  char buf_[65536];
};

}  // namespace kaldo
