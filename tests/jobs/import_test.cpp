// The check and the import job against the gateway simulator: a check posts nothing and says
// what an import would; an import says what landed as confirmed, not confirmed yet or none,
// and a send cut short is finished by the next import without doubling a voucher.
#include "jobs/import.h"

#include <gtest/gtest.h>

#include "job_fixture.h"
#include "jobs/tally_reach.h"

namespace ov::jobs {
namespace {

using pipeline::testing::codes;
using pipeline::testing::kBank;
using pipeline::testing::kCompany;

using fixtures::Recorded;

class ImportJobTest : public pipeline::testing::SendFixture {
 protected:
  // `count` rows of the statement, each given its ledger in the grid; the last names a party
  // TallyPrime lacks, and one more row has no date it could be read by.
  static ImportInput statement(int count) {
    ImportInput input;
    input.rows = pipeline::testing::statement_rows(count);
    for (auto& row : input.rows) {
      row.remote_id.clear();
      input.edits[row.index].ledger = row.ledger;  // as the user chose in the grid
    }
    input.edits[count - 1].ledger = "New Party";
    voucher::Transaction unreadable;
    unreadable.index = count;
    unreadable.raw_date = "31/02/2024";
    unreadable.reason = "date not recognised";
    input.rows.push_back(unreadable);
    input.bank_ledger = kBank;
    input.contra_ledger = "Suspense";
    input.account_holder = "Account Holder";
    return input;
  }

  ImportOutcome run(const ImportInput& input, bool send, const pipeline::SendHooks* hooks = nullptr) {
    tally::TallyClient tally = client();
    const ImportContext context{tally, store(), around_, clock_, folder_.path(), kCompany, &progress_, hooks};
    return send ? import_statement(context, input) : check_statement(context, input);
  }

