#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/portable/socket.h"

namespace ov::e2e {

using portable::free_loopback_port;

// A program run as a child process with its standard output read line by line. The child is
// killed (SIGKILL) when the object goes, unless it has been reaped already. POSIX only: beyond
// tools/portable's ChildProcess it feeds standard input and keeps standard error apart.
class ChildProcess {
 public:
  // Starts `program` with `args` and the current environment plus `env` (an empty value
  // removes the variable when `unset_empty`), its standard error into `error_file` when one is
  // given, its standard input a pipe that write_line() feeds. No core files.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& error_file = "",
               bool unset_empty = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of standard output, or nothing when the child closes it or `wait` passes.
  std::optional<std::string> read_line(std::chrono::milliseconds wait);
  // Writes `line` and a line break to the child's standard input.
  void write_line(const std::string& line);
  // Waits up to `wait` for the child to end and reaps it: its exit status, or 128 plus the
  // signal that ended it; nothing when it is still running.
  std::optional<int> wait_for_exit(std::chrono::milliseconds wait);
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
  int in_fd_ = -1;
  std::string buffer_;
  bool reaped_ = false;
};

}  // namespace ov::e2e
