#include "util/utf8.h"

#include <gtest/gtest.h>

namespace ov::util {
namespace {

TEST(Utf8Decode, OneCharacterAtATime) {
  struct Case {
    std::string bytes;
    bool allow_surrogates;
    char32_t cp;
    size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A", false, U'A', 1, true},
      {"\xc3\xa9", false, U'\u00e9', 2, true},
      {"\xe2\x82\xb9", false, U'\u20b9', 3, true},
      {"\xf0\x9f\x98\x80", false, U'\U0001F600', 4, true},
      {"\xed\xa0\x80", false, 0, 1, false},         // a surrogate where text must be Unicode
      {"\xed\xa0\x80", true, 0xD800, 3, true},      // ... and where a lone JSON escape may stand
      {"\xc0\xaf", false, 0, 1, false},             // overlong
      {"\xf4\x90\x80\x80", false, 0, 1, false},     // above U+10FFFF
      {"\xe2\x82", false, 0, 1, false},             // truncated
      {"\xff", false, 0, 1, false},
  };
  for (const auto& c : cases) {
    Utf8Char ch = decode_utf8(c.bytes, 0, c.allow_surrogates);
    EXPECT_EQ(ch.valid, c.valid) << c.bytes;
    EXPECT_EQ(ch.length, c.length) << c.bytes;
    EXPECT_EQ(ch.cp, c.cp) << c.bytes;
  }
}

}  // namespace
}  // namespace ov::util
