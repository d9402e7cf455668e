// The reconciliation jobs against the gateway simulator's books fixture: the register is read
// once and edits patch the cache; a write is verified and undone; a ledger list or register
// that TallyPrime did not answer leaves the lines unknown, and nothing is matched against them.
#include "jobs/reconcile.h"

#include <gtest/gtest.h>

#include "app/temp_folder.h"
#include "books_around.h"
#include "books/statement_rows.h"
#include "jobs/recon_statement.h"
#include "tools/tally_sim/tally_sim.h"

namespace ov::jobs {
namespace {

constexpr const char* kKapoor = "Kapoor Textiles";
constexpr const char* kHdfc = "HDFC Bank";
const std::string kVoucher1 = "OVC-20240701093000-0a1b2c3d-1";  // on HDFC Bank, 02-07-2024
const std::string kVoucher2 = "OVC-20240701093000-0a1b2c3d-2";  // on HDFC Bank, 03-07-2024

// The lists read straight from TallyPrime, the company the fixture has in front.
class Lists final : public ReconLists {
 public:
  std::string known_company() override { return kKapoor; }
  tally::Outcome<std::vector<tally::LedgerEntry>> ledgers(tally::TallyClient& client) override {
    return client.list_ledgers();
  }
  tally::Outcome<std::vector<tally::VoucherTypeEntry>> voucher_types(tally::TallyClient& client) override {
    return client.list_voucher_types();
  }
};

class ReconcileJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_.load_fixture_file(sim::TallySimulator::fixture_path("books"));
    sim_.start();
    books_.emplace(sim_.port(), kKapoor);
    context_.emplace(ReconContext{*books_, lists_, cache_, statements_, store_});
  }

  using Snapshot = std::shared_ptr<const ReconSnapshot>;

  Snapshot lines(bool refresh = false) {
    auto got = reconciliation_lines(*context_, refresh);
    EXPECT_TRUE(std::holds_alternative<Snapshot>(got));
    return std::holds_alternative<Snapshot>(got) ? std::get<Snapshot>(got) : nullptr;
  }

  static std::string bankers_date(const ReconSnapshot& snapshot, const std::string& remote_id) {
    for (const tally::ReconLine& l : snapshot.lines->lines)
      if (l.remoteId == remote_id && l.bank == kHdfc) return l.bankersDate;
    return "<no line>";
  }

  static LineEdit date_edit(const std::string& bank_date, const std::string& remote_id = kVoucher1,
                            const std::string& date = "20240702") {
    return {remote_id, kHdfc, date, bank_date, std::nullopt, std::nullopt, std::nullopt};
  }

