// The voucher bulk edit against the gateway simulator: only a change the read-back shows counts
// as changed and reaches the connector's records; a change TallyPrime claims but did not make,
// or whose read-back never came, stays not changed; a ledger is never assumed missing or present.
#include "jobs/bulk_edit.h"

#include <gtest/gtest.h>

#include <functional>

#include "books_around.h"
#include "pipeline/send_fixture.h"

namespace ov::jobs {
namespace {

using pipeline::testing::kCompany;

class BulkEditJobTest : public pipeline::testing::SendFixture {
 protected:
  void SetUp() override {
    SendFixture::SetUp();
    const auto rows = pipeline::testing::statement_rows(3);
    ASSERT_EQ(send(rows).created, 3);
    around_.emplace(sim_.port(), kCompany);
    for (const auto& row : rows) ids_.push_back(row.remote_id);
  }

  VoucherEditOutcome edit(std::vector<std::string> ids, books::VoucherBulkEdit change, bool preview = false) {
    VoucherEditInput input;
    input.remote_ids = std::move(ids);
    input.edit = std::move(change);
    input.preview = preview;
    return edit_vouchers(store(), *around_, input);
  }
  static books::VoucherBulkEdit narration(const std::string& text) {
    books::VoucherBulkEdit change;
    change.narration = text;
    return change;
  }
  std::string narration_in_books(const std::string& id) {
    const Json found = sim_.vouchers_with_remote_id(kCompany, id);
    return found.size() == 1 ? found[0]["narration"].get<std::string>() : "<" + std::to_string(found.size()) + ">";
  }
  std::string narration_recorded(const std::string& id) {
    for (const app::VoucherRecord& r : store().vouchers(kCompany))
      if (r.remote_id == id) return r.narration;
    return "<no record>";
  }

