// The ledger edits against the gateway simulator: a save counts only when the ledger list read
// back shows it, and only then do the connector's voucher records follow a rename; a refusal,
// a claim TallyPrime did not carry out or a read-back that never came changes no record.
#include "jobs/ledger_edit.h"

#include <gtest/gtest.h>

#include <functional>

#include "books_around.h"
#include "pipeline/send_fixture.h"

namespace ov::jobs {
namespace {

using pipeline::testing::kCompany;

// TallyPrime's answer to a master write that claims one ledger altered.
const char* kClaimsAltered =
    "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>1</STATUS></HEADER><BODY><DATA><IMPORTRESULT><CREATED>0</CREATED>"
    "<ALTERED>1</ALTERED><ERRORS>0</ERRORS></IMPORTRESULT></DATA></BODY></ENVELOPE>";

class LedgerEditJobTest : public pipeline::testing::SendFixture {
 protected:
  void SetUp() override {
    SendFixture::SetUp();
    // Two vouchers on record: one against Acme Traders, one against Bank Charges.
    ASSERT_EQ(send(pipeline::testing::statement_rows(2)).created, 2);
    around_.emplace(sim_.port(), kCompany);
  }

  static books::LedgerBulkEdit suffixed(std::vector<std::string> names, const std::string& suffix) {
    books::LedgerBulkEdit edit;
    edit.names = std::move(names);
    edit.suffix = suffix;
    return edit;
  }
  std::string parent_in_books(const std::string& ledger) {
    const Json books = sim_.books(kCompany);
    for (const Json& l : books["ledgers"])
      if (l["name"] == ledger) return l["parent"];
    return "<none>";
  }
  std::vector<std::string> ledgers_recorded() {
    std::vector<std::string> out;
    for (const app::VoucherRecord& r : store().vouchers(kCompany)) out.push_back(r.ledger);
    return out;
  }

