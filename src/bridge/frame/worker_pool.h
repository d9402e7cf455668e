#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool started_ = false;
  bool finishing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace ov::bridge
