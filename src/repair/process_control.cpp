#include "repair/process_control.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process_control.h"
#include "platform/system.h"
#include "platform/wine.h"
#include "repair/installs.h"
#include "repair/win_path.h"
#include "util/path_text.h"
#include "util/text.h"

namespace ov::repair {

std::optional<size_t> main_window_among(const std::vector<diagnosis::WindowRecord>& windows) {
  return diagnosis::choose_main_window(windows, "tally");
}

std::optional<std::uintptr_t> main_window(std::uint32_t pid) {
  auto windows = diagnosis::windows_of({pid});
  auto at = main_window_among(windows);
  if (!at) return std::nullopt;
  return windows[*at].hwnd;
}

bool show(const std::vector<std::uint32_t>& pids) {
  bool any = false;
  for (auto pid : pids)
    if (auto hwnd = main_window(pid)) any = platform::bring_to_front(*hwnd) || any;
  return any;
}

int ask_to_close(const std::vector<std::uint32_t>& pids) {
  int posted = 0;
  for (auto pid : pids)
    if (auto hwnd = main_window(pid); hwnd && platform::post_close(*hwnd)) ++posted;
  return posted;
}

bool wait_exit(const std::vector<std::uint32_t>& pids, double timeout,
               const std::function<std::vector<std::uint32_t>()>& running, const util::Clock& clock) {
  double deadline = clock.now() + timeout;
  for (;;) {
    auto now_running = running();
    bool any_left = std::any_of(pids.begin(), pids.end(), [&](std::uint32_t pid) {
      return std::find(now_running.begin(), now_running.end(), pid) != now_running.end();
    });
    if (!any_left) return true;
    if (clock.now() >= deadline) return false;
    clock.sleep(EXIT_POLL_SECONDS);
  }
}

bool is_tally_program(std::string_view path, std::string_view expected_exe) {
  if (!expected_exe.empty()) return same_path(path, expected_exe);
  return util::to_lower_ascii(file_name_of(path)) == TALLY_EXE;
}

int end(const std::vector<std::uint32_t>& pids, std::string_view expected_exe) {
  std::string expected(expected_exe);
  int ended = 0;
  for (auto pid : pids)
    if (platform::terminate_checked(pid, [&](const std::string& path) { return is_tally_program(path, expected); }))
      ++ended;
  return ended;
}

std::string program_missing_message(std::string_view exe) {
  return "TallyPrime's program file wasn't found at " + (exe.empty() ? std::string("(no path)") : std::string(exe)) + ".";
}

std::string start_failed_message(long code) {
  return "Windows couldn't start TallyPrime (error " + std::to_string(code) + ").";
}

// Off Windows TallyPrime runs under Wine, from inside a Wine prefix.
StartResult start_under_wine(std::string_view exe) {
  const std::filesystem::path program = util::path_from_utf8(exe);
  if (!platform::wine_prefix_of(program)) return {false, std::string(START_ONLY_ON_WINDOWS)};
  if (!platform::start_under_wine(program, program.parent_path())) return {false, std::string(WINE_START_FAILED)};
  return {true, ""};
}

StartResult start(std::string_view exe) {
  std::error_code ec;
  if (exe.empty() || !std::filesystem::is_regular_file(util::path_from_utf8(exe), ec))
    return {false, program_missing_message(exe)};
  if (!platform::is_windows()) return start_under_wine(exe);
  long code = platform::shell_open(std::string(exe), parent_of(exe));
  if (code > 32) return {true, ""};
  return {false, start_failed_message(code)};
}

std::optional<bool> is_elevated(std::uint32_t pid) { return platform::process_elevated(pid); }

bool self_elevated() { return platform::self_elevated(); }

std::optional<int> free_port(const std::vector<int>& taken, int start_at, int stop) {
  for (int port = start_at; port <= stop; ++port)
    if (std::find(taken.begin(), taken.end(), port) == taken.end()) return port;
  return std::nullopt;
}

}  // namespace ov::repair
