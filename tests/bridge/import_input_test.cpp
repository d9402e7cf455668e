// Bad input to the import routes: bodies of the wrong types are refused before anything runs;
// anything that fits the types but not a statement becomes invalid rows or issues, and never
// a write to TallyPrime without a record of it.
#include <gmock/gmock.h>

#include <cmath>
#include <map>

#include "app/store.h"
#include "import_fixture.h"

namespace ov::bridge::testing {
namespace {

using ::testing::Contains;

class ImportInputTest : public ImportTest {};

TEST_F(ImportInputTest, BodiesOfTheWrongTypesAreRefusedBeforeTheRouteRuns) {
  const Json good = statement_body(smart_data(party_lines(2)));
  struct Case {
    const char* name;
    const char* member;
    Json value;  // null here removes the member
  };
  const Case cases[] = {
      {"no Smart Data", "smartData", nullptr},
      {"Smart Data a list", "smartData", Json::array({1, 2})},
      {"rows a text", "smartData", {{"headers", Json::array()}, {"rows", "01/07/24,UPI,100"}}},
      {"a row that is not a list", "smartData", {{"rows", Json::array({Json::array({"01/07/24"}), 5})}}},
      {"a header that is not a text", "smartData", {{"headers", Json::array({"Date", 7})}, {"rows", Json::array()}}},
      {"no bank ledger", "bankLedger", nullptr},
      {"bank ledger a number", "bankLedger", 42},
      {"from date a number", "fromDate", 20240701},
      {"mapping a list", "mapping", Json::array({{{"include", false}}})},
      {"dry run a text", "dryRun", "yes"},
      {"ledger creation a number", "autoCreateLedgers", 0},
      {"skipping duplicates null", "skipDuplicates", nullptr},
  };
  for (const auto& c : cases) {
    Json body = good;
    if (c.value.is_null() && std::string(c.member) != "skipDuplicates")
      body.erase(c.member);
    else
      body[c.member] = c.value;
    for (const char* path : {"/api/prepare", "/api/import"}) {
      if (std::string(path) == "/api/prepare" &&
          (std::string(c.member) == "mapping" || std::string(c.member) == "dryRun" ||
           std::string(c.member) == "autoCreateLedgers" || std::string(c.member) == "skipDuplicates"))
        continue;  // members prepare does not read
      const Json refused = post_json(path, body, 422);
      EXPECT_EQ(refused["ok"], false) << c.name << " " << path;
      EXPECT_FALSE(refused["detail"].empty()) << c.name << " " << path;
    }
  }
  EXPECT_EQ(imports_posted(), 0);
  post_json("/api/prepare", good, 200);
}

TEST_F(ImportInputTest, RowsOfStrangeShapesBecomeInvalidRows) {
  const Json smart{{"headers", {"Date", "Narration", "Withdrawal", "Deposit", "Balance"}},
                   {"rows",
                    {Json::array(),
                     {nullptr, nullptr, nullptr},
                     {"01/07/24"},
                     {{{"a", 1}}, {1, 2}, true, 5.5, nullptr},
                     {"31/02/24", "NEFT ACME", "100.00", "", ""},
                     {"not a date", "UPI", "abc", "", ""},
                     {"01/07/24", "UPI X", "1e400", "", ""},
                     {"02/07/24", "UPI Y", "", "", "", "", "", "", "extra cells"},
                     {20240703, 12345, -500, nullptr, 1000}}}};
  const Json grid = prepare(statement_body(smart));
  EXPECT_EQ(grid["ok"], true);
  ASSERT_EQ(grid["rows"].size(), 9u);
  for (const auto& row : grid["rows"]) {
    if (row["valid"] == true) continue;
    EXPECT_FALSE(row["reason"].get<std::string>().empty()) << row.dump();
    EXPECT_EQ(row["include"], false);
    EXPECT_EQ(row["amount"], 0.0);
  }
  const Json reply = import(statement_body(smart));
  EXPECT_EQ(reply["invalidSkipped"].get<int>() + reply["toImport"].get<int>(), 9) << reply.dump();
  expect_every_voucher_accounted_for();
}

TEST_F(ImportInputTest, MappingEditsOfTheWrongTypesAreRefusedAndKeysThatNameNoRowIgnored) {
  const Json smart = smart_data(party_lines(4));
  struct Case {
    const char* label;
    Json mapping;
    const char* member;  // where the problem is named
  } refused[] = {
      {"a ledger that is a number", {{"3", {{"ledger", 5}}}}, "ledger"},
      {"include as text", {{"0", {{"include", "no"}}}}, "include"},
      {"a voucher type that is an object", {{"1", {{"voucherType", Json::object()}}}}, "voucherType"},
      {"an edit that is not an object", {{"2", "not an object"}}, "2"},
  };
  for (const Case& c : refused) {
    const Json reply = post_json("/api/import", statement_body(smart, {{"mapping", c.mapping}}), 422);
    ASSERT_FALSE(reply["detail"].empty()) << c.label;
    EXPECT_EQ(reply["detail"][0]["loc"].back(), c.member) << c.label << ": " << reply.dump();
  }
  EXPECT_EQ(imports_posted(), 0);

  const Json mapping{{"abc", {{"include", false}}},  // not an index
                     {"-1", {{"include", false}}},
                     {"03", {{"include", false}}},
                     {"1", {{"amount", Json::array({1})}}},
                     {"3", {{"ledger", "Kumar Suppliers"}, {"narration", nullptr}}}};
  const Json sent = import(statement_body(smart, {{"mapping", mapping}}));
  EXPECT_EQ(sent["created"], 4) << sent.dump();
  const auto records = store_->vouchers(kCompany);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].amount, 1007.25);  // the amount [1] changed nothing
  EXPECT_EQ(records[3].ledger, "Kumar Suppliers");
}

