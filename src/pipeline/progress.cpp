#include "pipeline/progress.h"

#include "util/clock.h"
#include "util/thread_annotations.h"

namespace ov::pipeline {

Json Progress::to_json() const {
  Json j = Json::object();
  j["active"] = active;
  j["stage"] = stage;
  j["done"] = done;
  j["total"] = total;
  if (at) j["at"] = *at;
  return j;
}

Progress ProgressRecord::snapshot() const {
  util::MutexLock lock(mutex_);
  return record_;
}

void ProgressRecord::set(std::string_view stage, int done, int total, bool active) {
  Progress next{active, std::string(stage), done, total, clock_.unix_time()};
  util::MutexLock lock(mutex_);
  record_ = std::move(next);
}

void ProgressRecord::end() { set("", 0, 0, false); }

void report(ProgressRecord* progress, std::string_view stage, int done, int total) {
  if (progress) progress->set(stage, done, total);
}

}  // namespace ov::pipeline
