#pragma once

#include <cstdint>

namespace ov::portable {

// The stop request of a long-running test peer: Ctrl+C or SIGTERM, or on Windows also the
// request ChildProcess::stop sends (a named event per process, since a console control event
// cannot reach one chosen child). Make one before starting any thread, so that only wait()
// sees the request.
class StopSignals {
 public:
  StopSignals();
  // Returns when a stop request arrives.
  void wait();
};

// Sends the stop request of StopSignals to process `pid`. False when it cannot be delivered.
bool request_stop(std::uint32_t pid);

}  // namespace ov::portable