TEST_F(ImportInputTest, AnAmountTooLargeIsAnInvalidRowAndTheOtherRowsGoWithTheAccountantsNegativeReadAndC1Cleaned) {
  Json smart = smart_data(party_lines(25));
  Json& rows = smart["rows"];
  rows[3][4] = "1e307";     // a withdrawal no bank has
  rows[3][6] = "";
  rows[5][4] = "(250.00)";  // the accountant's negative
  rows[5][6] = "";
  rows[7][1] = "NEFT DR\u0085KUMAR\u009D SUPPLIERS-INV 1007";
  const Json reply = import(statement_body(smart));
  EXPECT_EQ(reply["created"], 24) << reply.dump();
  EXPECT_EQ(reply["invalidSkipped"], 1);
  EXPECT_FALSE(reply.dump().find("NaN") != std::string::npos) << reply.dump();

  std::map<std::string, double> sent;  // narration -> amount of the connector's vouchers
  const Json books = tally_.books(kCompany);
  for (const Json& v : books["vouchers"])
    if (v["remoteId"].get<std::string>().starts_with("OVC-"))
      sent[v["narration"]] = std::fabs(v["ledgerEntries"][0]["amount"].get<double>());
  EXPECT_EQ(sent.size(), 24u);
  EXPECT_EQ(sent[rows[5][1].get<std::string>()], 250.0);
  EXPECT_EQ(sent.count("NEFT DR KUMAR SUPPLIERS-INV 1007"), 1u) << "NEXT LINE a space, U+009D gone";
  expect_every_voucher_accounted_for();
}

TEST_F(ImportInputTest, ADateFarAheadIsRefusedBeforeAnythingIsSent) {
  Json smart = smart_data(party_lines(3));
  smart["rows"][1][0] = "31/12/9999";
  const Json reply = import(statement_body(smart));
  EXPECT_EQ(reply["blocked"], true) << reply.dump();
  const Json issue = issue_of(reply, "DATE_FAR_AHEAD");
  ASSERT_FALSE(issue.is_null()) << reply.dump();
  EXPECT_EQ(issue["rows"], Json::array({2}));
  EXPECT_EQ(imports_posted(), 0);
}

TEST_F(ImportInputTest, ABankLedgerOfBlanksBlocksWithoutCreatingAnything) {
  const Json reply = import(statement_body(smart_data(party_lines(3)), {{"bankLedger", "   "}}));
  EXPECT_EQ(reply["blocked"], true);
  EXPECT_THAT(issue_codes(reply), Contains("LEDGER_MISSING"));
  EXPECT_EQ(reply["ledgersToCreate"], Json::array());
  EXPECT_EQ(imports_posted(), 0);
}

#ifdef OV_SANITIZED
constexpr int kHugeStatementRows = 20000;  // the same paths, at a size a sanitizer build handles
#else
constexpr int kHugeStatementRows = 100000;
#endif

TEST_F(ImportInputTest, AHundredThousandRowsAreReviewedAndCheckedWholly) {
  const Json smart = smart_data(party_lines(kHugeStatementRows, [](int i) {
    return std::to_string(1 + i % 28) + "/" + std::to_string(1 + (i / 28) % 12) + "/24";
  }));
  const Json grid = prepare(statement_body(smart));
  EXPECT_EQ(grid["rows"].size(), size_t(kHugeStatementRows));
  EXPECT_EQ(grid["summary"]["total"], kHugeStatementRows);
  const Json dry = import(statement_body(smart, {{"dryRun", true}}));
  EXPECT_EQ(dry["ok"], true) << dry.value("error", "");
  EXPECT_EQ(dry["toImport"].get<int>() + dry["duplicatesSkipped"].get<int>(), kHugeStatementRows);
  EXPECT_EQ(imports_posted(), 0);
}

}  // namespace
}  // namespace ov::bridge::testing