  // A statement of HDFC Bank with one row on the day of the fixture's first voucher.
  static std::shared_ptr<const books::Statement> statement() {
    const Json smart_data{{"headers", {"Date", "Narration", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"}},
                          {"rows", {{"05/07/24", "NEFT CR-SHARMA", "", "15,000.00", "1,15,000.00"}}}};
    return std::make_shared<const books::Statement>(books::read_statement(smart_data));
  }

  int register_reads() const { return sim_.count_requests(sim::RequestKind::report); }

  app::testing::TempFolder folder_;
  sim::TallySimulator sim_;
  app::Store store_{folder_.path() / "state.json"};
  double now_ = 1000.0;
  ReconCache cache_{[this] { return now_; }};
  ReconStatements statements_;
  Lists lists_;
  std::optional<testing::BooksAround> books_;
  std::optional<ReconContext> context_;
};

TEST_F(ReconcileJobTest, TheRegisterIsReadOnceAndAnEditIsVerifiedPatchedAndUndone) {
  const Snapshot first = lines();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->lines_known());
  EXPECT_EQ(first->company, kKapoor);
  EXPECT_EQ(first->lines->lines.size(), 14u);
  EXPECT_EQ(bankers_date(*first, kVoucher1), "");
  ASSERT_TRUE(lines());
  EXPECT_EQ(register_reads(), 1);
  EXPECT_EQ(books_->sections, 1) << "a fresh snapshot is answered without the busy lock";

  const auto edited = edit_lines(*context_, {date_edit("05-07-2024")});
  ASSERT_TRUE(std::holds_alternative<EditsOutcome>(edited));
  const EditsOutcome& done = std::get<EditsOutcome>(edited);
  EXPECT_EQ(done.applied, 1);
  EXPECT_EQ(done.results[0].wanted, "20240705");
  EXPECT_NE(done.run_id, 0);
  sim_.clear_requests();
  EXPECT_EQ(bankers_date(*lines(), kVoucher1), "20240705") << "the cache shows what TallyPrime read back";
  EXPECT_EQ(register_reads(), 0);

  const auto undone = undo_reconciliation(*context_, done.run_id);
  ASSERT_TRUE(std::holds_alternative<ReconUndoOutcome>(undone));
  EXPECT_EQ(std::get<ReconUndoOutcome>(undone).edited.applied, 1);
  EXPECT_EQ(bankers_date(*lines(true), kVoucher1), "") << "TallyPrime holds the earlier date again";
  const auto again = undo_reconciliation(*context_, done.run_id);
  ASSERT_TRUE(std::holds_alternative<ReconRefused>(again));
  EXPECT_EQ(std::get<ReconRefused>(again).why, ReconRefusal::run_undone);

  sim_.clear_requests();
  lines();
  EXPECT_EQ(register_reads(), 0);
  now_ += RECON_MAX_AGE;
  lines();
  EXPECT_EQ(register_reads(), 1) << "a snapshot RECON_MAX_AGE old is read again";
}

// An edit posted and never read back may have changed the books: it is unknown, not failed, and
// the cached lines are no longer trusted. One refused before posting changed nothing.
TEST_F(ReconcileJobTest, AnEditCutShortIsUnknownAndOneRefusedBeforePostingChangedNothing) {
  ASSERT_TRUE(lines());
  const auto refused = edit_lines(*context_, {date_edit("01-07-2024")});  // before the voucher's date
  ASSERT_TRUE(std::holds_alternative<EditsOutcome>(refused));
  EXPECT_EQ(std::get<EditsOutcome>(refused).results[0].fate, EditFate::not_made);
  EXPECT_EQ(books_->book_changes, 0);
  EXPECT_NE(cache_.fresh(kKapoor), nullptr);

  // Voucher 2 holds 04-07-2024: the check, the read and the clearing post go through, then the
  // read that would set the new date and verify it is cut.
  sim_.set_fault(sim::Fault::cut_after(3));
  const auto cut = edit_lines(*context_, {date_edit("06-07-2024", kVoucher2, "20240703")});
  sim_.clear_faults();
  ASSERT_TRUE(std::holds_alternative<EditsOutcome>(cut));
  const EditsOutcome& outcome = std::get<EditsOutcome>(cut);
  EXPECT_EQ(outcome.applied, 0);
  EXPECT_EQ(outcome.results[0].fate, EditFate::unknown) << outcome.results[0].error;
  EXPECT_EQ(books_->book_changes, 1);
  EXPECT_EQ(cache_.fresh(kKapoor), nullptr) << "the next look reads the register again";
}

// A refused or unreadable list is no list of nothing: a company that seemed to have no banks
// or no lines would have every statement row matched as missing from the books.
TEST_F(ReconcileJobTest, ABooksReadWithoutAnAnswerLeavesTheLinesUnknown) {
  struct Case {
    const char* what;
    sim::Fault fault;
  };
  const Case cases[] = {
      {"register refused", sim::Fault::refuse("desc_not_found", "Voucher Register")},
      {"register cut short", sim::Fault::spoil_reply("cut", "Voucher Register")},
      {"ledger list refused", sim::Fault::refuse("unknown_request", "OV_Ledgers")},
      {"ledger list an error page", sim::Fault::spoil_reply("error_page", "OV_Ledgers")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.set_fault(c.fault);
    const Snapshot unknown = lines();
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->lines_known());
    EXPECT_FALSE(unknown->note.empty());
    EXPECT_TRUE(unknown->lines->lines.empty());
    EXPECT_EQ(cache_.fresh(kKapoor), nullptr) << "an unknown read is not kept";

    const auto matched = match_bank_statement(*context_, kHdfc, statement());
    ASSERT_TRUE(std::holds_alternative<ReconRefused>(matched));
    EXPECT_EQ(std::get<ReconRefused>(matched).why, ReconRefusal::lines_unknown);
    const auto brs = reconciliation_statement(*context_, kHdfc, "31-07-2024");
    ASSERT_TRUE(std::holds_alternative<ReconRefused>(brs));
    EXPECT_EQ(std::get<ReconRefused>(brs).why, ReconRefusal::lines_unknown);
    sim_.clear_faults();
  }
  const auto matched = match_bank_statement(*context_, kHdfc, statement());
  ASSERT_TRUE(std::holds_alternative<StatementMatch>(matched));
  EXPECT_FALSE(std::get<StatementMatch>(matched).lines.empty());
}

TEST_F(ReconcileJobTest, NothingIsReadOrWrittenWhileTallyPrimeIsAway) {
  sim_.set_fault(sim::Fault::port_closed());
  const auto edited = edit_lines(*context_, {date_edit("05-07-2024")});
  ASSERT_TRUE(std::holds_alternative<ReconRefused>(edited));
  EXPECT_EQ(std::get<ReconRefused>(edited).why, ReconRefusal::not_reachable);
  const auto listed = reconciliation_lines(*context_, false);
  ASSERT_TRUE(std::holds_alternative<ReconRefused>(listed));
  EXPECT_EQ(std::get<ReconRefused>(listed).why, ReconRefusal::not_reachable);
  sim_.clear_faults();
  EXPECT_EQ(sim_.count_requests(sim::RequestKind::import), 0);
  EXPECT_EQ(statements_.run(kKapoor, 1), std::nullopt) << "no run was recorded";
}

}  // namespace
}  // namespace ov::jobs
