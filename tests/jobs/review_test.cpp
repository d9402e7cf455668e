// What the review of a statement reads of TallyPrime: lists that only inform, so a list
// TallyPrime did not give is empty with a note, and a TallyPrime that is away is not asked.
#include "jobs/review.h"

#include <gtest/gtest.h>

#include "jobs/job_fixture.h"

namespace ov::jobs {
namespace {

using pipeline::testing::kCompany;

class ReviewListsTest : public pipeline::testing::SendFixture {
 protected:
  ReviewLists read(bool reachable) {
    tally::TallyClient tally = client();
    const pipeline::DateRange may{"20240501", "20240531"};
    return read_review_lists(tally, around_, store(), kCompany, may, reachable);
  }

  fixtures::Recorded around_;
};

TEST_F(ReviewListsTest, AListTallyPrimeRefusesIsEmptyWithANoteAndTheRestAreRead) {
  sim_.set_fault(sim::Fault::refuse("unknown_request", "OV_Ledgers"));
  const ReviewLists lists = read(true);
  EXPECT_TRUE(lists.ledgers.empty());
  ASSERT_EQ(lists.notes.size(), 1u);
  EXPECT_EQ(lists.notes[0], "TallyPrime did not answer the request for its ledgers: TallyPrime refused the request: "
                            "\u201cUnknown Request, cannot be processed\u201d");
  EXPECT_FALSE(lists.voucher_types.empty());
  EXPECT_FALSE(lists.groups.empty());
  EXPECT_TRUE(lists.coverage.answered);
}

TEST_F(ReviewListsTest, ATallyPrimeThatDidNotAnswerIsNotAsked) {
  const int before = static_cast<int>(sim_.requests().size());
  const ReviewLists lists = read(false);
  EXPECT_EQ(static_cast<int>(sim_.requests().size()), before);
  EXPECT_FALSE(lists.coverage.covered);
  EXPECT_EQ(lists.coverage.note, pipeline::NOTE_TALLY_NOT_CONNECTED);
  EXPECT_TRUE(lists.ledgers.empty());
}

}  // namespace
}  // namespace ov::jobs