  std::vector<std::string> ids_;
  std::optional<testing::BooksAround> around_;
};

TEST_F(BulkEditJobTest, AChangeCountsWhenTheReadBackShowsItAndOnlyThenReachesTheRecord) {
  books::VoucherBulkEdit change;
  change.find_text = "ROW 1";
  change.replace_text = "ROW ONE";
  const std::vector<std::string> chosen{ids_[0], " " + ids_[1] + " ", ids_[0], ""};

  const int imports = imports_posted();
  const VoucherEditOutcome shown = edit(chosen, change, true);
  ASSERT_FALSE(shown.refused);
  ASSERT_EQ(shown.plan.size(), 2u) << "trimmed, repeated and empty ids drop out";
  EXPECT_TRUE(shown.plan[0].changes);
  EXPECT_FALSE(shown.plan[1].changes);
  EXPECT_EQ(imports_posted(), imports) << "a preview posts nothing";
  EXPECT_EQ(around_->book_changes, 0);

  const VoucherEditOutcome done = edit(chosen, change);
  ASSERT_FALSE(done.refused);
  EXPECT_EQ(done.company, kCompany);
  ASSERT_EQ(done.vouchers.size(), 2u);
  EXPECT_EQ(done.vouchers[0].fate, VoucherFate::changed);
  EXPECT_EQ(done.vouchers[1].fate, VoucherFate::left);
  EXPECT_EQ(done.vouchers[1].reason, "The particulars do not contain \u201cROW 1\u201d.");
  EXPECT_EQ(done.run.altered, 1);
  EXPECT_TRUE(done.saved);
  EXPECT_EQ(imports_posted(), imports + 1) << "only the voucher that changes is posted";
  EXPECT_EQ(narration_in_books(ids_[0]), "NEFT/ROW ONE");
  EXPECT_EQ(narration_recorded(ids_[0]), "NEFT/ROW ONE");
  EXPECT_EQ(narration_recorded(ids_[1]), "NEFT/ROW 2");
  EXPECT_EQ(around_->book_changes, 1);
  EXPECT_EQ(around_->sections, 2) << "each run talks to TallyPrime inside one section";
}

TEST_F(BulkEditJobTest, AnUnreadableImportReplyStillCountsWhenTheReadBackShowsTheChange) {
  sim_.set_fault(sim::Fault::spoil_reply("cut", "<IMPORTDATA>"));
  const VoucherEditOutcome done = edit({ids_[0]}, narration("PAID"));
  ASSERT_FALSE(done.refused);
  ASSERT_EQ(done.vouchers.size(), 1u);
  EXPECT_EQ(done.vouchers[0].fate, VoucherFate::changed);
  EXPECT_EQ(narration_recorded(ids_[0]), "PAID");
}

// What TallyPrime's answer claims is never taken for the change: each case ends with the
// voucher not changed, its record as it was, and the reason said.
TEST_F(BulkEditJobTest, AChangeNotShownByTheReadBackIsNeverCountedAsChanged) {
  // How many requests one edit takes, so that a cut can fall on its last one, the read-back.
  const int before = static_cast<int>(sim_.requests().size());
  ASSERT_EQ(edit({ids_[2]}, narration("COUNTED")).run.altered, 1);
  const int per_edit = static_cast<int>(sim_.requests().size()) - before;

  const struct {
    const char* name;
    std::function<void()> fault;
    bool in_books;  // TallyPrime holds the new narration all the same
  } cases[] = {
      {"TallyPrime answers ALTERED 1 and changes nothing", [&] { sim_.set_fault(sim::Fault::of(sim::FaultKind::alter_unchanged)); }, false},
      {"the read-back is cut", [&] { sim_.set_fault(sim::Fault::cut_after(per_edit - 1)); }, true},
      {"the voucher's ledger is refused", [&] { sim_.set_fault(sim::Fault::refuse("exceptions_line", "<IMPORTDATA>")); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.clear_faults();
    const std::string id = ids_[0];
    const std::string recorded = narration_recorded(id);
    c.fault();
    const VoucherEditOutcome done = edit({id}, narration(std::string("NOT ") + c.name));
    sim_.clear_faults();
    ASSERT_FALSE(done.refused);
    ASSERT_EQ(done.vouchers.size(), 1u);
    EXPECT_EQ(done.vouchers[0].fate, VoucherFate::not_changed);
    EXPECT_FALSE(done.vouchers[0].reason.empty());
    EXPECT_EQ(done.run.altered, 0);
    EXPECT_TRUE(done.run.patches.empty());
    EXPECT_EQ(narration_recorded(id), recorded);
    EXPECT_EQ(narration_in_books(id) == std::string("NOT ") + c.name, c.in_books);
  }
}

TEST_F(BulkEditJobTest, RefusalsComeBeforeAnythingIsPosted) {
  books::VoucherBulkEdit to_ledger;
  to_ledger.ledger = "Office Rent";
  const struct {
    const char* name;
    std::vector<std::string> ids;
    books::VoucherBulkEdit change;
    std::optional<std::string> date;
    std::function<void()> fault;
    VoucherEditRefusal why;
    std::string detail;
  } cases[] = {
      {"no id", {" ", ""}, narration("X"), std::nullopt, [] {}, VoucherEditRefusal::nothing_selected, ""},
      {"no date", {ids_[0]}, {}, "31/02/2024", [] {}, VoucherEditRefusal::unreadable_date, "31/02/2024"},
      {"TallyPrime away", {ids_[0]}, narration("X"), std::nullopt, [&] { sim_.set_fault(sim::Fault::port_closed()); },
       VoucherEditRefusal::unreachable, ""},
      {"not sent by the connector", {"OVC-nope"}, narration("X"), std::nullopt, [] {}, VoucherEditRefusal::not_in_book, ""},
      {"a ledger the company lacks", {ids_[0]}, to_ledger, std::nullopt, [] {}, VoucherEditRefusal::unknown_ledger,
       "Office Rent"},
      // A list not given cannot say the ledger is missing.
      {"the ledger list refused", {ids_[0]}, to_ledger, std::nullopt,
       [&] { sim_.set_fault(sim::Fault::refuse("desc_not_found", "<TYPE>Ledger</TYPE>")); },
       VoucherEditRefusal::ledgers_unread, ""},
  };
  const int imports = imports_posted();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.fault();
    VoucherEditInput input;
    input.remote_ids = c.ids;
    input.edit = c.change;
    input.date = c.date;
    const VoucherEditOutcome refused = edit_vouchers(store(), *around_, input);
    sim_.clear_faults();
    ASSERT_TRUE(refused.refused);
    EXPECT_EQ(refused.refused->why, c.why);
    if (c.why == VoucherEditRefusal::ledgers_unread) {
      EXPECT_FALSE(refused.refused->detail.empty());
    } else {
      EXPECT_EQ(refused.refused->detail, c.detail);
    }
    EXPECT_TRUE(refused.vouchers.empty());
  }
  EXPECT_EQ(imports_posted(), imports);
  EXPECT_EQ(around_->book_changes, 0);

  books::VoucherBulkEdit other_case;
  other_case.ledger = "acme traders";
  const VoucherEditOutcome moved = edit({ids_[1]}, other_case);
  ASSERT_FALSE(moved.refused) << "a ledger the company has in another letter case";
  EXPECT_EQ(moved.vouchers[0].fate, VoucherFate::changed);
}

}  // namespace
}  // namespace ov::jobs
