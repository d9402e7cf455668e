// A TallyPrime under Wine shown, asked to close and ended through the repair library, on a
// private X server: the stand-in is an X program whose window carries its process id as Wine's
// do, started as Wine starts a program (its executable named as Wine's loader, its first
// argument the Windows program) in a Wine prefix laid out in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/temp_folder.h"
#include "diagnosis/tally_health.h"
#include "repair/process_control.h"
#include "tools/portable/environment.h"
#include "x_display.h"

namespace ov::e2e {
namespace {

namespace fs = std::filesystem;

class WineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = VirtualDisplay::start();
    if (!display_) GTEST_SKIP() << "no X server could be started (Xvfb)";
    fs::create_directories(prefix_ / "drive_c" / "TallyPrime");
    fs::create_directories(prefix_ / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    std::ofstream(prefix_ / "drive_c" / "TallyPrime" / "tally.exe") << "MZ";
    fs::copy_file(STAND_IN_X_TALLY, dir_ / "wine64-preloader");
    fs::permissions(dir_ / "wine64-preloader", fs::perms::owner_all);
    display_env_.emplace("DISPLAY", display_->name());
    prefix_env_.emplace("WINEPREFIX", prefix_.string());
  }

  // The stand-in as Wine runs tally.exe of the prefix; nothing until its window is up.
  std::unique_ptr<ChildProcess> start_tally(const std::vector<std::string>& args = {}) {
    std::vector<std::string> command{"-c", R"(exec -a "$0" "$@")", "C:\\TallyPrime\\tally.exe", (dir_ / "wine64-preloader").string()};
    command.insert(command.end(), args.begin(), args.end());
    auto tally = std::make_unique<ChildProcess>("/bin/bash", command, std::map<std::string, std::string>{});
    if (tally->read_line(std::chrono::seconds(15)) != std::optional<std::string>("ready")) return nullptr;
    return tally;
  }

  app::testing::TempFolder dir_;
  fs::path prefix_ = dir_ / "prefix";
  std::unique_ptr<VirtualDisplay> display_;
  portable::ScopedEnv home_{"HOME", dir_.path().string()};  // no ~/.wine
  std::optional<portable::ScopedEnv> display_env_, prefix_env_;
};

TEST_F(WineWindowTest, ItsWindowIsFoundShownAndAskedToCloseAsItsCloseButtonWould) {
  auto tally = start_tally();
  ASSERT_TRUE(tally);
  const auto pid = static_cast<std::uint32_t>(tally->pid());
  ASSERT_EQ(diagnosis::tally_pids(), std::vector<std::uint32_t>{pid});
  auto windows = diagnosis::windows_of({pid});
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "TallyPrime");
  EXPECT_FALSE(windows[0].owned);
  EXPECT_EQ(repair::main_window(pid), windows[0].hwnd);
  EXPECT_TRUE(repair::show({pid}));

  EXPECT_EQ(repair::ask_to_close({pid}), 1);
  EXPECT_EQ(tally->wait_for_exit(std::chrono::seconds(15)), 0) << "it closed as asked";
  EXPECT_TRUE(repair::wait_exit({pid}, 15, diagnosis::tally_pids, util::SystemClock()));
}

TEST_F(WineWindowTest, OneThatAsksTheUserStaysUntilEndedByItsProcessId) {
  auto tally = start_tally({"--ask"});
  ASSERT_TRUE(tally);
  const auto pid = static_cast<std::uint32_t>(tally->pid());
  EXPECT_EQ(repair::ask_to_close({pid}), 1);
  EXPECT_EQ(tally->read_line(std::chrono::seconds(15)), std::optional<std::string>("asked"));
  EXPECT_EQ(tally->wait_for_exit(std::chrono::milliseconds(0)), std::nullopt) << "still running";

  const std::string exe = fs::canonical(prefix_ / "drive_c" / "TallyPrime" / "tally.exe").string();
  EXPECT_EQ(repair::end({pid}, "/elsewhere/tally.exe"), 0) << "another program's path is not ended";
  EXPECT_EQ(repair::end({pid}, exe), 1);
  EXPECT_EQ(tally->wait_for_exit(std::chrono::seconds(15)), 128 + 9);
}

}  // namespace
}  // namespace ov::e2e
