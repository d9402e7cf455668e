#include "cli/progress_line.h"

#include <cstdio>

#include "pipeline/send.h"

namespace ov::cli {

std::string progress_text(const std::string& stage, int done, int total, int batch_size, long elapsed_seconds,
                          bool bar) {
  char clock[48];
  std::snprintf(clock, sizeof clock, "%02ld:%02ld", elapsed_seconds / 60, elapsed_seconds % 60);
  std::string line = stage;
  if (total > 0 && batch_size > 0) {
    const int batches = (total + batch_size - 1) / batch_size;
    const int batch = std::min(batches, done / batch_size + 1);
    if (bar) {
      constexpr int WIDTH = 20;
      const int filled = static_cast<int>(static_cast<long long>(WIDTH) * done / total);
      line += " [" + std::string(filled, '#') + std::string(WIDTH - filled, '.') + "]";
    }
    line += " batch " + std::to_string(batch) + " of " + std::to_string(batches) + ", " + std::to_string(done) +
            " of " + std::to_string(total) + " vouchers";
  }
  return line + ", " + clock;
}

ProgressLine::ProgressLine(const pipeline::ProgressRecord& progress, std::ostream& out, bool terminal)
    : progress_(progress), out_(out), terminal_(terminal), started_(std::chrono::steady_clock::now()),
      thread_([this] { follow(); }) {}

ProgressLine::~ProgressLine() {
  {
    util::MutexLock lock(stop_mutex_);
    stop_ = true;
  }
  stop_requested_.notify_one();
  thread_.join();
  if (drawn_) out_ << "\n" << std::flush;
}

// Redraws at a pace a reader can follow, and stops at once when told. The analysis cannot
// follow the std::unique_lock that the condition variable needs.
void ProgressLine::follow() NO_THREAD_SAFETY_ANALYSIS {
  const std::chrono::milliseconds pace(terminal_ ? 200 : 500);
  std::unique_lock<util::Mutex> lock(stop_mutex_);
  while (!stop_) {
    lock.unlock();
    show();
    lock.lock();
    stop_requested_.wait_for(lock, pace, [this]() NO_THREAD_SAFETY_ANALYSIS { return stop_; });
  }
}

void ProgressLine::show() {
  const pipeline::Progress p = progress_.snapshot();
  if (!p.active || p.stage.empty()) return;
  const bool sending = p.stage == pipeline::STAGE_SENDING;
  const long elapsed = static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count());
  if (terminal_) {
    std::string line = progress_text(p.stage, p.done, sending ? p.total : 0, pipeline::BATCH_SIZE, elapsed, true);
    if (line.size() < last_.size()) line.resize(last_.size(), ' ');  // rub out a longer earlier line
    out_ << "\r" << line << std::flush;
    last_ = line;
    drawn_ = true;
    return;
  }
  // A plain line per stage or batch; the clock alone changing is no news for a log.
  const std::string line = progress_text(p.stage, p.done, sending ? p.total : 0, pipeline::BATCH_SIZE, 0, false);
  if (line == last_) return;
  last_ = line;
  out_ << progress_text(p.stage, p.done, sending ? p.total : 0, pipeline::BATCH_SIZE, elapsed, false) << "\n"
       << std::flush;
}

}  // namespace ov::cli
