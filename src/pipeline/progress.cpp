#include "pipeline/progress.h"

#include "util/clock.h"
#include "util/thread_annotations.h"

namespace ov::pipeline {
namespace {

// Held only to copy the record in or out, never across a request to TallyPrime.
util::Mutex progress_mutex;
Progress progress_record GUARDED_BY(progress_mutex);

}  // namespace

Json Progress::to_json() const {
  Json j = Json::object();
  j["active"] = active;
  j["stage"] = stage;
  j["done"] = done;
  j["total"] = total;
  if (at) j["at"] = *at;
  return j;
}

Progress progress_snapshot() {
  util::MutexLock lock(progress_mutex);
  return progress_record;
}

void set_progress(std::string_view stage, int done, int total, bool active) {
  // The record is the process's own, not a job's, so no clock is handed to it.
  Progress next{active, std::string(stage), done, total, util::SystemClock().unix_time()};
  util::MutexLock lock(progress_mutex);
  progress_record = std::move(next);
}

void end_progress() { set_progress("", 0, 0, false); }

void reset_progress() {
  util::MutexLock lock(progress_mutex);
  progress_record = Progress{};
}

}  // namespace ov::pipeline
