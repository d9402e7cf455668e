#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ov::e2e {

// A loopback port that was free a moment ago, for a child that is told where to listen.
int free_loopback_port();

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
  // Everything the child writes from here until it closes its standard output or `wait` passes.
  std::string read_rest(std::chrono::milliseconds wait);
  // Waits up to `wait` for the child to end by itself and returns its exit status; -1 when a
  // signal ended it or it was still running (then it is killed).
  int wait_exit(std::chrono::milliseconds wait);
  // Sends SIGKILL and reaps the child; returns the signal that ended it (0 for a normal exit).
  int kill_and_reap();

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffer_;
  bool reaped_ = false;
};

}  // namespace ov::e2e
