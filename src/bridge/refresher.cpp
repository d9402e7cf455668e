#include "bridge/refresher.h"

#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/busy_lock.h"
#include "bridge/frame/log.h"

namespace ov::bridge {

Refresher::Refresher(BridgeState& state, std::chrono::milliseconds interval) : state_(state), interval_(interval) {}

Refresher::~Refresher() { stop(); }

void Refresher::set_content_step(Step step) { content_step_ = std::move(step); }
void Refresher::set_session_step(Step step) { session_step_ = std::move(step); }

std::vector<Refresher::NamedStep> Refresher::steps() const {
  return {
      {"remote configuration", [this] { state_.get_config(); }},
      {"UI content",
       [this] {
         if (content_step_) content_step_();
       }},
      {"TallyPrime status", [this] { probe_unless_busy(); }},
      {"session",
       [this] {
         if (session_step_ && !state_.store().token().empty()) session_step_();
       }},
  };
}

// Tested and taken in one step, so a job that starts now waits for the probe instead of
// running beside it and having its status overwritten when the probe ends.
void Refresher::probe_unless_busy() const {
  BusyLock& busy = state_.busy();
  if (!busy.try_lock_quietly()) return;
  try {
    state_.tally_state(true);
  } catch (...) {
    busy.unlock_quietly();
    throw;
  }
  busy.unlock_quietly();
}

void Refresher::run_pass() {
  for (const NamedStep& step : steps()) {
    try {
      step.run();
    } catch (const std::exception& e) {
      log_warning(std::string("background refresh of the ") + step.name + " failed: " + e.what());
    } catch (...) {
      log_warning(std::string("background refresh of the ") + step.name + " failed");
    }
  }
}

void Refresher::start() {
  util::MutexLock lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { loop(); });
}

void Refresher::request_stop() {
  {
    util::MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void Refresher::stop() {
  request_stop();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Refresher::loop() {
  for (;;) {
    run_pass();
    util::MutexLock lock(mutex_);
    if (wake_.wait_for(mutex_, interval_, [this]() REQUIRES(mutex_) { return stopping_; })) return;
  }
}

}  // namespace ov::bridge
