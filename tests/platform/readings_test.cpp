/*
 * Checks the platform readings that need no particular machine state: file time conversion, the
 * local clock breakdown, and the neutral answers given off Windows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/gui_windows.h"
#include "platform/local_clock.h"
#include "platform/processes.h"
#include "platform/system.h"
#include "platform/tcp_listeners.h"
#include "platform/ui_automation.h"

namespace ov::platform {
namespace {

TEST(ProcessTimes, FiletimeCountsFrom1601) {
  EXPECT_DOUBLE_EQ(filetime_to_unix_seconds(116444736000000000ull), 0.0);
  // A file time counts steps of 100 nanoseconds, so 15,000,000 of them past the Unix epoch make
  // 1.5 seconds.
  EXPECT_DOUBLE_EQ(filetime_to_unix_seconds(116444736000000000ull + 15'000'000ull), 1.5);
  EXPECT_DOUBLE_EQ(filetime_to_unix_seconds(0), -11644473600.0);
  // 1 January 2024 00:00:00 UTC.
  EXPECT_DOUBLE_EQ(filetime_to_unix_seconds(133485408000000000ull), 1704067200.0);
}

// The breakdown read back through the C library's own inverse gives the same second, whatever
// the machine's zone; the milliseconds are those past that second.
TEST(LocalClock, ABreakdownReadsBackAsTheSameMoment) {
  using namespace std::chrono;
  // The first value is a day past the epoch, so zones behind UTC still get a date in 1970. The
  // next is 29 February 2000 and the third the last second of 2023, both in UTC.
  for (std::time_t seconds : {std::time_t{86400}, std::time_t{951782400}, std::time_t{1704067199}, std::time_t{1782000000}}) {
    const LocalTime t = local_time(system_clock::from_time_t(seconds) + milliseconds(789));
    std::tm back{};
    back.tm_year = t.year - 1900;
    back.tm_mon = t.month - 1;
    back.tm_mday = t.day;
    back.tm_hour = t.hour;
    back.tm_min = t.minute;
    back.tm_sec = t.second;
    // A negative value makes mktime work out itself whether daylight saving applies; zero would
    // shift summer times by an hour in zones that use it.
    back.tm_isdst = -1;
    EXPECT_EQ(std::mktime(&back), seconds) << seconds;
    EXPECT_EQ(t.millisecond, 789) << seconds;
  }
}

TEST(Readings, NeutralAnswersOffWindows) {
  if (is_windows()) GTEST_SKIP() << "real readings on Windows";
  EXPECT_TRUE(list_processes().empty());
  EXPECT_EQ(process_image_name(1), "");
  EXPECT_FALSE(process_start_unix_seconds(1).has_value());
  EXPECT_TRUE(visible_windows_of({1, 2}).empty());
  EXPECT_EQ(tcp_listeners(), std::vector<TcpListener>{});
  EXPECT_FALSE(run_dialog_text_script("TallyPrime", 1.0).has_value());
}

}  // namespace
}  // namespace ov::platform
