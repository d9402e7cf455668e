// The connector learns a company's ledgers from confirmed imports, through a real bridge
// against the gateway simulator: what teaches, what the next prepare proposes with its source,
// the list of lessons and forgetting them.
#include <gmock/gmock.h>

#include "app/store.h"
#include "gateway_proxy.h"
#include "import_fixture.h"
#include "tally/import_replies.h"

namespace ov::bridge::testing {
namespace {

// Three payments to the same payee in `month` (two digits, within the company's period), each
// with its own reference and amount, and a receipt from a party the company knows.
std::vector<StatementLine> month_lines(const std::string& month, int seed) {
  std::vector<StatementLine> lines;
  for (int i = 0; i < 3; ++i)
    lines.push_back({"0" + std::to_string(2 + i) + "/" + month + "/24",
                     "UPI/ZOMATO/4" + std::to_string(seed * 1000 + i) + "/ORDER", 250.0 + seed + i, 0});
  lines.push_back({"09/" + month + "/24", "NEFT CR-GUPTA ENTERPRISES-REF " + std::to_string(seed), 0, 5000.0 + seed});
  return lines;
}

// The grid's mapping for `prepared` as the window sends it: every row with the ledger and
// voucher type shown, the payee's rows moved to `ledger`.
Json mapping_moving_payee(const Json& prepared, const std::string& ledger) {
  Json mapping = Json::object();
  for (const auto& row : prepared["rows"]) {
    const bool payee = row["narration"].get<std::string>().find("ZOMATO") != std::string::npos;
    mapping[std::to_string(row["index"].get<int>())] =
        Json{{"ledger", payee ? Json(ledger) : row["ledger"]}, {"voucherType", row["voucherType"]}};
  }
  return mapping;
}

// `text` with every digit made "9": the shape of a date or time, compared without a regular
// expression (GoogleTest's matcher on Windows reads neither classes nor counts).
std::string digits_as_nines(std::string text) {
  for (char& c : text)
    if (c >= '0' && c <= '9') c = '9';
  return text;
}

class LearnedRoutesTest : public ImportTest {
 protected:
  // Prepares July's statement and sends it with the payee moved to `ledger`.
  Json send_july(const std::string& ledger, bool dry_run = false) {
    const Json smart = smart_data(month_lines("07", 1));
    const Json prepared = prepare(statement_body(smart));
    return import(statement_body(smart, {{"mapping", mapping_moving_payee(prepared, ledger)}, {"dryRun", dry_run}}));
  }
  Json august_row(int index) { return prepare(statement_body(smart_data(month_lines("08", 2))))["rows"][index]; }
};

TEST_F(LearnedRoutesTest, AConfirmedImportTeachesAndTheNextMonthGetsTheLearnedLedger) {
  Json before = august_row(0);
  EXPECT_EQ(before["ledger"], "Bank Transfer");
  EXPECT_EQ(before["source"], "rule");
  EXPECT_EQ(before["sourceText"], "new ledger for transfers");
  EXPECT_EQ(august_row(3)["sourceText"], "named in the narration");

  const Json sent = send_july("Printing & Stationery");
  ASSERT_EQ(sent["created"], 4) << sent.dump();
  const std::vector<app::Lesson> lessons = store_->lessons(kCompany);
  ASSERT_EQ(lessons.size(), 1u);  // the party's row kept what the rules proposed
  EXPECT_EQ(lessons[0].core, "upi zomato order");
  EXPECT_TRUE(lessons[0].is_debit);
  EXPECT_EQ(lessons[0].count, 3);

  const Json after = august_row(1);
  EXPECT_EQ(after["ledger"], "Printing & Stationery");
  EXPECT_EQ(after["voucherType"], "Payment");
  EXPECT_EQ(after["source"], "learned");
  EXPECT_EQ(after["sourceText"], "learned from 3 earlier rows");
  EXPECT_EQ(after["lesson"], Json({{"core", "upi zomato order"}, {"isDebit", true}}));
  EXPECT_EQ(after["rules"]["ledger"], "Bank Transfer");
  EXPECT_EQ(after["rules"]["sourceText"], "new ledger for transfers");
  EXPECT_EQ(august_row(3)["source"], "ledger");

  // Money in with the same narration is another kind of row.
  std::vector<StatementLine> refund = {{"05/08/24", "UPI/ZOMATO/499/ORDER", 0, 120}};
  EXPECT_EQ(prepare(statement_body(smart_data(refund)))["rows"][0]["source"], "rule");
}

TEST_F(LearnedRoutesTest, ADryRunOrARejectedBatchTeachesNothing) {
  const Json checked = send_july("Printing & Stationery", true);
  EXPECT_EQ(checked["dryRun"], true);
  EXPECT_TRUE(store_->lessons(kCompany).empty());

  GatewayProxy proxy(tally_.port());
  ASSERT_TRUE(store_->set_tally_port(proxy.port()));
  proxy.answer_once("<VOUCHER", tally::testing::import_reply(0, 4, 0));
  const Json rejected = send_july("Printing & Stationery");
  EXPECT_EQ(rejected["created"], 0) << rejected.dump();
  EXPECT_TRUE(store_->lessons(kCompany).empty());
  EXPECT_EQ(august_row(0)["source"], "rule");
}

TEST_F(LearnedRoutesTest, ARenamedLedgerIsNotProposed) {
  ASSERT_EQ(send_july("Printing & Stationery")["created"], 4);
  const Json renamed = post_json("/api/tally/ledger", {{"name", "Printing & Stationery"},
                                                       {"parent", "Office Expenses"},
                                                       {"newName", "Stationery"}});
  ASSERT_EQ(renamed["ok"], true) << renamed.dump();
  const Json row = august_row(0);
  EXPECT_EQ(row["ledger"], "Bank Transfer");
  EXPECT_EQ(row["source"], "rule");
  EXPECT_EQ(store_->lessons(kCompany).size(), 1u);  // kept, should the name come back
}

TEST_F(LearnedRoutesTest, TheListShowsTheLessonsAndForgettingOneGoesBackToTheRules) {
  ASSERT_EQ(send_july("Printing & Stationery")["created"], 4);
  const Json list = get_json("/api/learned");
  EXPECT_EQ(list["ok"], true);
  EXPECT_EQ(list["company"], kCompany);
  ASSERT_EQ(list["lessons"].size(), 1u);
  const Json lesson = list["lessons"][0];
  EXPECT_EQ(lesson["core"], "upi zomato order");
  EXPECT_EQ(lesson["direction"], "debit");
  EXPECT_EQ(lesson["ledger"], "Printing & Stationery");
  EXPECT_EQ(lesson["count"], 3);
  EXPECT_EQ(lesson["sourceText"], "learned from 3 earlier rows");
  EXPECT_EQ(digits_as_nines(lesson["last"].get<std::string>()), "99-99-9999 99:99");
  EXPECT_EQ(get_json("/api/learned?company=Another%20Company")["lessons"], Json::array());

  // The company's name in another letter case finds the same lessons.
  const Json forgot = post_json("/api/learned/forget", {{"company", "SHARMA & SONS TRADERS"},
                                                        {"lessons", {{{"core", "upi zomato order"}, {"isDebit", true}}}}});
  EXPECT_EQ(forgot["ok"], true);
  EXPECT_EQ(forgot["forgotten"], 1);
  EXPECT_TRUE(store_->lessons(kCompany).empty());
  EXPECT_EQ(august_row(0)["source"], "rule");
  EXPECT_EQ(post_json("/api/learned/forget", {{"lessons", "all"}}, 422)["ok"], false);
}

// Only corrections teach: a lesson kept as proposed, or the same statement sent again, counts
// nothing; a correction replaces the lesson at once; choosing the rules against it retracts it.
TEST_F(LearnedRoutesTest, OnlyCorrectionsTeachAndTheLatestWinsAtOnce) {
  ASSERT_EQ(send_july("Printing & Stationery")["created"], 4);
  const Json again = send_july("Printing & Stationery");
  EXPECT_EQ(again["created"], 0) << again.dump();
  const Json august = smart_data(month_lines("08", 2));
  Json prepared = prepare(statement_body(august));
  ASSERT_EQ(import(statement_body(august, {{"mapping", mapping_moving_payee(prepared, "Printing & Stationery")}}))["created"], 4);
  EXPECT_EQ(store_->lessons(kCompany).at(0).count, 3);

  const Json september = smart_data(month_lines("09", 3));
  prepared = prepare(statement_body(september));
  EXPECT_EQ(prepared["rows"][0]["sourceText"], "learned from 3 earlier rows");
  ASSERT_EQ(import(statement_body(september, {{"mapping", mapping_moving_payee(prepared, "Telephone & Internet")}}))["created"], 4);
  const Json october = smart_data(month_lines("10", 4));
  prepared = prepare(statement_body(october));
  EXPECT_EQ(prepared["rows"][0]["ledger"], "Telephone & Internet");
  EXPECT_EQ(prepared["rows"][0]["sourceText"], "learned from 3 earlier rows");

  ASSERT_EQ(import(statement_body(october, {{"mapping", mapping_moving_payee(prepared, "Bank Transfer")}}))["created"], 4);
  EXPECT_TRUE(store_->lessons(kCompany).empty());
}

}  // namespace
}  // namespace ov::bridge::testing
