#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "tally_sim.h"

namespace ov::sim {

// The faults in force, shared by the gateway's serving thread and whoever switches them.
// Thread-safe; waiters are woken on every change.
class FaultBoard {
 public:
  void set(const Fault& fault);
  void clear(FaultKind kind);
  void clear_all();
  std::vector<Fault> list() const;
  std::optional<Fault> get(FaultKind kind) const;
  bool active(FaultKind kind) const { return get(kind).has_value(); }
  // Removes and returns a one-shot fault.
  std::optional<Fault> take(FaultKind kind);

  // Waits until `done()` holds or `timeout` passes, running `tick` first and again every time
  // the board changes or 100 ms go by. Neither callback is run under the board's lock.
  void wait(const std::function<bool()>& done, std::chrono::milliseconds timeout, const std::function<void()>& tick);
  // Wakes every waiter, for instance when the server stops.
  void poke();

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<FaultKind, Fault> faults_;
  unsigned long long version_ = 0;  // bumped on every change, so waiters miss none
};

}  // namespace ov::sim
