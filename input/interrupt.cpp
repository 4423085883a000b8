#include "input/interrupt.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kaldo {

namespace {

// Set by the handlers, read by every read: the one piece of state outside the
// run context, since a signal handler can reach nothing else.
volatile std::sig_atomic_t receivedStop = 0;

extern "C" void recordStop(int sig) { receivedStop = sig; }

}  // namespace

void catchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = recordStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns with EINTR
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

int stopSignal() { return static_cast<int>(receivedStop); }

void endRunIfStopped() {
  if (receivedStop != 0) throw RunEnds(static_cast<int>(receivedStop));
}

void endWaitIfInterrupted() {
  if (receivedStop == SIGINT) {
    receivedStop = 0;
    throw Interrupted();
  }
  endRunIfStopped();
}

int readStandardInputByte() {
  unsigned char ch = 0;
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, &ch, 1);
    if (n == 1) return ch;
    if (n < 0 && errno == EINTR && receivedStop == 0) continue;
    return -1;
  }
}

StandardInputBuffer::int_type StandardInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, buf_, sizeof buf_);
    if (n > 0) {
      setg(buf_, buf_, buf_ + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n < 0 && errno == EINTR && receivedStop == 0) continue;
    return traits_type::eof();
  }
}

}  // namespace kaldo
