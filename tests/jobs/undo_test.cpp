// The undo job against the gateway simulator, for imports that created a ledger: the ledger
// goes when nothing else uses it and the user chose it, verified in TallyPrime's books; it
// stays, saying why, when another voucher uses it, when it has an opening balance, or when
// TallyPrime's books could not be read to tell. A ledger the connector did not create never
// goes.
#include "jobs/undo.h"

#include <gtest/gtest.h>

#include "books/book_vouchers.h"
#include "books_around.h"
#include "job_fixture.h"
#include "jobs/ledger_edit.h"
#include "tally/envelopes.h"

namespace ov::jobs {
namespace {

using pipeline::testing::kBank;
using pipeline::testing::kCompany;

class UndoJobTest : public pipeline::testing::SendFixture {
 protected:
  // Imports `count` rows whose narrations start with `prefix`; those at `to_party` go to
  // `party`, which the import creates when TallyPrime lacks it. Returns the import's stamp.
  std::string import(int count, const std::string& prefix, const std::string& party, const std::vector<int>& to_party) {
    ImportInput input;
    input.rows = pipeline::testing::statement_rows(count);
    for (auto& row : input.rows) {
      row.remote_id.clear();
      row.narration = prefix + std::to_string(row.index);
      input.edits[row.index].ledger = row.ledger;
    }
    for (int i : to_party) input.edits[i].ledger = party;
    input.bank_ledger = kBank;
    input.contra_ledger = "Suspense";
    input.account_holder = "Account Holder";
    tally::TallyClient tally = client();
    const ImportOutcome sent = import_statement({tally, store(), around_, clock_, folder_.path(), kCompany}, input);
    EXPECT_EQ(sent.end, ImportEnd::sent);
    for (const app::VoucherRecord& r : store().vouchers(kCompany))
      if (r.narration.starts_with(prefix)) return books::import_stamp(r.remote_id);
    ADD_FAILURE() << "nothing of " << prefix << " recorded";
    return "";
  }

  UndoOutcome undo(const std::string& stamp, bool dry_run, const std::vector<std::string>& chosen) {
    testing::BooksAround around(sim_.port(), kCompany);
    const UndoOutcome outcome = undo_import(store(), around, {stamp, dry_run, chosen});
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(around.sections, 1) << "one section holding the busy lock";
    EXPECT_EQ(around.ledger_changes, outcome.ledgers_touched() ? 1 : 0);
    return outcome;
  }

  bool tally_has_ledger(const std::string& name) {
    const Json books = sim_.books(kCompany);
    for (const Json& l : books["ledgers"])
      if (l["name"] == name) return true;
    return false;
  }

