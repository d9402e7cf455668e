#pragma once

#include <chrono>
#include <thread>

namespace ov {

// Polls `ready` every 20 ms until it holds or `limit` has passed; its last answer. For waiting on
// what a peer or another thread does (a request logged, a file written), never to order a race.
template <class Ready>
bool eventually(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace ov
