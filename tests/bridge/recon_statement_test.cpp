// Reconciliation from the statement itself, against the simulator: the bank's lines entered by
// hand in TallyPrime matched to a statement, the chosen dates applied and read back, and the
// Bank Reconciliation Statement checked against the statement's closing balance.
#include <gtest/gtest.h>

#include "books_fixture.h"

namespace ov::bridge::testing {
namespace {

// A voucher entered by hand; `amount` negative for a payment. TallyPrime's signs: a debit is
// negative.
Json by_hand(const char* date, const char* party, double amount, const char* narration, const char* cheque = "") {
  const double bank_amount = -amount;
  return {{"date", date},
          {"voucherType", amount < 0 ? "Payment" : "Receipt"},
          {"narration", narration},
          {"partyLedger", kBank},
          {"ledgerEntries",
           {{{"ledger", party}, {"amount", -bank_amount}},
            {{"ledger", kBank},
             {"amount", bank_amount},
             {"bankAllocations",
              {{{"date", date}, {"instrumentDate", date}, {"instrumentNumber", cheque},
                {"transactionType", cheque[0] ? "Cheque" : "Others"}}}}}}}};
}

// "Kapoor Textiles": HDFC Bank opened the year at 1,00,000 (a debit) and holds only vouchers
// entered by hand: a cheque to Bansal, a receipt from Patel, two salary advances of one amount
// on one day, a cheque not yet presented and a deposit not yet credited.
Json fixture() {
  Json ledgers = Json::array({{{"name", kBank}, {"parent", "Bank Accounts"}, {"fields", {{"OPENINGBALANCE", "-100000.00"}}}},
                              {{"name", "Bansal Trading Co"}, {"parent", "Sundry Creditors"}},
                              {{"name", "Patel Wholesale"}, {"parent", "Sundry Debtors"}},
                              {{"name", "Salary"}, {"parent", "Indirect Expenses"}}});
  Json vouchers = Json::array({by_hand("20240701", "Bansal Trading Co", -29060, "Cheque to Bansal", "500302"),
                               by_hand("20240703", "Patel Wholesale", 50000, "Patel Wholesale payment"),
                               by_hand("20240710", "Salary", -5000, "Salary advance"),
                               by_hand("20240710", "Salary", -5000, "Salary advance"),
                               by_hand("20240715", "Bansal Trading Co", -12000, "Cheque to Bansal", "500303"),
                               by_hand("20240720", "Patel Wholesale", 7500, "Cheque from Patel deposited")});
  return sim::one_company_fixture(kKapoor, std::move(ledgers), std::move(vouchers));
}

// The statement: the receipt two days late, the cheque a week late, both advances, and a
// charge the books lack; `closing` is the balance printed after the charge.
Json statement(const char* closing = "1,10,822.00") {
  return {{"headers", {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"}},
          {"rows",
           {{"01/07/24", "OPENING BALANCE", "", "", "", "", "1,00,000.00"},
            {"05/07/24", "NEFT CR-ICIC0000826-PATEL WHOLESALE", "", "05/07/24", "", "50,000.00", "1,50,000.00"},
            {"08/07/24", "CHQ PAID-MICR CTS-MU-BANSAL TRADING CO", "500302", "08/07/24", "29,060.00", "", "1,20,940.00"},
            {"10/07/24", "NEFT DR-SALARY ADVANCE", "", "10/07/24", "5,000.00", "", "1,15,940.00"},
            {"10/07/24", "NEFT DR-SALARY ADVANCE", "", "10/07/24", "5,000.00", "", "1,10,940.00"},
            {"31/07/24", "CHQ BOOK ISSUE CHARGES", "", "31/07/24", "118.00", "", closing}}}};
}

class ReconStatementTest : public BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    tally_.load_fixture(fixture());
    post_json("/api/tally/company", {{"company", kKapoor}});
  }

  Json match(const Json& smart = statement()) {
    return post_json("/api/tally/recon/match", {{"bank", kBank}, {"smartData", smart}});
  }
  Json brs(const std::string& as_of = "31-07-2024", int status = 200) {
    return get_json("/api/tally/recon/brs?bank=HDFC%20Bank&asOf=" + as_of, status);
  }
  // The edit that gives `line` the row's bankers' date.
  static Json apply_edit(const Json& row, const Json& line) {
    return {{"remoteId", line["remoteId"]}, {"bank", kBank}, {"date", line["date"]}, {"bankDate", row["bankDate"]}};
  }
  std::string date_held(const Json& line) { return bankers_date(line["remoteId"], kBank); }
};

const Json* with_narration(const Json& list, const char* part, const char* where = "row") {
  for (const Json& item : list)
    if (item[where]["narration"].get<std::string>().find(part) != std::string::npos) return &item;
  return nullptr;
}

TEST_F(ReconStatementTest, AStatementIsMatchedAppliedReadBackAndBalancesInTheBrs) {
  const Json m = match();
  ASSERT_EQ(m["matched"].size(), 2u) << m.dump(1);
  const Json* cheque = with_narration(m["matched"], "CHQ PAID");
  const Json* receipt = with_narration(m["matched"], "PATEL");
  ASSERT_TRUE(cheque && receipt);
  EXPECT_EQ((*cheque)["why"], "cheque 500302") << "cleared a week after it was written";
  EXPECT_EQ((*receipt)["why"], "same amount, 2 days later, similar narration");
  EXPECT_EQ((*cheque)["line"]["remoteId"], (*cheque)["line"]["guid"]) << "entered by hand";

  ASSERT_EQ(m["ambiguous"].size(), 2u) << "two advances of one amount on one day are not guessed";
  for (const Json& a : m["ambiguous"]) EXPECT_EQ(a["lines"].size(), 2u);
  ASSERT_EQ(m["bankOnly"].size(), 1u);
  EXPECT_EQ(m["bankOnly"][0]["amount"], 118.0);
  ASSERT_EQ(m["booksOnly"].size(), 2u) << "the cheque not presented and the deposit not credited";
  EXPECT_EQ(m["toApply"], 2);
  const int imports = tally_.count_requests(sim::RequestKind::import);
  EXPECT_EQ(tally_.count_requests(sim::RequestKind::import), imports) << "matching writes nothing";

  // The user applies the matches and chooses a line for each advance.
  const Json& a0 = m["ambiguous"][0];
  const Json& a1 = m["ambiguous"][1];
  const Json done = set({apply_edit((*cheque)["row"], (*cheque)["line"]), apply_edit((*receipt)["row"], (*receipt)["line"]),
                         apply_edit(a0["row"], a0["lines"][0]), apply_edit(a1["row"], a1["lines"][1])});
  EXPECT_EQ(done["applied"], 4) << done.dump(1);
  EXPECT_EQ(date_held((*cheque)["line"]), "20240708");
  EXPECT_EQ(date_held((*receipt)["line"]), "20240705");
  EXPECT_EQ(date_held(a0["lines"][0]), "20240710");
  EXPECT_EQ(date_held(a1["lines"][1]), "20240710");

  const Json b = brs();
  EXPECT_EQ(b["booksBalance"], 106440.0);
  EXPECT_EQ(b["sections"][0]["total"], 12000.0) << "the cheque not presented";
  EXPECT_EQ(b["sections"][1]["total"], 7500.0) << "the deposit not credited";
  EXPECT_EQ(b["sections"][2]["total"], 118.0) << "the bank's charge";
  EXPECT_EQ(b["bankBalance"], 110822.0);
  EXPECT_EQ(b["statementBalance"], 110822.0);
  EXPECT_EQ(b["difference"], 0.0);
  EXPECT_TRUE(b["balanced"]);

  // Undone, the two matched dates and the two chosen go again.
  const Json undone = post_json("/api/tally/recon/undo", {{"runId", done["runId"]}});
  EXPECT_EQ(undone["applied"], 4);
  EXPECT_EQ(date_held((*cheque)["line"]), "");
  EXPECT_EQ(date_held(a1["lines"][1]), "");
  EXPECT_FALSE(brs()["balanced"]);
  EXPECT_EQ(post_json("/api/tally/recon/undo", {{"runId", done["runId"]}}, 400)["error"],
            "That reconciliation was undone already.");
}

TEST_F(ReconStatementTest, APlantedDifferenceIsShown) {
  match(statement("1,10,922.00"));
  const Json b = brs();
  EXPECT_FALSE(b["balanced"]);
  EXPECT_EQ(b["statementBalance"], 110922.0);
  // Nothing applied: the lines through the bank count as outstanding too.
  EXPECT_EQ(b["difference"], 110922.0 - b["bankBalance"].get<double>());
  EXPECT_EQ(brs("31.07.2024", 400)["error"], "“31.07.2024” is not a date the connector recognises.");
  EXPECT_EQ(brs("31-08-2024")["statementTo"], "20240731") << "the window warns the statement ends before the date";
}

TEST_F(ReconStatementTest, ARejectedMatchIsNotProposedAgain) {
  const Json m = match();
  const Json* receipt = with_narration(m["matched"], "PATEL");
  ASSERT_TRUE(receipt);
  post_json("/api/tally/recon/reject", {{"rowKey", (*receipt)["row"]["key"]}, {"lineKey", (*receipt)["line"]["key"]}});
  const Json again = match();
  EXPECT_EQ(again["matched"].size(), 1u);
  bool patel_alone = false;
  for (const Json& r : again["bankOnly"]) patel_alone = patel_alone || r["narration"] == "NEFT CR-ICIC0000826-PATEL WHOLESALE";
  EXPECT_TRUE(patel_alone);
}

TEST_F(ReconStatementTest, TheConnectorsOwnVouchersAreMatchedByTheRowsTheyCameFrom) {
  const Json smart = smart_data(party_lines(20));
  ASSERT_EQ(import(statement_body(smart))["created"], 20);
  const Json m = match(smart);
  ASSERT_EQ(m["matched"].size(), 20u) << m.dump(1).substr(0, 2000);
  for (const Json& p : m["matched"]) {
    EXPECT_EQ(p["why"], "sent by the connector");
    EXPECT_EQ(p["line"]["remoteId"].get<std::string>().rfind("OVC-", 0), 0u);
  }
  EXPECT_TRUE(m["bankOnly"].empty());
}

TEST_F(ReconStatementTest, TheStatementMustBeOfABankLedgerAndHaveRows) {
  EXPECT_EQ(post_json("/api/tally/recon/match", {{"bank", "Salary"}, {"smartData", statement()}}, 400)["error"],
            "“Salary” is not a bank ledger of Kapoor Textiles.");
  EXPECT_EQ(post_json("/api/tally/recon/match", {{"bank", kBank}, {"smartData", {{"headers", Json::array()}, {"rows", Json::array()}}}}, 400)["error"],
            "This statement has no rows with a date and an amount.");
}

// A register TallyPrime did not answer holds no lines to match: a match would call every row of
// the statement missing from the books, and the BRS would leave out every cheque.
TEST_F(ReconStatementTest, NothingIsMatchedAgainstARegisterTallyPrimeDidNotAnswer) {
  tally_.set_fault(sim::Fault::refuse("desc_not_found", "Voucher Register"));
  const Json refused = post_json("/api/tally/recon/match", {{"bank", kBank}, {"smartData", statement()}}, 502);
  EXPECT_EQ(refused["error"], "TallyPrime refused the request: \u201cDESC not found\u201d");
  EXPECT_EQ(brs("31-07-2024", 502)["error"], refused["error"]);
  tally_.clear_faults();
  EXPECT_EQ(match()["matched"].size(), 2u);
}

}  // namespace
}  // namespace ov::bridge::testing
