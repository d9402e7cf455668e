#include "platform/desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/system_open.h"

extern char** environ;

namespace ov::platform {

// How long xdg-open is given to hand the target on. It ends at once when a desktop takes the
// target, with its exit status saying whether anything opened (3: nothing to open it with, 4:
// the program failed to start); one still running after this started the program itself and
// stays as long as that does, which counts as opened.
constexpr auto HAND_OFF_WAIT = std::chrono::seconds(3);
constexpr auto HAND_OFF_POLL = std::chrono::milliseconds(10);

// xdg-open with the target as its one argument: no shell reads it. A child that outlives the
// wait is reaped on a thread of its own.
bool system_open(const std::string& target) {
  std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + HAND_OFF_WAIT;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0) return false;
    std::this_thread::sleep_for(HAND_OFF_POLL);
  }
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// The rest of the product's desktop lives on Windows; here these are the neutral answers.
bool hold_named_mutex(const std::string&) { return false; }
void show_message_box(const std::string&, const std::string&) {}
bool start_program(const std::string&, const std::vector<std::string>&) { return false; }
bool is_elevated() { return false; }

}  // namespace ov::platform
