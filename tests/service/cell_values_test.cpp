// Reading dates and amounts of statement cells for the workbook.
#include <gtest/gtest.h>

#include <cmath>

#include "service/cell_values.h"

namespace ov::service {
namespace {

TEST(ParseDate, TheNineLayoutsInOrderAndNothingElse) {
  using D = CalendarDate;
  const std::pair<Json, std::optional<D>> cases[] = {
      {"05-01-2024", D{2024, 1, 5}},      {"5/1/2024", D{2024, 1, 5}},       {"05.01.2024", D{2024, 1, 5}},
      {"2024-01-05", D{2024, 1, 5}},      {"2024-1-5", D{2024, 1, 5}},       {"05-01-24", D{2024, 1, 5}},
      {"05/01/69", D{1969, 1, 5}},        {"31/12/68", D{2068, 12, 31}},     {"05 Jan 2024", D{2024, 1, 5}},
      {" 05  JAN\t2024 ", D{2024, 1, 5}}, {"5-jan-2024", D{2024, 1, 5}},     {"5 January 2024", D{2024, 1, 5}},
      {"29/02/2024", D{2024, 2, 29}},     {"1 may 2024", D{2024, 5, 1}},     {"1 Sept 2024", std::nullopt},
      {"31/02/2024", std::nullopt},       {"29/02/2023", std::nullopt},      {"05/13/2024", std::nullopt},
      {"005/01/2024", std::nullopt},      {"05/01/202", std::nullopt},       {"05-01/2024", std::nullopt},
      {"05 Jan 24", std::nullopt},        {"2024/01/05", std::nullopt},      {"05-01-2024 10:30", std::nullopt},
      {"01/01/1899", std::nullopt},       {"31.12.1899", std::nullopt},      {"", std::nullopt},
      {nullptr, std::nullopt},            {"-", std::nullopt},               {45000, std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    auto got = parse_date(value);
    ASSERT_EQ(got.has_value(), expected.has_value()) << value.dump();
    if (got) {
      EXPECT_EQ(*got, *expected) << value.dump();
    }
  }
}

TEST(ParseNumber, MarkersSignsAndSeparators) {
  const std::pair<Json, std::optional<double>> cases[] = {
      {"1,23,456.78", 123456.78}, {"\u20B91,200 Cr", 1200.0}, {"(500.00)", -500.0}, {"12 Dr.", 12.0},
      {"$ 7", 7.0},               {"-3.5", -3.5},             {"+2", 2.0},          {"1e3", 1000.0},
      {"12,345.67 CR", 12345.67}, {"((5))", -5.0},            {" 8 ", 8.0},         {42, 42.0},
      {2.5, 2.5},                 {"N/A", std::nullopt},      {"-", std::nullopt},  {"", std::nullopt},
      {nullptr, std::nullopt},    {"inf", std::nullopt},      {"nan", std::nullopt}, {"1e999", std::nullopt},
      {"0x10", std::nullopt},     {"12abc", std::nullopt},    {"Cr", std::nullopt}, {true, std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    auto got = parse_number(value);
    ASSERT_EQ(got.has_value(), expected.has_value()) << value.dump();
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *expected) << value.dump();
    }
  }
  EXPECT_FALSE(parse_number(Json(std::numeric_limits<double>::infinity())));
  EXPECT_FALSE(parse_number(Json(std::nan(""))));
}

}  // namespace
}  // namespace ov::service