  std::optional<testing::BooksAround> around_;
};

TEST_F(LedgerEditJobTest, ARenameTheReadBackShowsReachesTheRecordsAndKeepsTheGroup) {
  const LedgerEditOutcome done =
      edit_ledgers(store(), *around_, suffixed({"Acme Traders", "acme traders", " ", "Nowhere"}, " (old)"));
  ASSERT_FALSE(done.refused);
  EXPECT_EQ(done.run.requested, 2) << "blank names and another letter case drop out";
  EXPECT_EQ(done.run.updated, 1);
  ASSERT_EQ(done.run.failed.size(), 1u);
  EXPECT_EQ(done.run.failed[0].name, "Nowhere");
  EXPECT_EQ(done.run.failed[0].error, "Tally has no ledger named Nowhere any more.");
  EXPECT_EQ(parent_in_books("Acme Traders (old)"), "Sundry Creditors");
  EXPECT_EQ(done.records_renamed, 1);
  EXPECT_TRUE(done.store_saved);
  EXPECT_EQ(ledgers_recorded(), (std::vector<std::string>{"Acme Traders (old)", "Bank Charges"}));
  EXPECT_GE(around_->ledger_changes, 1);
  EXPECT_EQ(around_->book_changes, 1);

  // One ledger saved by itself follows the same rule: created, then renamed and moved.
  const LedgerSaveOutcome created = save_ledger(store(), *around_, {"Courier", "Indirect Expenses", "", true});
  EXPECT_TRUE(created.saved.saved) << created.saved.error;
  EXPECT_EQ(created.saved.result.created, 1);
  const LedgerSaveOutcome renamed = save_ledger(store(), *around_, {"Bank Charges", "Direct Expenses", "Bank Fees", false});
  EXPECT_TRUE(renamed.saved.saved) << renamed.saved.error;
  EXPECT_EQ(parent_in_books("Bank Fees"), "Direct Expenses");
  EXPECT_EQ(renamed.records_renamed, 1);
  EXPECT_EQ(ledgers_recorded(), (std::vector<std::string>{"Acme Traders (old)", "Bank Fees"}));
}

// Each case renames Bank Charges to Bank Fees by itself and must end with the save not counted
// and the voucher record still naming Bank Charges, whatever TallyPrime holds.
TEST_F(LedgerEditJobTest, ASaveNotShownByTheReadBackIsNeverCounted) {
  const struct {
    const char* name;
    std::function<void()> after_reach;
    bool refused;
    const char* error;  // the start of what the user is told
  } cases[] = {
      {"TallyPrime refuses the new name", [&] { sim_.set_fault(sim::Fault::refuse("exceptions_line", "<LEDGER NAME")); },
       true, ""},
      {"TallyPrime claims ALTERED 1 and changes nothing", [&] { sim_.set_fault(sim::Fault::scripted_reply(kClaimsAltered)); },
       false, "Tally answered, but its ledger list does not show Bank Fees."},
      {"the read-back is spoiled", [&] { sim_.set_fault(sim::Fault::spoil_reply("cut", "<TYPE>Ledger</TYPE>")); }, false,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    around_->after_reach = c.after_reach;
    const LedgerSaveOutcome outcome = save_ledger(store(), *around_, {"Bank Charges", "Indirect Expenses", "Bank Fees", false});
    sim_.clear_faults();
    ASSERT_TRUE(outcome.reachable);
    EXPECT_FALSE(outcome.saved.saved);
    EXPECT_EQ(outcome.saved.refused, c.refused);
    EXPECT_FALSE(outcome.saved.error.empty());
    EXPECT_EQ(outcome.saved.error.rfind(c.error, 0), 0u) << outcome.saved.error;
    EXPECT_EQ(outcome.records_renamed, 0);
    EXPECT_EQ(ledgers_recorded()[1], "Bank Charges");
    // Put TallyPrime back where the next case starts.
    if (parent_in_books("Bank Fees") != "<none>") {
      EXPECT_EQ(std::string(c.name), "the read-back is spoiled") << "only this case reached TallyPrime";
      tally::TallyClient tally = client();
      ASSERT_EQ(tally.save_ledger("Bank Fees", "Indirect Expenses", "Bank Charges").altered, 1);
    }
  }
}

TEST_F(LedgerEditJobTest, ABulkEditWithoutTheListBeforeSavesNothing) {
  const int imports = imports_posted();
  EXPECT_EQ(edit_ledgers(store(), *around_, suffixed({" ", ""}, "x")).refused, LedgerEditRefusal::nothing_selected);

  sim_.set_fault(sim::Fault::port_closed());
  EXPECT_EQ(edit_ledgers(store(), *around_, suffixed({"Acme Traders"}, "x")).refused, LedgerEditRefusal::unreachable);
  sim_.clear_faults();

  sim_.set_fault(sim::Fault::refuse("desc_not_found", "<TYPE>Ledger</TYPE>"));
  const LedgerEditOutcome unread = edit_ledgers(store(), *around_, suffixed({"Acme Traders"}, "x"));
  sim_.clear_faults();
  EXPECT_EQ(unread.refused, LedgerEditRefusal::ledgers_unread);
  EXPECT_FALSE(unread.detail.empty());
  EXPECT_EQ(imports_posted(), imports);
  EXPECT_EQ(around_->book_changes, 0);

  // The list before answers, the saves go through, and the list after never comes.
  around_->after_reach = [&] { sim_.set_fault(sim::Fault::cut_after(2)); };
  const LedgerEditOutcome cut = edit_ledgers(store(), *around_, suffixed({"Acme Traders"}, " (old)"));
  sim_.clear_faults();
  ASSERT_FALSE(cut.refused);
  EXPECT_EQ(cut.run.updated, 0);
  ASSERT_EQ(cut.run.failed.size(), 1u);
  EXPECT_NE(cut.run.failed[0].error.find("not confirmed yet"), std::string::npos) << cut.run.failed[0].error;
  EXPECT_EQ(ledgers_recorded()[0], "Acme Traders");
}

}  // namespace
}  // namespace ov::jobs
