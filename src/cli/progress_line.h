#pragma once

#include <chrono>
#include <condition_variable>
#include <ostream>
#include <string>
#include <thread>

#include "pipeline/progress.h"
#include "util/thread_annotations.h"

namespace ov::cli {

// Follows an import's own progress record on a thread of its own while the import runs. On
// a terminal it redraws one line (stage, a bar, batch n of m, vouchers, elapsed time); on
// anything else it writes a plain line whenever the stage or the batch changes, so a log file
// gets a readable history. Stops and finishes its line when destroyed.
class ProgressLine {
 public:
  // `progress` must outlive the line.
  ProgressLine(const pipeline::ProgressRecord& progress, std::ostream& out, bool terminal);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void follow();
  void show();

  const pipeline::ProgressRecord& progress_;
  std::ostream& out_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point started_;
  std::string last_;          // the last line written
  bool drawn_ = false;        // a terminal line waits for its end
  util::Mutex stop_mutex_;
  std::condition_variable_any stop_requested_;
  bool stop_ GUARDED_BY(stop_mutex_) = false;
  std::thread thread_;
};

// The line for a progress state: "Sending vouchers to Tally [####......] batch 2 of 4, 30 of
// 100 vouchers, 00:12". The bar and the batch appear only while vouchers are being sent.
std::string progress_text(const std::string& stage, int done, int total, int batch_size, long elapsed_seconds,
                          bool bar);

}  // namespace ov::cli
