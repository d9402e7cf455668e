#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace ov::bridge {

// Where the bridge reads the time. The caches measure ages on a monotonic scale that system
// clock changes cannot move; the asset stamp needs calendar seconds. Tests move a ManualClock.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic scale, always greater than 0 (0 marks "never" in the caches).
  virtual double now() const = 0;
  // Whole seconds since 1970-01-01 UTC.
  virtual std::int64_t unix_seconds() const = 0;
};

// The real clocks. Thread-safe.
class SystemClock final : public Clock {
 public:
  double now() const override;
  std::int64_t unix_seconds() const override;
};

// A clock that stands still until told to move. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 1000.0, std::int64_t unix_start = 1700000000) : now_(start), unix_(unix_start) {}
  double now() const override { return now_.load(); }
  std::int64_t unix_seconds() const override { return unix_.load(); }
  // Moves both readings forward by `seconds`.
  void advance(double seconds) {
    now_.store(now_.load() + seconds);
    unix_.store(unix_.load() + static_cast<std::int64_t>(seconds));
  }
  void set_unix_seconds(std::int64_t value) { unix_.store(value); }

 private:
  std::atomic<double> now_;
  std::atomic<std::int64_t> unix_;
};

}  // namespace ov::bridge
