#include "repair/process_control.h"

#include <gtest/gtest.h>

#include "platform/system.h"

namespace ov::repair {
namespace {

diagnosis::WindowRecord window(std::string title, bool owned = false) { return {0x10, 1, std::move(title), false, owned}; }

TEST(MainWindow, PrefersAnUnownedWindowTitledTally) {
  EXPECT_EQ(main_window_among({window("Quit?", true), window("Gateway"), window("TallyPrime")}), 2u);
  EXPECT_EQ(main_window_among({window("tally.erp 9")}), 0u);
  EXPECT_EQ(main_window_among({window("Quit?", true), window("Gateway"), window("Other")}), 1u);
  EXPECT_EQ(main_window_among({window("TallyPrime", true)}), std::nullopt);
}

TEST(FreePort, OffersOnlyAPortItCheckedFree) {
  EXPECT_EQ(free_port({9001, 9002}), 9003);
  EXPECT_EQ(free_port({}, 9001, 9001), 9001);
  std::vector<int> all;
  for (int p = 9001; p <= 9099; ++p) all.push_back(p);
  EXPECT_EQ(free_port(all), std::nullopt);
}

// A process list that empties at a set time of a manual clock.
struct Exiting {
  double exits_at;
  util::ManualClock clock{0};
  std::vector<std::uint32_t> running() const {
    return clock.now() >= exits_at ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{7, 8};
  }
};

TEST(WaitExit, ReturnsAsSoonAsTheProcessesAreGoneOrAtTheDeadline) {
  Exiting gone{0};
  EXPECT_TRUE(wait_exit({7}, 30, [&] { return gone.running(); }, gone.clock));
  EXPECT_EQ(gone.clock.now(), 0);  // no wait at all

  Exiting later{3.2};
  EXPECT_TRUE(wait_exit({8}, 30, [&] { return later.running(); }, later.clock));
  EXPECT_DOUBLE_EQ(later.clock.now(), 3.5);

  Exiting never{1e9};
  EXPECT_FALSE(wait_exit({7, 8}, 30, [&] { return never.running(); }, never.clock));
  EXPECT_DOUBLE_EQ(never.clock.now(), 30);

  Exiting others{1e9};
  EXPECT_TRUE(wait_exit({9}, 30, [&] { return others.running(); }, others.clock));
}

TEST(EndRule, OnlyTallyExeAtTheExpectedPath) {
  EXPECT_TRUE(is_tally_program("C:\\Program Files\\TallyPrime\\tally.exe", ""));
  EXPECT_TRUE(is_tally_program("C:\\X\\TALLY.EXE", ""));
  EXPECT_FALSE(is_tally_program("C:\\X\\notepad.exe", ""));
  EXPECT_FALSE(is_tally_program("C:\\X\\tally.exe.bak", ""));
  EXPECT_TRUE(is_tally_program("c:/program files/tallyprime/Tally.exe", "C:\\Program Files\\TallyPrime\\tally.exe"));
  EXPECT_FALSE(is_tally_program("D:\\Other\\tally.exe", "C:\\Program Files\\TallyPrime\\tally.exe"));
}

TEST(Start, NamesTheMissingFile) {
  EXPECT_EQ(start(""), (StartResult{false, "TallyPrime's program file wasn't found at (no path)."}));
  EXPECT_EQ(start("C:\\Nowhere\\tally.exe"),
            (StartResult{false, "TallyPrime's program file wasn't found at C:\\Nowhere\\tally.exe."}));
  EXPECT_EQ(start_failed_message(2), "Windows couldn't start TallyPrime (error 2).");
}

TEST(NeutralAnswers, OffWindows) {
  if (platform::is_windows()) GTEST_SKIP() << "the neutral answers of other systems";
  EXPECT_FALSE(show({1, 2}));
  EXPECT_EQ(ask_to_close({1, 2}), 0);
  EXPECT_EQ(end({1, 2}), 0);
  EXPECT_TRUE(wait_exit({1, 2}, 30, diagnosis::tally_pids, util::SystemClock()));
  EXPECT_EQ(is_elevated(1), std::nullopt);
  EXPECT_FALSE(self_elevated());
  EXPECT_EQ(main_window(1), std::nullopt);
}

}  // namespace
}  // namespace ov::repair
