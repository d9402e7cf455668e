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

TEST(Text, TrimsUnicodeSpaces) {
  struct Case {
    std::string in, trimmed;
  };
  const Case cases[] = {
      {"\xc2\xa0 NEFT\xe2\x80\xaf", "NEFT"},                  // no-break spaces around
      {"\xe3\x80\x80\xe2\x80\x80" "a b\xe2\x80\x8a\x1f", "a b"},  // ideographic, en quad, hair space, unit separator
      {"\xc2\x85\xe2\x80\xa8x\xe2\x80\xa9", "x"},            // next line, line and paragraph separators
      {"\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b"},  // a zero-width space is not white space
      {"\xa0x\x80", "\xa0x\x80"},                              // malformed bytes are kept
      {"x\xe2\x80", "x\xe2\x80"},                              // a cut-short space too
      {"\xc2\xa0\t \xe2\x80\x83", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_spaces(c.in), c.trimmed) << c.in;
  EXPECT_EQ(space_length_at("a\xe2\x80\x83", 1), 3u);
  EXPECT_EQ(space_length_at("\xe2\x80\x8b", 0), 0u);
}

}  // namespace
}  // namespace ov::util
