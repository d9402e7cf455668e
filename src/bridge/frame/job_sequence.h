#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "util/clock.h"
#include "bridge/frame/busy_lock.h"
#include "bridge/frame/router.h"
#include "pipeline/progress.h"
#include "util/thread_annotations.h"

namespace ov::bridge {

// Runs the routes that take the busy lock (every policy but never), one at a time in the
// order they came, on a thread of its own: a request waiting for its turn holds no thread,
// and a job held up by TallyPrime holds up no HTTP worker, so the status poll, the UI files
// and every route that never takes the lock answer at once however many requests wait.
// A route that tries for the lock gets its refusal when its time runs out, whether it is still
// in the line or at its head waiting for the lock. Each route it runs is given a progress
// record of its own, which progress() reads. Thread-safe.
class JobSequence {
 public:
  using Done = std::function<void(Reply)>;

  // `busy` and `clock` must outlive the sequence.
  JobSequence(BusyLock& busy, const util::Clock& clock) : busy_(busy), clock_(clock) {}
  ~JobSequence() { finish(); }
  JobSequence(const JobSequence&) = delete;
  JobSequence& operator=(const JobSequence&) = delete;

  void start();
  // Queues `route`; `done` gets its reply once, on the sequence's thread (or on the thread of
  // expire(), or at once with 503 after finish() began). `done` must not block.
  void submit(RouteRun route, Done done);
  // Answers every waiting route whose time to try is over with its refusal.
  void expire();
  // Answers the waiting routes that the connector is closing and waits for the one running.
  void finish();
  // Routes waiting for their turn.
  size_t waiting() const;
  // How far the route running now has come, or the last one to run when none runs: a copy
  // taken under short locks, never waiting for the route. Inactive before the first.
  pipeline::Progress progress() const;

 private:
  struct Job {
    RouteRun route;
    Done done;
    double deadline;  // for a route that tries, on clock_
  };
  void loop();

  BusyLock& busy_;
  const util::Clock& clock_;
  mutable util::Mutex mutex_;
  util::CondVar ready_;
  std::deque<Job> waiting_ GUARDED_BY(mutex_);
  // The progress record of the route running now, or of the last one; none before the first.
  std::shared_ptr<const pipeline::ProgressRecord> running_ GUARDED_BY(mutex_);
  bool started_ GUARDED_BY(mutex_) = false;
  bool finishing_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace ov::bridge
