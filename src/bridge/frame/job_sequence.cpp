#include "bridge/frame/job_sequence.h"

#include <mutex>
#include <optional>

namespace ov::bridge {
namespace {

Reply closing() { return Reply::failure(503, "The connector is closing."); }

}  // namespace

void JobSequence::start() {
  util::MutexLock lock(mutex_);
  if (started_ || finishing_) return;
  started_ = true;
  thread_ = std::thread([this] { loop(); });
}

void JobSequence::submit(RouteRun route, Done done) {
  const double deadline = clock_.now() + static_cast<double>(route.busy.limit().count());
  {
    util::MutexLock lock(mutex_);
    if (!finishing_) {
      waiting_.push_back({std::move(route), std::move(done), deadline});
      ready_.notify_one();
      return;
    }
  }
  done(closing());
}

void JobSequence::expire() {
  std::deque<Job> expired;
  const double now = clock_.now();
  {
    util::MutexLock lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->route.busy.kind() == Busy::Kind::tries && it->deadline <= now) {
        expired.push_back(std::move(*it));
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Job& job : expired) job.done(job.route.busy.refusal());
}

void JobSequence::finish() {
  std::deque<Job> left;
  {
    util::MutexLock lock(mutex_);
    finishing_ = true;
    left.swap(waiting_);
  }
  ready_.notify_all();
  for (Job& job : left) job.done(closing());
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

size_t JobSequence::waiting() const {
  util::MutexLock lock(mutex_);
  return waiting_.size();
}

pipeline::Progress JobSequence::progress() const {
  std::shared_ptr<const pipeline::ProgressRecord> running;
  {
    util::MutexLock lock(mutex_);
    running = running_;
  }
  return running ? running->snapshot() : pipeline::Progress{};
}

void JobSequence::loop() {
  for (;;) {
    std::optional<Job> job;
    auto progress = std::make_shared<pipeline::ProgressRecord>(clock_);
    {
      util::MutexLock lock(mutex_);
      ready_.wait(mutex_, [this]() REQUIRES(mutex_) { return finishing_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      job.emplace(std::move(waiting_.front()));
      waiting_.pop_front();
      running_ = progress;
    }
    job->done(run_under_busy_policy(job->route, busy_, clock_, job->deadline, RunWith{*progress, *this}));
  }
}

}  // namespace ov::bridge
