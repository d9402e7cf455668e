#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/money.h"

namespace ov::util {
namespace {

TEST(RoundPaise, HalfAwayFromZeroOnTheAmountAsWritten) {
  struct Case {
    double amount;
    const char* text;  // paise_text
  } cases[] = {
      {0.125, "0.13"},      // a tie the double holds exactly: away from zero, not to even
      {-0.125, "-0.13"},
      {1.005, "1.01"},      // the double lies just below 1.005, the amount as written does not
      {2.675, "2.68"},
      {-1.005, "-1.01"},
      {0.135, "0.14"},
      {1.0049, "1.00"},
      {0.005, "0.01"},
      {0.0049999, "0.00"},
      {-0.004, "0.00"},     // never "-0.00"
      {-0.0, "0.00"},
      {0.1 + 0.2, "0.30"},  // 0.30000000000000004: the noise of a sum goes
      {1234.5, "1234.50"},
      {25000.0, "25000.00"},
      {99999999999.995, "100000000000.00"},
      {123456789012.345, "123456789012.35"},
      {1e-300, "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(paise_text(c.amount), c.text) << c.amount;
  // The value is the double nearest the decimal, so comparisons between rounded amounts hold.
  EXPECT_EQ(round_paise(0.125), 0.13);
  EXPECT_EQ(round_paise(1.005), 1.01);
  EXPECT_EQ(round_paise(0.13), 0.13);
  EXPECT_EQ(round_paise(round_paise(2.675)), round_paise(2.675));
  EXPECT_EQ(round_paise(1e15 + 0.5), 1e15 + 0.5) << "no paise left to round";
  EXPECT_TRUE(std::isnan(round_paise(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(round_paise(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace ov::util
