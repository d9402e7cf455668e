#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ov::e2e {

// A program run as a child process with its standard output read line by line. The child is
// killed (SIGKILL) when the object goes, unless it has been reaped already. POSIX only.
class ChildProcess {
 public:
  // Starts `program` with `args` and the current environment plus `env`.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of standard output, or nothing when the child closes it or `wait` passes.
  std::optional<std::string> read_line(std::chrono::milliseconds wait);
  // Sends SIGKILL and reaps the child; returns the signal that ended it (0 for a normal exit).
  int kill_and_reap();

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffer_;
  bool reaped_ = false;
};

}  // namespace ov::e2e
