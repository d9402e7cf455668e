#include "platform/desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "platform/system_open.h"

extern char** environ;

namespace ov::platform {

// xdg-open with the target as its one argument: no shell reads it. The child is reaped on a
// thread of its own, since xdg-open may stay as long as the program it started.
bool system_open(const std::string& target) {
  std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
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
