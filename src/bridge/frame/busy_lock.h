#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

namespace ov::bridge {

// The bridge's busy lock, held by every endpoint or job that runs a sequence of TallyPrime
// requests. Not re-entrant: a thread that holds it must not take it again. held() reads the
// state without taking the lock, so the status poll never waits for a job. Meets the
// TimedLockable requirements (std::unique_lock<BusyLock> works).
class BusyLock {
 public:
  BusyLock() = default;
  BusyLock(const BusyLock&) = delete;
  BusyLock& operator=(const BusyLock&) = delete;

  void lock() {
    mutex_.lock();
    held_.store(true);
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    held_.store(true);
    return true;
  }
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
    if (!mutex_.try_lock_for(wait)) return false;
    held_.store(true);
    return true;
  }
  template <class Clock, class Duration>
  bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
    if (!mutex_.try_lock_until(deadline)) return false;
    held_.store(true);
    return true;
  }
  void unlock() {
    held_.store(false);
    mutex_.unlock();
  }
  // True while some thread holds the lock. A snapshot: it may change at once.
  bool held() const { return held_.load(); }

 private:
  std::timed_mutex mutex_;
  std::atomic<bool> held_{false};
};

}  // namespace ov::bridge
