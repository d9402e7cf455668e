/*
 * Tests the process queries and the visible-window query against a live child process, the probe
 * showing a titled window. Both tests wait for a line from the child first; it prints that only
 * once its window exists, so the pid, image name and window can then be looked up.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/gui_windows.h"
#include "platform/processes.h"
#include "probe.h"
#include "tools/portable/child_process.h"

namespace ov::platform {
namespace {

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(Win32Processes, ListsThisProcessAndAChildWithTheirImageNamesAndStartTimes) {
  // Read before the child starts, so it bounds the child's start time from below; the later checks
  // allow two seconds of slack either way.
  const double before = unix_now();
  portable::ChildProcess child(testing::probe_program(), {"window", "Probe"});
  ASSERT_TRUE(child.read_line(std::chrono::seconds(20)));

  const std::vector<ProcessEntry> all = list_processes();
  auto has = [&](std::uint32_t pid, const std::string& image) {
    return std::any_of(all.begin(), all.end(), [&](const ProcessEntry& e) { return e.pid == pid && e.image_name == image; });
  };
  EXPECT_TRUE(has(GetCurrentProcessId(), "win32_platform_test.exe"));
  EXPECT_TRUE(has(child.pid(), "platform_probe.exe"));
  EXPECT_EQ(process_image_name(child.pid()), "platform_probe.exe");

  std::optional<double> started = process_start_unix_seconds(child.pid());
  ASSERT_TRUE(started);
  EXPECT_GT(*started, before - 2.0);
  EXPECT_LT(*started, unix_now() + 2.0);
  std::optional<double> own = process_start_unix_seconds(GetCurrentProcessId());
  ASSERT_TRUE(own);
  EXPECT_LE(*own, *started + 1.0) << "this process started before its child";

  child.kill();
  // A process that has ended answers with an empty name rather than an error.
  EXPECT_EQ(process_image_name(child.pid()), "");
  EXPECT_FALSE(process_start_unix_seconds(0xfffffff0u));
}

TEST(Win32Windows, FindsTheVisibleWindowOfAProcessByItsTitle) {
  const std::string title = "Probe \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xe2\x80\x94 window";  // Cyrillic and a dash
  portable::ChildProcess child(testing::probe_program(), {"window", title});
  ASSERT_TRUE(child.read_line(std::chrono::seconds(20)));
  std::vector<WindowInfo> windows;
  // Polls instead of asking once, and keeps the last answer in `windows` for the checks below.
  ASSERT_TRUE(testing::eventually([&] {
    windows = visible_windows_of({child.pid()});
    return !windows.empty();
  }));
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, title);
  EXPECT_EQ(windows[0].pid, child.pid());
  EXPECT_FALSE(windows[0].owned);
  EXPECT_FALSE(windows[0].hung);
  EXPECT_NE(windows[0].hwnd, 0u);
  EXPECT_TRUE(visible_windows_of({GetCurrentProcessId()}).empty()) << "the suite itself shows no window";
  // An empty pid set matches nothing; it does not mean every process.
  EXPECT_TRUE(visible_windows_of({}).empty());
}

}  // namespace
}  // namespace ov::platform
