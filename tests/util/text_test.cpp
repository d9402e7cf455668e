#include "util/text.h"

#include <gtest/gtest.h>

namespace ov::util {
namespace {

TEST(Utf8, ValidityAndRepair) {
  struct Case {
    std::string in;
    bool valid;
    std::string repaired;
  };
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\xe2\x82\xb9 100", true, "\xe2\x82\xb9 100"},
      {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // an encoded surrogate
      {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
      {"ab\xe2\x82", false, "ab\xef\xbf\xbd\xef\xbf\xbd"},              // truncated
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.in;
    EXPECT_EQ(sanitize_utf8(c.in), c.repaired) << c.in;
  }
}

TEST(Text, TrimAndCase) {
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(trim("   "), "");
  EXPECT_TRUE(starts_with_ascii_ci("HTTP://LocalHost:5", "http://localhost"));
  EXPECT_FALSE(starts_with_ascii_ci("http", "http://"));
}

}  // namespace
}  // namespace ov::util
