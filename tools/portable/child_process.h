#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov::portable {

// A program run as a child process with its standard output read line by line. The child is
// killed when the object goes, unless it has ended already.
class ChildProcess {
 public:
  // Starts `program` with `args` and the current environment changed by `env` (UTF-8; an empty
  // value removes the variable), its standard error into `error_file` when one is given (else
  // ours). Throws std::runtime_error when it cannot start.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}, const std::filesystem::path& error_file = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::uint32_t pid() const;
  // The next line of standard output without its line break, or nothing when the child closes
  // it or `wait` passes.
  std::optional<std::string> read_line(std::chrono::milliseconds wait);
  // Ends the child at once, with no chance to tidy up (SIGKILL; TerminateProcess on Windows),
  // and waits for it. True when it was still running, so the kill is what ended it.
  bool kill();
  // Waits for the child to end by itself; its exit code.
  int wait();
  // Asks the child to stop as Ctrl+C would (see StopSignals) and waits for it; its exit code.
  int stop();

  struct System;  // what each system keeps of the child

 private:
  std::unique_ptr<System> system_;
  std::string buffer_;
  bool ended_ = false;
};

}  // namespace ov::portable
