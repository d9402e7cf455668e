/*
 * Checks base64 encoding in the standard and URL alphabets, and that decoding accepts only
 * well-formed standard text.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

namespace ov::util {
namespace {

struct Case {
  std::string plain, standard, url;
};

TEST(Base64, EncodesAndDecodesBothAlphabets) {
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"\xfb\xff\xfe", "+//+", "-__-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.plain), c.standard);
    EXPECT_EQ(base64url_encode(c.plain), c.url);
    EXPECT_EQ(base64_decode(c.standard), c.plain);
  }
}

TEST(Base64, RefusesWhatIsNotStandardBase64) {
  // The list covers wrong padding, characters outside the alphabet, the URL alphabet and padding
  // with no data.
  for (const char* bad : {"Zg=", "Zm9v!", "Zg=a", "-__-", "Z\xc3\xa9==", "===="}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace ov::util
