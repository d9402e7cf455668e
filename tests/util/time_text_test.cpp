#include <gtest/gtest.h>

#include <chrono>

#include "util/time_text.h"

namespace ov::util {
namespace {

TEST(TimeText, WritesEachFieldZeroPaddedToItsWidth) {
  const CalendarTime t{2024, 3, 5, 7, 8, 9, 45};
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"%Y%m%d%H%M%S", "20240305070809"},
      {"%Y%m%d-%H%M%S-%L", "20240305-070809-045"},
      {"%d-%m-%Y %H:%M", "05-03-2024 07:08"},
      {"%Y-%m-%d_%H%M%S", "2024-03-05_070809"},
      {"100%% at %H", "100% at 07"},
      {"%q and a trailing %", "%q and a trailing %"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(time_text(t, c.pattern), c.text) << c.pattern;
  EXPECT_EQ(time_text({987, 12, 31, 23, 59, 59, 999}, "%Y-%m-%d %L"), "0987-12-31 999");
}

TEST(TimeText, UtcTimeBreaksDownToTheMillisecond) {
  using namespace std::chrono;
  const auto leap_day = system_clock::time_point(milliseconds(1709251199123));  // 2024-02-29 23:59:59.123 UTC
  EXPECT_EQ(time_text(utc_time(leap_day), "%Y%m%d-%H%M%S-%L"), "20240229-235959-123");
  EXPECT_EQ(time_text(utc_time(system_clock::time_point(milliseconds(0))), "%Y%m%d-%H%M%S-%L"), "19700101-000000-000");
}

}  // namespace
}  // namespace ov::util
