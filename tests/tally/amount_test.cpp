#include <gtest/gtest.h>

#include "tally/amount.h"

namespace ov::tally {
namespace {

TEST(Amount, ReadsTallyAmountsToTheHundredth) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"1,000.456", 1000.46}, {"", 0.0},           {"-500.00", -500.0},   {"12a", 0.0},
      {"  1,50,000.00 ", 150000.0}, {"+7.5", 7.5}, {"   ", 0.0},         {"2.675", 2.68},  // as written, though the double lies below
      {"0.125", 0.13},        {"0.375", 0.38},     {"1e3", 1000.0},       {"inf", 0.0},
      {"nan", 0.0},           {"0x10", 0.0},       {"1.2.3", 0.0},        {"-", 0.0},
      {".5", 0.5},            {"5.", 5.0},         {"1e999", 0.0},        {"1e-999", 0.0},
      {"1,,2", 12.0},         {"- 5", 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(amount(c.text), c.value) << "'" << c.text << "'";
}

TEST(ParseDecimal, UnroundedAndOptional) {
  EXPECT_DOUBLE_EQ(*parse_decimal("-1,500.005"), -1500.005);
  EXPECT_FALSE(parse_decimal(""));
  EXPECT_FALSE(parse_decimal("abc"));
}

}  // namespace
}  // namespace ov::tally
