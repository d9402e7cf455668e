#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Clang's thread-safety analysis (-Wthread-safety): members say which lock guards them and
// functions which lock they need, and the clang build checks every access. Other compilers
// see nothing. The standard mutexes carry no annotations, so guarded state uses util::Mutex.

#if defined(__clang__)
#define OV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define OV_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) OV_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY OV_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) OV_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) OV_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) OV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) OV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) OV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) OV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) OV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) OV_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS OV_THREAD_ANNOTATION(no_thread_safety_analysis)

// The order of the connector's long locks, outermost first: the bridge's busy lock
// (bridge::BusyLock), the TallyPrime sequence (tally::tally_sequence()), the store's lock
// (app::Store). Short locks around caches and records are innermost and never held across a
// request to TallyPrime or the service. The order is not written as ACQUIRED_BEFORE: clang 14
// checks that attribute only under -Wthread-safety-beta, and it names a lock visible where the
// other is declared, which the three, each private to its own library, are not.

namespace ov::util {

// std::mutex as a capability the analysis knows. Meets Lockable, so std::unique_lock and
// std::condition_variable_any work with it too (unchecked).
class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { m_.lock(); }
  void unlock() RELEASE() { m_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

 private:
  friend class CondVar;
  std::mutex m_;
};

// std::condition_variable over a Mutex the caller holds: the wait a Mutex's waiters share,
// without std::condition_variable_any's second, internal mutex that every wait and every
// notification also takes. `ready` runs with the Mutex held.
class CondVar {
 public:
  template <class Ready>
  void wait(Mutex& mutex, Ready ready) REQUIRES(mutex) {
    std::unique_lock<std::mutex> held(mutex.m_, std::adopt_lock);
    cv_.wait(held, ready);
    held.release();  // still held, by the caller's lock
  }
  // The same for at most `wait`; returns what `ready` returned last.
  template <class Rep, class Period, class Ready>
  bool wait_for(Mutex& mutex, const std::chrono::duration<Rep, Period>& wait, Ready ready) REQUIRES(mutex) {
    std::unique_lock<std::mutex> held(mutex.m_, std::adopt_lock);
    const bool was_ready = cv_.wait_for(held, wait, ready);
    held.release();
    return was_ready;
  }
  void notify_one() { cv_.notify_one(); }
  void notify_all() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

// Holds a Mutex for its scope, as std::lock_guard does.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
  ~MutexLock() RELEASE() { m_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_;
};

}  // namespace ov::util
