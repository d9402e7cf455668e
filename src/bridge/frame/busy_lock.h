#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>

#include "util/thread_annotations.h"

namespace ov::bridge {

// The bridge's busy lock, held by every endpoint or job that runs a sequence of TallyPrime
// requests. Not re-entrant: a thread that holds it must not take it again. held() reads the
// state without taking the lock, so the status poll never waits for a job. Meets the
// TimedLockable requirements (std::unique_lock<BusyLock> works). Taken before the TallyPrime
// sequence (tally::tally_sequence()), which is taken before the store's lock.
class CAPABILITY("busy lock") BusyLock {
 public:
  BusyLock() = default;
  BusyLock(const BusyLock&) = delete;
  BusyLock& operator=(const BusyLock&) = delete;

  void lock() ACQUIRE() { take(true, std::chrono::steady_clock::time_point::max()); }
  bool try_lock() TRY_ACQUIRE(true) { return take(true, std::chrono::steady_clock::time_point::min()); }
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) TRY_ACQUIRE(true) {
    return take(true, std::chrono::steady_clock::now() + std::chrono::ceil<std::chrono::steady_clock::duration>(wait));
  }
  // Takes the lock when it is free without showing it as held: for the refresher's status
  // probe, which keeps jobs out while it runs but is no job the window should report. Release
  // with unlock_quietly().
  bool try_lock_quietly() TRY_ACQUIRE(true) { return take(false, std::chrono::steady_clock::time_point::min()); }
  void unlock_quietly() RELEASE() { release(); }
  void unlock() RELEASE() { release(); }
  // True while some thread holds the lock (not quietly). A snapshot: it may change at once.
  bool held() const { return held_.load(); }

 private:
  // Takes the lock, waiting for it until `deadline` (min(): not at all); `shown` as held().
  bool take(bool shown, std::chrono::steady_clock::time_point deadline) NO_THREAD_SAFETY_ANALYSIS;
  void release() NO_THREAD_SAFETY_ANALYSIS;

  util::Mutex mutex_;
  std::condition_variable_any freed_;
  bool locked_ GUARDED_BY(mutex_) = false;
  std::atomic<bool> held_{false};
};

}  // namespace ov::bridge
