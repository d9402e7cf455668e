#include "platform/process_control.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/wine.h"

namespace ov::platform {
namespace {

// The system calls themselves: this C library's header for them lacks C linkage in C++.
int open_pidfd(std::uint32_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)); }
bool kill_through_pidfd(int pidfd) { return ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0; }

}  // namespace
// Off Windows the programs acted on run under Wine: their paths are read from /proc, they are
// started with wine (start_under_wine) and ended by their process id; their windows are X
// windows (bring_to_front and post_close are in gui_windows.cpp). Elevation keeps its neutral
// answers.
std::string process_path(std::uint32_t pid) {
  auto process = wine_process(pid);
  return process ? process->native_program() : std::string();
}


bool terminate_checked(std::uint32_t pid, const std::function<bool(const std::string&)>& accept) {
  // While the pidfd is open the id names this process and no later one, so what is read of
  // /proc by id after opening it describes the process about to be ended (or none).
  const int handle = open_pidfd(pid);
  if (handle < 0) return false;
  auto process = wine_process(pid);
  bool ended = false;
  if (process) {
    const std::string path = process->native_program();
    ended = !path.empty() && accept(path) && kill_through_pidfd(handle);
  }
  ::close(handle);
  return ended;
}

long shell_open(const std::string&, const std::string&) { return 0; }

std::optional<bool> process_elevated(std::uint32_t) { return std::nullopt; }
bool self_elevated() { return false; }

}  // namespace ov::platform
