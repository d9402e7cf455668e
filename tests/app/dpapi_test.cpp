/*
 * Checks that unprotect reverses protect where the system offers protection, and that unprotect
 * also takes plain base64 of UTF-8 text, while the other malformed texts tried here give no value.
 */
#include "app/dpapi.h"

#include <gtest/gtest.h>

#include "util/base64.h"

namespace ov::app {
namespace {

TEST(Dpapi, EmptyTextStaysEmptyBothWays) {
  EXPECT_EQ(dpapi::protect(""), "");
  EXPECT_EQ(dpapi::unprotect(""), "");
}

TEST(Dpapi, ProtectsOnlyWhereTheSystemOffersIt) {
  auto protected_form = dpapi::protect("secret-token");
  if (!dpapi::available()) {
    EXPECT_FALSE(protected_form);
    return;
  }
  ASSERT_TRUE(protected_form);
  EXPECT_NE(*protected_form, util::base64_encode("secret-token"));
  EXPECT_EQ(dpapi::unprotect(*protected_form), "secret-token");
}

// "c2VjcmV0" decodes to "secret"; one more "=" makes nine characters, which is not a multiple of
// four, so the text is refused.
TEST(Dpapi, ReadsTheLegacyFormAndRefusesWhatIsNeither) {
  struct Case {
    std::string stored;
    std::optional<std::string> expected;
  } cases[] = {
      {util::base64_encode("secret-token"), "secret-token"},
      {util::base64_encode("t\xc3\xa9st"), "t\xc3\xa9st"},
      {util::base64_encode("\xff\xfe bad utf-8"), std::nullopt},
      {"not base64!", std::nullopt},
      {"c2VjcmV0", "secret"},
      {"c2VjcmV0=", std::nullopt},
      {"c2Vj\xc3\xa9mV0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dpapi::unprotect(c.stored), c.expected) << c.stored;
}

}  // namespace
}  // namespace ov::app
