#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace ov::cli {
namespace {

TEST(CliProgress, TellsTheBatchAndVouchersWhileSending) {
  struct Case {
    int done, total;
    bool bar;
    std::string expected;
  };
  const Case cases[] = {
      {0, 60, false, "Sending batch 1 of 3, 0 of 60 vouchers, 01:05"},
      {25, 60, false, "Sending batch 2 of 3, 25 of 60 vouchers, 01:05"},
      {60, 60, false, "Sending batch 3 of 3, 60 of 60 vouchers, 01:05"},
      {30, 60, true, "Sending [##########..........] batch 2 of 3, 30 of 60 vouchers, 01:05"},
      {0, 0, true, "Sending, 01:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_text("Sending", c.done, c.total, 25, 65, c.bar), c.expected);
}

}  // namespace
}  // namespace ov::cli
