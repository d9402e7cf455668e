#include "bridge/frame/worker_pool.h"

#include <mutex>

namespace ov::bridge {

void WorkerPool::start() {
  util::MutexLock lock(mutex_);
  if (started_ || finishing_) return;
  started_ = true;
  for (size_t i = 0; i < threads_; ++i) workers_.emplace_back([this] { loop(); });
}

bool WorkerPool::submit(std::function<void()> task) {
  {
    util::MutexLock lock(mutex_);
    if (finishing_) return false;
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

void WorkerPool::finish() {
  bool never_started;
  {
    util::MutexLock lock(mutex_);
    finishing_ = true;
    never_started = !started_;
  }
  ready_.notify_all();
  if (never_started) {
    // No thread will run what was queued before start(): run it here, so every task ends.
    std::deque<std::function<void()>> left;
    {
      util::MutexLock lock(mutex_);
      left.swap(tasks_);
    }
    for (auto& task : left) task();
  }
  for (std::thread& worker : workers_)
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
}

void WorkerPool::loop() {
  for (;;) {
    std::function<void()> task;
    {
      util::MutexLock lock(mutex_);
      ready_.wait(mutex_, [this]() REQUIRES(mutex_) { return finishing_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace ov::bridge
