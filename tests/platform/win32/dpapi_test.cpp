/*
 * Checks that data protected by DPAPI comes back only with the same entropy and an unaltered blob,
 * and that an empty secret is kept apart from a failure.
 */
#include <gtest/gtest.h>

#include "platform/dpapi.h"

namespace ov::platform {
namespace {

constexpr std::string_view ENTROPY = "OrdovanTallyConnector-Entropy-v1-Key";

TEST(Win32Dpapi, RoundTripsAndRefusesAnotherEntropyOrATamperedBlob) {
  ASSERT_TRUE(dpapi_available());
  const std::string secret("session token \0 with a zero byte and \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", 44);
  std::optional<std::string> blob = dpapi_protect(secret, ENTROPY);
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->find("session token"), std::string::npos) << "the blob must not hold the secret in the clear";
  EXPECT_EQ(dpapi_unprotect(*blob, ENTROPY), secret);

  // This entropy is 36 bytes long, just like ENTROPY, so the refusal comes from its content and
  // not its length.
  EXPECT_FALSE(dpapi_unprotect(*blob, "another entropy of thirty-six bytes!"));
  EXPECT_FALSE(dpapi_unprotect(*blob, ""));
  std::string tampered = *blob;
  // XOR with a non-zero value is certain to change the byte, while the blob keeps its size.
  tampered[tampered.size() - 5] ^= 0x5a;
  EXPECT_FALSE(dpapi_unprotect(tampered, ENTROPY));
  EXPECT_FALSE(dpapi_unprotect("not a blob at all", ENTROPY));
}

TEST(Win32Dpapi, AnEmptySecretRoundTrips) {
  std::optional<std::string> blob = dpapi_protect("", ENTROPY);
  ASSERT_TRUE(blob);
  EXPECT_EQ(dpapi_unprotect(*blob, ENTROPY), "");
}

}  // namespace
}  // namespace ov::platform
