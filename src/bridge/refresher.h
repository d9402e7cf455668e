#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "util/thread_annotations.h"

namespace ov::bridge {

class BridgeState;

// Pause between two passes of the background refresher.
inline constexpr std::chrono::seconds REFRESH_INTERVAL{10};

// Keeps the bridge's state warm so that the status poll only ever reads memory. Each pass
// runs, in order: the remote configuration (fetched when older than its age), the UI content,
// a forced TallyPrime probe unless a job holds the busy lock, and the session re-check while a
// token is stored. Every step runs on its own: a failure in one is swallowed and the pass goes
// on. The UI content and session steps are hooks set by their owners; unset, they do nothing.
class Refresher {
 public:
  using Step = std::function<void()>;

  explicit Refresher(BridgeState& state, std::chrono::milliseconds interval = REFRESH_INTERVAL);
  ~Refresher();  // stops the thread
  Refresher(const Refresher&) = delete;
  Refresher& operator=(const Refresher&) = delete;

  // The hooks of the UI content refresh and of the session re-check. Set before start().
  void set_content_step(Step step);
  void set_session_step(Step step);

  // The state the passes keep warm, for the hooks.
  BridgeState& state() { return state_; }

  // Runs one pass on the calling thread.
  void run_pass();

  // Starts the loop on a thread of its own: a pass at once, then one every `interval`.
  void start();
  // Ends the loop: the thread finishes the step under way and returns. Safe to call twice.
  void stop();
  // Asks the loop to end after the step under way, without waiting for it.
  void request_stop();

 private:
  struct NamedStep {
    const char* name;
    Step run;
  };
  std::vector<NamedStep> steps() const;
  void probe_unless_busy() const;
  void loop();

  BridgeState& state_;
  std::chrono::milliseconds interval_;
  Step content_step_;
  Step session_step_;

  util::Mutex mutex_;
  util::CondVar wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace ov::bridge
