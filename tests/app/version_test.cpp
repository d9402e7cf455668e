// The one version comparison of the connector.
#include "app/version.h"

#include <gtest/gtest.h>

namespace ov::app {
namespace {

TEST(VersionTuple, ReadsThreeWholeNumbers) {
  struct Case {
    const char* text;
    std::array<long long, 3> parts;
  } cases[] = {
      {"4.5", {4, 5, 0}},         {"4.5.0", {4, 5, 0}},   {"4.5.0.9", {4, 5, 0}}, {"10", {10, 0, 0}},
      {"4.x", {4, 0, 0}},         {" 4 . 6 ", {4, 6, 0}}, {"", {0, 0, 0}},        {"v4.5", {0, 5, 0}},
      {"4..5", {4, 0, 5}},        {"+4.1", {4, 1, 0}},    {"-4.1", {0, 1, 0}},    {"99999999999999999999.1", {0, 1, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(version_tuple(c.text), c.parts) << c.text;
}

TEST(VersionOlder, MissingPiecesCountAsZeros) {
  struct Case {
    const char* version;
    const char* other;
    bool older;
  } cases[] = {
      {"4.5", "4.5.0", false}, {"4.5.0", "4.5", false}, {"4.5", "4.5.1", true}, {"4.5", "4.10", true},
      {"4.10", "4.9", false},  {"4.5", "", false},      {"", "0.0.1", true},    {"4.5", "4.5", false},
  };
  for (const auto& c : cases) EXPECT_EQ(version_older(c.version, c.other), c.older) << c.version << " < " << c.other;
}

}  // namespace
}  // namespace ov::app
