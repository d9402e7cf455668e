#include <gtest/gtest.h>

#include "books/dates.h"

namespace ov::books {
namespace {

TEST(ToTallyDate, ReadsTheThreeFormsAndOnlyCalendarDates) {
  struct Case {
    const char* typed;
    const char* wanted;  // "" when refused
  } cases[] = {
      {"5-1-2024", "20240105"},   {"2024-01-05", "20240105"}, {"05/01/2024", "20240105"}, {" 20240105 ", "20240105"},
      {"2024/01/05", "20240105"}, {"29-02-2024", "20240229"}, {"29-02-2023", ""},         {"2024-13-45", ""},
      {"31/02/2024", ""},         {"05.01.2024", ""},         {"", ""},                   {"2024-1-5-1", ""},
      {"1/1/24", ""},             {"00000000", ""},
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
