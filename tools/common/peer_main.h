#pragma once

// What the test peers' programs share: reading a port argument and waiting for Ctrl+C.
#include <pthread.h>

#include <csignal>
#include <cstdlib>

namespace ov::sim {

// A whole number from `lowest` to 65535 (a port, or -1 where that means "none").
inline bool read_port_argument(const char* text, int& out, long lowest = 0) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!end || *end || value < lowest || value > 65535) return false;
  out = static_cast<int>(value);
  return true;
}

// Blocks SIGINT and SIGTERM for this thread and every thread started after it, so that only
// wait() sees them; make one before starting any server.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  // Returns when one of the stop signals arrives.
  void wait() {
    int received = 0;
    sigwait(&set_, &received);
  }

 private:
  sigset_t set_;
};

}  // namespace ov::sim
