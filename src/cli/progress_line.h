#pragma once

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

namespace ov::cli {

// Follows the running send's progress record on a thread of its own while an import runs. On
// a terminal it redraws one line (stage, a bar, batch n of m, vouchers, elapsed time); on
// anything else it writes a plain line whenever the stage or the batch changes, so a log file
// gets a readable history. Stops and finishes its line when destroyed.
class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool terminal);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void follow();
  void show();

  std::ostream& out_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point started_;
  std::string last_;          // the last line written
  bool drawn_ = false;        // a terminal line waits for its end
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The line for a progress state: "Sending vouchers to Tally [####......] batch 2 of 4, 30 of
// 100 vouchers, 00:12". The bar and the batch appear only while vouchers are being sent.
std::string progress_text(const std::string& stage, int done, int total, int batch_size, long elapsed_seconds,
                          bool bar);

}  // namespace ov::cli