  fixtures::Recorded around_;
};

TEST_F(UndoJobTest, AnUnusedLedgerTheImportCreatedGoesWhenChosenAndNoOtherLedgerDoes) {
  const std::string stamp = import(6, "NEFT/FIRST ", "New Party", {5});
  ASSERT_EQ(store().created_ledgers(kCompany, stamp), std::vector<std::string>{"New Party"});

  const UndoOutcome dry = undo(stamp, true, {});
  ASSERT_EQ(dry.ledgers.size(), 1u);
  EXPECT_EQ(dry.ledgers[0].fate, LedgerFate::deletable);
  EXPECT_EQ(dry.ledgers[0].vouchers, 0) << "its one voucher would go with the import";
  EXPECT_TRUE(tally_has_ledger("New Party")) << "a dry run deletes nothing";
  EXPECT_EQ(vouchers_in_books(), 6);

  // "Acme Traders" is unused once the import is gone, but the connector did not create it.
  const UndoOutcome done = undo(stamp, false, {"Acme Traders", "new party"});
  EXPECT_EQ(done.gone(), 6u);
  ASSERT_EQ(done.ledgers.size(), 1u);
  EXPECT_EQ(done.ledgers[0].name, "New Party");
  EXPECT_EQ(done.ledgers[0].fate, LedgerFate::deleted);
  EXPECT_FALSE(tally_has_ledger("New Party"));
  EXPECT_TRUE(tally_has_ledger("Acme Traders"));
  EXPECT_EQ(vouchers_in_books(), 0);
  EXPECT_TRUE(store().created_ledgers(kCompany, stamp).empty()) << "the import is gone from the records";

  // The same statement again creates the party again; left unticked, it stays.
  const std::string again = import(6, "NEFT/FIRST ", "New Party", {5});
  const UndoOutcome kept = undo(again, false, {});
  ASSERT_EQ(kept.ledgers.size(), 1u);
  EXPECT_EQ(kept.ledgers[0].fate, LedgerFate::not_chosen);
  EXPECT_TRUE(tally_has_ledger("New Party"));
}

TEST_F(UndoJobTest, ALedgerRenamedThroughTheConnectorIsStillTheImportsOwn) {
  const std::string stamp = import(2, "NEFT/RENAMED ", "New Party", {1});
  std::string group;
  const Json books = sim_.books(kCompany);
  for (const Json& l : books["ledgers"])
    if (l["name"] == "New Party") group = l["parent"];
  testing::BooksAround around(sim_.port(), kCompany);
  ASSERT_TRUE(save_ledger(store(), around, {"New Party", group, "New Party Ltd", false}).saved.saved);

  const UndoOutcome done = undo(stamp, false, {"New Party Ltd"});
  ASSERT_EQ(done.ledgers.size(), 1u);
  EXPECT_EQ(done.ledgers[0].name, "New Party Ltd");
  EXPECT_EQ(done.ledgers[0].fate, LedgerFate::deleted);
  EXPECT_FALSE(tally_has_ledger("New Party Ltd"));
}

TEST_F(UndoJobTest, ALedgerAnotherVoucherUsesOrWithAnOpeningBalanceStays) {
  const std::string first = import(4, "NEFT/FIRST ", "New Party", {3});
  const std::string second = import(2, "NEFT/SECOND ", "New Party", {0, 1});
  EXPECT_TRUE(store().created_ledgers(kCompany, second).empty()) << "the second import found it there";

  const UndoOutcome dry = undo(first, true, {});
  ASSERT_EQ(dry.ledgers.size(), 1u);
  EXPECT_EQ(dry.ledgers[0].fate, LedgerFate::in_use);
  EXPECT_EQ(dry.ledgers[0].vouchers, 2);

  const UndoOutcome done = undo(first, false, {"New Party"});
  EXPECT_EQ(done.gone(), 4u);
  ASSERT_EQ(done.ledgers.size(), 1u);
  EXPECT_EQ(done.ledgers[0].fate, LedgerFate::in_use);
  EXPECT_TRUE(tally_has_ledger("New Party"));
  EXPECT_FALSE(done.ledgers_touched()) << "no deletion was asked of TallyPrime";
  testing::BooksAround around(sim_.port(), kCompany);
  EXPECT_EQ(undo_import(store(), around, {first, false, {}}).refused, UndoRefusal::not_in_book) << "nothing of it is left";

  // The user gives the next new party an opening balance in TallyPrime.
  const std::string third = import(2, "NEFT/THIRD ", "Opening Party", {0});
  tally::TallyClient tally = client();
  (void)tally.import_data(tally::master_envelope(
      "<LEDGER NAME=\"Opening Party\" ACTION=\"Alter\"><OPENINGBALANCE>-500.00</OPENINGBALANCE></LEDGER>", kCompany));
  const UndoOutcome held = undo(third, false, {"Opening Party"});
  ASSERT_EQ(held.ledgers.size(), 1u);
  EXPECT_EQ(held.ledgers[0].fate, LedgerFate::opening_balance);
  EXPECT_TRUE(tally_has_ledger("Opening Party"));
}

TEST_F(UndoJobTest, BooksThatCannotBeReadKeepTheLedgerInTallyPrimesWords) {
  struct Case {
    sim::Fault fault;
    const char* words;
  };
  // Only the read of the whole books fails; the reads of the import's own dates answer.
  const Case cases[] = {
      {sim::Fault::spoil_reply("error_page", "20991231"), "could not be read"},
      {sim::Fault::refuse("desc_not_found", "20991231"), "DESC not found"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string party = "New Party " + std::to_string(++n);
    const std::string stamp = import(3, "NEFT/CASE" + std::to_string(n) + " ", party, {2});
    sim_.set_fault(c.fault);
    const UndoOutcome done = undo(stamp, false, {party});
    sim_.clear_faults();
    EXPECT_EQ(done.gone(), 3u) << c.words;
    ASSERT_EQ(done.ledgers.size(), 1u) << c.words;
    EXPECT_EQ(done.ledgers[0].fate, LedgerFate::unknown) << c.words;
    EXPECT_NE(done.ledgers[0].tally_words.find(c.words), std::string::npos) << done.ledgers[0].tally_words;
    EXPECT_TRUE(tally_has_ledger(party)) << c.words;
  }
}

TEST_F(UndoJobTest, ALedgerCountsAsDeletedOnlyWhenTallyPrimesLedgersReadBackLackIt) {
  struct Case {
    sim::Fault fault;
    LedgerFate fate;
    bool still_there;
  };
  const std::string deletion = "ACTION=\"Delete\"><NAME.LIST>";  // a ledger's, not a voucher's
  const Case cases[] = {
      {sim::Fault::spoil_reply("drop", deletion), LedgerFate::deleted, false},        // deleted, no answer
      {sim::Fault::spoil_reply("error_page", deletion), LedgerFate::deleted, false},  // deleted, answer unreadable
      {sim::Fault::refuse("empty_line_error", deletion), LedgerFate::refused, true},  // refused, no reason given
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string party = "Party " + std::to_string(++n);
    const std::string stamp = import(2, "NEFT/FAULT" + std::to_string(n) + " ", party, {1});
    sim_.set_fault(c.fault);
    const UndoOutcome done = undo(stamp, false, {party});
    sim_.clear_faults();
    ASSERT_EQ(done.ledgers.size(), 1u) << party;
    EXPECT_EQ(done.ledgers[0].fate, c.fate) << party << ": " << done.ledgers[0].tally_words;
    EXPECT_EQ(tally_has_ledger(party), c.still_there) << party;
  }
}

}  // namespace
}  // namespace ov::jobs
