#include <gtest/gtest.h>

#include "books/dates.h"

namespace ov::books {
namespace {

TEST(ToTallyDate, ReadsTheStatementsFormsAndOnlyCalendarDates) {
  struct Case {
    const char* typed;
    const char* wanted;  // "" when refused
  } cases[] = {
      {"5-1-2024", "20240105"},   {"2024-01-05", "20240105"}, {"05/01/2024", "20240105"}, {" 20240105 ", "20240105"},
      {"2024/01/05", "20240105"}, {"29-02-2024", "20240229"}, {"29-02-2023", ""},         {"2024-13-45", ""},
      {"31/02/2024", ""},         {"05.01.2024", ""},         {"", ""},                   {"2024-1-5-1", ""},
      {"1/1/24", "20240101"},     {"00000000", ""},           {"2/7/24", "20240702"},     {"02-07-24", "20240702"},
      {"31/02/24", ""},           {"2 Jul 2024", "20240702"}, {"02-Jul-24", "20240702"},  {"2 JULY 2024", "20240702"},
      {"30 Sept 2024", "20240930"}, {"31 Sep 2024", ""},      {"2 Jux 2024", ""},         {"2 Jul 2024 x", ""},
      {"Jul 2 2024", ""},
  };
  for (const Case& c : cases) {
    const auto got = to_tally_date(c.typed);
    EXPECT_EQ(got.value_or(""), c.wanted) << c.typed;
  }
}

TEST(DayNumbers, CountDaysAcrossMonthsAndYears) {
  EXPECT_EQ(day_number("19700101"), 0);
  EXPECT_EQ(day_number("20240301") - day_number("20240228"), 2);
  EXPECT_EQ(date_of_day(day_number("20241231") + 1), "20250101");
  EXPECT_EQ(display_date("20240705"), "05-07-2024");
  EXPECT_EQ(display_date("5 July"), "5 July");
}

}  // namespace
}  // namespace ov::books
