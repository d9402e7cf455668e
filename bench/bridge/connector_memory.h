#pragma once

// What the memory benchmarks share: the connector run as a process of its own, a statement
// of a given size, and the process's resident memory as the system counts it.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "connector_process.h"
#include "tools/portable/temp_folder.h"

namespace ov::bench {

// The body of /api/prepare and /api/import: a statement of `rows` withdrawals on "HDFC Bank",
// dated July to September 2024, each narration its own.
std::string statement_body(int rows);

// /proc/PID/status, in MB: resident now (and of it anonymous and file-backed), the peak
// resident since the start, and the thread count.
struct Resident {
  double now_mb = 0;
  double anonymous_mb = 0;
  double file_mb = 0;
  double peak_mb = 0;
  int threads = 0;
};
Resident resident(pid_t pid);

// The connector started with `args` in a home folder of its own (removed at the end), without
// a display, with `env` added to its environment; key() is empty when it did not print its
// address. `prepare(home)`, when given, runs on the home folder before the start.
class ConnectorRun {
 public:
  explicit ConnectorRun(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                        const std::function<void(const std::filesystem::path&)>& prepare = {});
  ~ConnectorRun();
  ConnectorRun(const ConnectorRun&) = delete;
  ConnectorRun& operator=(const ConnectorRun&) = delete;

  const std::string& key() const { return key_; }
  pid_t pid() const { return process_->pid(); }

 private:
  portable::TempFolder home_{"ov-memory-bench-"};  // declared first: goes after the process
  std::optional<e2e::ChildProcess> process_;
  std::string key_;
};

}  // namespace ov::bench
