// The settle job against the gateway simulator: a send cut short leaves 25 vouchers parked, of
// which TallyPrime took 10; the job says what it could settle, and touches nothing while
// TallyPrime is away.
#include "jobs/settle.h"

#include <gtest/gtest.h>

#include "pipeline/send_fixture.h"

namespace ov::jobs {
namespace {

using pipeline::testing::codes;
using pipeline::testing::kCompany;

using SettleJobTest = pipeline::testing::SendFixture;

TEST_F(SettleJobTest, SaysWhatItSettledAndTouchesNothingWhileTallyPrimeIsAway) {
  leave_a_batch_parked();
  tally::TallyClient tally = client();

  SettleOutcome away = settle(tally, store(), kCompany, clock_);
  EXPECT_FALSE(away.reachable);
  EXPECT_FALSE(away.issues.empty()) << "why TallyPrime could not be used";
  EXPECT_EQ(store().pending_imports(kCompany).size(), 25u);

  sim_.clear_faults();
  SettleOutcome back = settle(tally, store(), "", clock_);
  EXPECT_TRUE(back.reachable);
  EXPECT_EQ(back.company, kCompany) << "none chosen: the company in front";
  EXPECT_EQ(back.parked_before, 25u);
  EXPECT_EQ(back.parked_after, 0u);
  EXPECT_EQ(codes(back.issues), std::vector<std::string>{"PARTIAL_IMPORT"});
  EXPECT_EQ(store().vouchers(kCompany).size(), 35u);

  SettleOutcome again = settle(tally, store(), kCompany, clock_);
  EXPECT_EQ(again.parked_before, 0u);
  EXPECT_TRUE(again.issues.empty());
}

}  // namespace
}  // namespace ov::jobs