  Recorded around_;
  pipeline::ProgressRecord progress_{clock_};
};

TEST_F(ImportJobTest, TheCheckPostsNothingAndTheImportSendsWhatItSaid) {
  const ImportInput input = statement(60);

  const ImportOutcome checked = run(input, false);
  ASSERT_EQ(checked.end, ImportEnd::checked) << testing::PrintToString(codes(checked.issues));
  EXPECT_TRUE(checked.reachable);
  EXPECT_EQ(around_.reached, kCompany);
  ASSERT_TRUE(checked.plan);
  EXPECT_EQ(checked.plan->company, kCompany);
  EXPECT_EQ(checked.plan->to_import, 60u);
  ASSERT_EQ(checked.plan->invalid.size(), 1u);
  EXPECT_EQ(checked.plan->invalid[0].index, 60);
  ASSERT_EQ(checked.plan->ledgers_to_create.size(), 1u);
  EXPECT_EQ(checked.plan->ledgers_to_create[0].first, "New Party");
  EXPECT_FALSE(checked.send);
  EXPECT_EQ(imports_posted(), 0);
  EXPECT_EQ(around_.book_changes, 0);

  const ImportOutcome sent = run(input, true);
  ASSERT_EQ(sent.end, ImportEnd::sent) << testing::PrintToString(codes(sent.issues));
  ASSERT_TRUE(sent.send);
  EXPECT_EQ(sent.send->landed, Landed::confirmed);
  EXPECT_TRUE(sent.send->reconciled);
  EXPECT_EQ(sent.send->created, 60);
  EXPECT_EQ(sent.send->sent_rows.size(), 60u);
  EXPECT_EQ(sent.send->ledgers_created, std::vector<std::string>{"New Party"});
  EXPECT_EQ(around_.ledger_changes, 1) << "a cached ledger list lacks the new party";
  EXPECT_EQ(around_.book_changes, 1);
  EXPECT_EQ(vouchers_in_books(), 60);

  const ImportOutcome again = run(input, true);
  ASSERT_EQ(again.end, ImportEnd::nothing_to_send) << testing::PrintToString(codes(again.issues));
  EXPECT_EQ(again.plan->duplicates_skipped, 60u);
  EXPECT_EQ(vouchers_in_books(), 60);
}

TEST_F(ImportJobTest, ASendCutShortIsNotConfirmedYetAndTheNextImportFinishesItOnce) {
  const ImportInput input = statement(60);
  // TallyPrime drops the connection ten vouchers into the second batch and stays away.
  pipeline::SendHooks hooks;
  hooks.after_record = [&](int batch) {
    if (batch == 1) sim_.set_fault(sim::Fault::crash_mid_batch(10));
  };
  hooks.after_failed_post = [&](int) { sim_.set_fault(sim::Fault::port_closed()); };

  const ImportOutcome cut = run(input, true, &hooks);
  ASSERT_EQ(cut.end, ImportEnd::sent) << testing::PrintToString(codes(cut.issues));
  EXPECT_EQ(cut.send->landed, Landed::unconfirmed);
  EXPECT_FALSE(cut.send->reconciled);
  EXPECT_GT(cut.send->unconfirmed, 0);
  EXPECT_EQ(static_cast<int>(cut.send->sent_rows.size()), cut.send->created) << "only rows TallyPrime confirmed";

  const ImportOutcome away = run(input, true);
  EXPECT_EQ(away.end, ImportEnd::blocked);
  EXPECT_FALSE(away.reachable);
  EXPECT_FALSE(away.plan) << "nothing was checked";

  sim_.clear_faults();
  const ImportOutcome rest = run(input, true);
  ASSERT_EQ(rest.end, ImportEnd::sent) << testing::PrintToString(codes(rest.issues));
  EXPECT_EQ(rest.send->landed, Landed::confirmed);
  EXPECT_EQ(rest.send->created + static_cast<int>(rest.plan->duplicates_skipped), 60);
  EXPECT_EQ(vouchers_in_books(), 60) << "no voucher twice";
}

// An import reports to its own record only: another job's record is left as it was, and its
// own is inactive again once it returns.
TEST_F(ImportJobTest, AnImportsProgressIsItsOwn) {
  pipeline::ProgressRecord others{clock_};
  std::vector<std::string> seen;
  pipeline::SendHooks hooks;
  hooks.after_park = [&](int) {
    const pipeline::Progress mine = progress_.snapshot();
    seen.push_back(mine.stage + " " + std::to_string(mine.done) + "/" + std::to_string(mine.total));
    EXPECT_FALSE(others.snapshot().at) << "another job's record was written";
  };
  const ImportOutcome sent = run(statement(30), true, &hooks);
  ASSERT_EQ(sent.end, ImportEnd::sent) << testing::PrintToString(codes(sent.issues));
  EXPECT_EQ(seen, (std::vector<std::string>{"Sending vouchers to Tally 0/30", "Sending vouchers to Tally 25/30"}));
  const pipeline::Progress after = progress_.snapshot();
  EXPECT_FALSE(after.active);
  EXPECT_EQ(after.stage, "");
  EXPECT_TRUE(after.at);
}

// A row in the books, one this connector recorded as sent (its voucher since deleted by hand),
// and one the statement repeats: each left out once, under where it was found first.
TEST_F(ImportJobTest, TheCheckCountsEachDuplicateWhereItWasFound) {
  ImportInput input = statement(6);
  voucher::Transaction repeated = input.rows[4];
  repeated.index = static_cast<int>(input.rows.size());
  input.rows.push_back(repeated);
  std::vector<voucher::Transaction> entered{pipeline::testing::statement_rows(6)[0]};
  tally::TallyClient tally = client();
  ASSERT_EQ(tally.import_data(build(entered)).created, 1);
  const std::vector<voucher::Transaction> sent_before{pipeline::testing::statement_rows(6)[1]};
  ASSERT_TRUE(store().record_sent(kCompany, {park(sent_before[0])}, "02-01-2027 10:00", {}));

  const ImportOutcome checked = run(input, false);
  ASSERT_TRUE(checked.plan) << testing::PrintToString(codes(checked.issues));
  EXPECT_EQ(checked.plan->duplicates_skipped, 3u);
  EXPECT_EQ(checked.plan->duplicates_from.in_tally, 1u);
  EXPECT_EQ(checked.plan->duplicates_from.sent_before, 1u);
  EXPECT_EQ(checked.plan->duplicates_from.in_statement, 1u);
  EXPECT_EQ(checked.plan->to_import, 4u);
}

// Which companies TallyPrime has open decides where the vouchers go. A reply to any of those
// reads that is not an answer is never "no company open": the connection check leaves the
// company unknown and says why, and the import stops before posting anything.
TEST_F(ImportJobTest, ACompanyReadWithoutAnAnswerStopsTheImportInTallyPrimesWords) {
  const std::string page = "TallyPrime's reply could not be read (an HTTP 500 page).";
  const struct Case {
    const char* name;
    sim::Fault fault;
    std::string detail;
    bool in_front_unknown;  // the company in front itself could not be read
  } cases[] = {
      {"every request an error page", sim::Fault::http_500(), page, true},
      {"company in front: error page", sim::Fault::spoil_reply("error_page", "$$CurrentCompany"), page, true},
      {"company in front: empty", sim::Fault::spoil_reply("empty", "$$CurrentCompany"),
       "TallyPrime's reply could not be read (an empty reply).", true},
      {"company in front: plain text", sim::Fault::spoil_reply("plain_text", "$$CurrentCompany"),
       "TallyPrime's reply could not be read (plain text, not XML).", true},
      {"companies: cut", sim::Fault::spoil_reply("cut", "OV_Companies"),
       "TallyPrime's reply could not be read (a reply cut short or not well-formed).", false},
      {"companies: refused", sim::Fault::refuse("unknown_request", "OV_Companies"),
       "Unknown Request, cannot be processed", false},
      {"company details: empty", sim::Fault::spoil_reply("empty", "OV_CompanyInfo"),
       "TallyPrime's reply could not be read (an empty reply).", false},
  };
  const ImportInput input = statement(5);
  for (const Case& c : cases) {
    sim_.clear_faults();
    sim_.set_fault(c.fault);
    tally::TallyClient tally = client();
    const TallyReach reach = reach_tally(tally);
    EXPECT_TRUE(reach.reachable) << c.name;
    if (c.in_front_unknown) {
      EXPECT_EQ(reach.company, std::nullopt) << c.name;
      EXPECT_EQ(reach.company_unread, c.detail) << c.name;
    }

    const ImportOutcome sent = run(input, true);
    EXPECT_EQ(sent.end, ImportEnd::blocked) << c.name;
    EXPECT_EQ(codes(sent.issues), std::vector<std::string>{"COMPANIES_NOT_READ"}) << c.name;
    ASSERT_FALSE(sent.issues.empty()) << c.name;
    EXPECT_EQ(sent.issues[0].title, "Tally's answer about its companies could not be read");
    EXPECT_EQ(sent.issues[0].detail, c.detail) << c.name;
    EXPECT_EQ(imports_posted(), 0) << c.name;
  }
  sim_.clear_faults();
  EXPECT_EQ(run(input, true).end, ImportEnd::sent);
}

}  // namespace
}  // namespace ov::jobs
