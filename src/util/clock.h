#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ov::util {

// Where the connector reads the time: one clock, made where the program starts and handed
// down. Ages and deadlines are measured on a monotonic scale that changes of the system clock
// cannot move; stamps and file names need the calendar. Waits go through it too, so that a
// test moves a ManualClock instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic scale, always greater than 0 (0 marks "never" in the caches).
  virtual double now() const = 0;
  // The calendar time.
  virtual std::chrono::system_clock::time_point wall_time() const = 0;
  // Returns once `seconds` have passed on this clock (at once for 0 or less).
  virtual void sleep(double seconds) const = 0;

  // Whole seconds since 1970-01-01 UTC.
  std::int64_t unix_seconds() const;
  // Seconds since 1970-01-01 UTC, with their fraction.
  double unix_time() const;
};

// The system's clocks. Thread-safe.
class SystemClock final : public Clock {
 public:
  constexpr SystemClock() {}  // user-provided, so that a const one needs no initializer
  double now() const override;
  std::chrono::system_clock::time_point wall_time() const override;
  void sleep(double seconds) const override;
};

// A clock that stands still until told to move; sleep() moves it at once. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 1000.0, std::int64_t unix_start = 1700000000);
  double now() const override { return now_.load(); }
  std::chrono::system_clock::time_point wall_time() const override;
  void sleep(double seconds) const override;
  // Moves both readings forward by `seconds`.
  void advance(double seconds) const;
  // Sets the calendar reading, leaving the monotonic one.
  void set_wall_time(std::chrono::system_clock::time_point when) const;
  void set_unix_seconds(std::int64_t value) const;

 private:
  mutable std::atomic<double> now_;
  mutable std::atomic<std::int64_t> wall_us_;  // microseconds since 1970-01-01 UTC
};

}  // namespace ov::util
