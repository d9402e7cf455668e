#include "bridge/frame/busy_lock.h"

#include <mutex>

namespace ov::bridge {

// The analysis cannot follow the std::unique_lock that the condition variable needs.
bool BusyLock::take(bool shown, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<util::Mutex> lock(mutex_);
  const auto free = [this]() NO_THREAD_SAFETY_ANALYSIS { return !locked_; };
  if (deadline == std::chrono::steady_clock::time_point::max())
    freed_.wait(lock, free);
  else if (deadline == std::chrono::steady_clock::time_point::min() ? !free() : !freed_.wait_until(lock, deadline, free))
    return false;
  locked_ = true;
  held_.store(shown);
  return true;
}

void BusyLock::release() {
  {
    util::MutexLock lock(mutex_);
    locked_ = false;
    held_.store(false);
  }
  freed_.notify_one();
}

}  // namespace ov::bridge
