#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "util/thread_annotations.h"

namespace ov::bridge {

// A fixed number of threads running submitted tasks in order of submission. Tasks submitted
// before start() wait for it. Thread-safe.
class WorkerPool {
 public:
  explicit WorkerPool(size_t threads) : threads_(threads) {}
  ~WorkerPool() { finish(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts the threads; once only.
  void start();
  // Queues `task`; false (and `task` dropped) once finish() has begun.
  bool submit(std::function<void()> task);
  // Refuses further tasks, runs those queued already and waits for the threads to end.
  void finish();

 private:
  void loop();

  size_t threads_;
  util::Mutex mutex_;
  util::CondVar ready_;
  std::deque<std::function<void()>> tasks_ GUARDED_BY(mutex_);
  bool started_ GUARDED_BY(mutex_) = false;
  bool finishing_ GUARDED_BY(mutex_) = false;
  std::vector<std::thread> workers_;
};

}  // namespace ov::bridge
