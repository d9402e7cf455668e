// /api/prepare and /api/preview through a real bridge: the review grid, its duplicate marks and
// suggestions, and what they answer when TallyPrime is closed or busy.
#include <gmock/gmock.h>

#include <future>
#include <regex>

#include "app/store.h"
#include "import_fixture.h"
#include "tools/tally_sim/tally_sim.h"
#include "util/file.h"

namespace ov::bridge::testing {
namespace {

class ImportReviewTest : public ImportTest {};

Json row_at(const Json& grid, int index) { return grid["rows"][static_cast<size_t>(index)]; }

TEST_F(ImportReviewTest, TheSampleStatementGivesAFullGrid) {
  const Json grid = prepare(statement_body(sample_statement()));
  EXPECT_EQ(grid["ok"], true);
  EXPECT_EQ(grid["company"], kCompany);
  EXPECT_EQ(grid["dedupeChecked"], true);
  EXPECT_EQ(grid["dedupeNote"], "");
  EXPECT_EQ(grid["summary"], Json({{"total", 329}, {"valid", 328}, {"duplicates", 4}, {"invalid", 1}, {"ready", 324}}));
  EXPECT_EQ(grid["rows"].size(), 329u);
  EXPECT_THAT(grid["voucherTypes"], ::testing::Contains("Bank Payment"));
  EXPECT_EQ(grid["voucherTypeParents"]["Bank Payment"], "Payment");
  EXPECT_THAT(grid["groups"], ::testing::Contains("Bank Current Accounts"));
  EXPECT_EQ(grid["ledgers"][0].size(), 2u);  // name and parent

  // The opening balance has no amount of its own.
  EXPECT_EQ(row_at(grid, 0), Json({{"index", 0},         {"srNo", 1},        {"date", "01-07-2024"},
                                   {"tallyDate", "20240701"}, {"narration", "OPENING BALANCE"},
                                   {"reference", ""},     {"amount", 0.0},     {"direction", ""},
                                   {"voucherType", ""},   {"ledger", ""},      {"category", ""},
                                   {"newLedgerGroup", ""}, {"partyGroup", ""}, {"source", ""},
                                   {"sourceText", ""},    {"lesson", nullptr}, {"rules", nullptr},
                                   {"duplicate", false},
                                   {"dupSource", ""},     {"dupWhen", ""},     {"valid", false},
                                   {"derived", false},    {"reason", "no debit or credit amount"},
                                   {"include", false}}));
  const Json salary = row_at(grid, 1);
  EXPECT_EQ(salary["srNo"], 2);
  EXPECT_EQ(salary["amount"], 18000.0);
  EXPECT_EQ(salary["direction"], "debit");
  EXPECT_EQ(salary["voucherType"], "Payment");
  EXPECT_EQ(salary["ledger"], "Salary");
  EXPECT_EQ(salary["sourceText"], "your ledger for salaries");
  EXPECT_EQ(salary["reference"], "KVCBN30726486437");
  EXPECT_EQ(salary["include"], true);

  int in_books = 0, derived = 0, known_party = 0;
  for (const auto& row : grid["rows"]) {
    if (row["dupSource"] == "tally") {
      ++in_books;
      EXPECT_EQ(row["include"], false);
    }
    derived += row["derived"] == true;
    if (row["narration"].get<std::string>().find("KUMAR SUPPLIERS") != std::string::npos) {
      EXPECT_EQ(row["ledger"], "Kumar Suppliers") << row.dump();
      ++known_party;
    }
  }
  EXPECT_EQ(in_books, 4);
  EXPECT_EQ(derived, 1);
  EXPECT_GT(known_party, 0);
}

TEST_F(ImportReviewTest, ARepeatedLineIsMarkedAsADuplicateOfTheBatch) {
  std::vector<StatementLine> lines = party_lines(8);
  lines[7] = lines[3];
  const Json grid = prepare(statement_body(smart_data(lines)));
  EXPECT_EQ(row_at(grid, 3)["duplicate"], false);
  EXPECT_EQ(row_at(grid, 7)["duplicate"], true);
  EXPECT_EQ(row_at(grid, 7)["dupSource"], "batch");
  EXPECT_EQ(row_at(grid, 7)["include"], false);
  EXPECT_EQ(grid["summary"]["ready"], 7);
  EXPECT_EQ(grid["summary"]["duplicates"], 1);
}

// Rows this connector sent show as "local" with the time they were recorded, unless the Day
// Book shows them, which comes first. The February rows lie outside the period TallyPrime shows.
TEST_F(ImportReviewTest, RowsSentBeforeAreMarkedByWhereTheyWereFound) {
  std::vector<StatementLine> lines = party_lines(4);
  for (auto& line : party_lines(4, [](int i) { return std::to_string(10 + i) + "/02/24"; })) lines.push_back(line);
  const Json body = statement_body(smart_data(lines));
  ASSERT_EQ(import(body)["created"], 8);

  const Json grid = prepare(body);
  const std::regex recorded("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(row_at(grid, i)["dupSource"], "tally") << i;
    EXPECT_EQ(row_at(grid, i)["dupWhen"], "") << i;
  }
  for (int i = 4; i < 8; ++i) {
    EXPECT_EQ(row_at(grid, i)["dupSource"], "local") << i;
    EXPECT_TRUE(std::regex_match(row_at(grid, i)["dupWhen"].get<std::string>(), recorded)) << i;
  }
  EXPECT_EQ(grid["summary"]["ready"], 0);
}

TEST_F(ImportReviewTest, AVoucherEnteredInTallyLessTdsIsFoundByItsBankLine) {
  // Paid from the bank 9,000 against fees of 10,000 less TDS: the voucher's own amount is the
  // fees', the statement shows the bank's.
  Json fixture = Json::parse(*util::read_file(sim::TallySimulator::fixture_path("trading")));
  fixture["companies"][0]["ledgers"].push_back({{"name", "Professional Fees"}, {"parent", "Indirect Expenses"}});
  fixture["companies"][0]["ledgers"].push_back({{"name", "TDS on Professional Fees"}, {"parent", "Duties & Taxes"}});
  fixture["companies"][0]["vouchers"].push_back(
      {{"date", "20240710"},
       {"voucherType", "Payment"},
       {"narration", "NEFT DR-RAO ASSOCIATES-FEES JUNE"},
       {"partyLedger", "Professional Fees"},
       {"ledgerEntries",
        {{{"ledger", "Professional Fees"}, {"amount", -10000.0}},
         {{"ledger", "TDS on Professional Fees"}, {"amount", 1000.0}},
         {{"ledger", kBank}, {"amount", 9000.0}}}}});
  tally_.load_fixture(fixture);
  const Json grid = prepare(statement_body(smart_data({{"10/07/24", "NEFT DR-RAO ASSOCIATES-FEES JUNE", 9000, 0},
                                                       {"11/07/24", "NEFT DR-RAO ASSOCIATES-FEES JULY", 9000, 0}})));
  EXPECT_EQ(row_at(grid, 0)["dupSource"], "tally") << grid.dump();
  EXPECT_EQ(row_at(grid, 1)["dupSource"], "") << "only the voucher's own row is in the books";
  EXPECT_EQ(grid["summary"]["ready"], 1);
}

TEST_F(ImportReviewTest, PrepareWithTallyClosedStillProposes) {
  tally_.set_fault(sim::Fault::port_closed());
  const Json grid = prepare(statement_body(sample_statement()));
  EXPECT_EQ(grid["ok"], true);
  EXPECT_TRUE(grid["company"].is_null());
  EXPECT_EQ(grid["ledgers"], Json::array());
  EXPECT_EQ(grid["groups"], Json::array());
  EXPECT_EQ(grid["voucherTypes"], Json({"Payment", "Receipt", "Contra", "Journal"}));
  EXPECT_EQ(grid["dedupeChecked"], false);
  EXPECT_EQ(grid["dedupeNote"], "Tally is not connected, so duplicates were not checked.");
  EXPECT_EQ(grid["summary"]["duplicates"], 0);
  EXPECT_EQ(row_at(grid, 1)["ledger"], "Salary");
  EXPECT_EQ(get_json("/api/state")["tally"]["reachable"], false);
}

TEST_F(ImportReviewTest, PreviewSummarisesWhatWouldGo) {
  const Json preview = post_json("/api/preview", statement_body(sample_statement(), {{"bankLedger", "Kaveri Commercial Bank"}}));
  EXPECT_EQ(preview["ok"], true);
  EXPECT_EQ(preview["total"], 329);
  EXPECT_EQ(preview["valid"], 328);
  EXPECT_EQ(preview["invalid"], Json::array({{{"index", 0}, {"date", "01/07/24"}, {"narration", "OPENING BALANCE"},
                                              {"reason", "no debit or credit amount"}}}));
  EXPECT_EQ(preview["toImport"], 324);
  EXPECT_EQ(preview["duplicates"], 4);
  EXPECT_EQ(preview["dedupeChecked"], true);
  EXPECT_EQ(preview["missingLedgers"], Json({"Kaveri Commercial Bank", "Suspense"}));
  ASSERT_EQ(preview["sample"].size(), 10u);
  EXPECT_EQ(preview["sample"][0], Json({{"date", "20240701"},
                                        {"narration", "NEFT DR-SBIN0002310-ANIL YADAV-SALARY JUL 2024-KVCBN30726486437"},
                                        {"amount", 18000.0},
                                        {"type", "Payment"}}));

  const Json known = post_json("/api/preview", statement_body(sample_statement(), {{"bankLedger", " hdfc BANK "},
                                                                                    {"contraLedger", "Salary"}}));
  EXPECT_EQ(known["missingLedgers"], Json::array());
}

TEST_F(ImportReviewTest, PreviewWithTallyClosedListsNothingMissingAndDoesNotCheck) {
  tally_.set_fault(sim::Fault::port_closed());
  const Json preview = post_json("/api/preview", statement_body(smart_data(party_lines(12))));
  EXPECT_EQ(preview["dedupeChecked"], false);
  EXPECT_EQ(preview["toImport"], 12);
  EXPECT_EQ(preview["missingLedgers"], Json::array());
}

// Prepare waits for a job that holds the busy lock; preview and the progress poll do not.
TEST_F(ImportReviewTest, OnlyPrepareWaitsForARunningJob) {
  const Json body = statement_body(smart_data(party_lines(3)));
  std::unique_lock<BusyLock> job(state_->busy());
  auto prepared = std::async(std::launch::async, [&] { return prepare(body); });
  EXPECT_EQ(post_json("/api/preview", body)["toImport"], 3);
  EXPECT_TRUE(get_json("/api/import/progress").contains("active"));
  EXPECT_EQ(prepared.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  job.unlock();
  EXPECT_EQ(prepared.get()["summary"]["ready"], 3);
}

TEST_F(ImportReviewTest, TheStatementRoutesAskForASignInWhenTheServiceRequiresOne) {
  service_.set_config(sim::ServiceSimulator::default_config());
  state_->refresh_config();
  const Json body = statement_body(smart_data(party_lines(2)));
  for (const char* path : {"/api/prepare", "/api/preview", "/api/import"}) {
    const Json refused = post_json(path, body, 401);
    EXPECT_EQ(refused["code"], "login_required") << path;
  }
  get_json("/api/import/progress", 200);
  EXPECT_EQ(imports_posted(), 0);
}

}  // namespace
}  // namespace ov::bridge::testing
