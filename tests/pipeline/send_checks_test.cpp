#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pipeline/data_checks.h"
#include "pipeline/send_fixture.h"

namespace ov::pipeline::testing {
namespace {

using ::testing::ElementsAre;

voucher::Transaction row(int index, std::string ledger, std::string date = "20240510", std::string vtype = "",
                         std::string narration = "UPI/PAYMENT") {
  voucher::Transaction t;
  t.index = index;
  t.date = date;
  t.raw_date = date;
  t.narration = std::move(narration);
  t.amount = 10;
  t.is_debit = true;
  t.valid = true;
  t.ledger = std::move(ledger);
  t.voucher_type = std::move(vtype);
  return t;
}

const std::vector<tally::LedgerEntry> kLedgers = {
    {"HDFC Bank", "Bank Accounts"}, {"ICICI Current", "Bank Current Accounts"}, {"Gupta Enterprises", "Sundry Debtors"},
    {"Orphan Bank", ""},            {"Rent", "Indirect Expenses"}};
const tally::GroupParents kGroups = {{"Bank Current Accounts", "Bank Accounts"},
                                     {"Bank Accounts", ""},
                                     {"Sundry Debtors", "Current Assets"},
                                     {"Suspense A/c", ""},
                                     {"Indirect Expenses", ""}};
const std::vector<std::string> kTypes = {"Payment", "Receipt", "Bank Payment"};

struct Outcome {
  std::vector<std::string> codes;
  std::vector<voucher::LedgerToCreate> create;
};
Outcome run(const std::vector<voucher::Transaction>& rows, std::string bank, bool auto_create = true,
            const tally::GroupParents& groups = kGroups, const std::vector<std::string>& types = kTypes,
            std::string books_from = "") {
  DataCheckResult r = data_checks(rows, bank, kLedgers, groups, types, books_from, auto_create);
  return {codes(r.issues), r.ledgers_to_create};
}

TEST(UnderTest, WalksUpTheGroupTree) {
  const tally::GroupParents cycle = {{"A", "B"}, {"B", "a"}};
  const tally::GroupParents deep = {{"Savings", " bank current accounts "}, {"BANK CURRENT ACCOUNTS", "Bank Accounts"}};
  struct Case {
    const char* group;
    const tally::GroupParents* parents;
    bool under;
  };
  const Case cases[] = {
      {"Bank Accounts", &kGroups, true},
      {"  bank od a/c ", &kGroups, true},      // a target itself, trimmed, any case
      {"Bank Current Accounts", &kGroups, true},
      {"Savings", &deep, true},                // parents found regardless of case and blanks
      {"Sundry Debtors", &kGroups, false},
      {"", &kGroups, false},
      {"A", &cycle, false},                    // a cycle ends the walk
      {"Unknown", &kGroups, false},
  };
  for (const auto& c : cases) EXPECT_EQ(under(c.group, *c.parents, BANK_GROUPS), c.under) << c.group;
}

TEST(DataChecksTest, BankLedger) {
  const std::vector<voucher::Transaction> rows = {row(0, "Rent")};
  struct Case {
    const char* bank;
    bool auto_create;
    const tally::GroupParents* groups;
    std::vector<std::string> codes;
    std::vector<voucher::LedgerToCreate> create;
  };
  const tally::GroupParents unknown;
  const Case cases[] = {
      {"HDFC Bank", true, &kGroups, {}, {}},
      {" hdfc bank ", true, &kGroups, {}, {}},
      {"ICICI Current", true, &kGroups, {}, {}},  // under a sub-group of Bank Accounts
      {"Gupta Enterprises", true, &kGroups, {"BANK_LEDGER_NOT_BANK"}, {}},
      {"Gupta Enterprises", true, &unknown, {}, {}},  // no tree: not tested
      {"New Bank", true, &kGroups, {"LEDGER_WILL_BE_CREATED"}, {{"New Bank", "Bank Accounts"}}},
      {"New Bank", false, &kGroups, {"LEDGER_MISSING"}, {}},
      {"   ", true, &kGroups, {"LEDGER_MISSING"}, {}},  // a blank name is never created
  };
  for (const auto& c : cases) {
    Outcome o = run(rows, c.bank, c.auto_create, *c.groups);
    EXPECT_EQ(o.codes, c.codes) << c.bank;
    EXPECT_EQ(o.create, c.create) << c.bank;
  }
  DataCheckResult debtor = data_checks(rows, "Gupta Enterprises", kLedgers, kGroups, kTypes, "", true);
  EXPECT_EQ(debtor.issues[0].title, "“Gupta Enterprises” is not a bank ledger");
  EXPECT_THAT(debtor.issues[0].why, ::testing::HasSubstr("It sits under “Sundry Debtors”."));
  DataCheckResult orphan = data_checks(rows, "Orphan Bank", kLedgers, kGroups, kTypes, "", true);
  EXPECT_THAT(orphan.issues[0].why, ::testing::HasSubstr("It sits under “no group”."));
}

TEST(DataChecksTest, RowsDatedAfterTheLatestDateAreRefusedItselfIncluded) {
  const std::vector<voucher::Transaction> rows = {row(0, "Rent", "20270103"), row(1, "Rent", "20280103"),
                                                  row(2, "Rent", "20280104"), row(3, "Rent", "99991231")};
  DataCheckResult r = data_checks(rows, "HDFC Bank", kLedgers, kGroups, kTypes, "20230401", true, {},
                                  latest_row_date("20270103"));
  ASSERT_EQ(codes(r.issues), std::vector<std::string>{"DATE_FAR_AHEAD"});
  EXPECT_EQ(r.issues[0].rows, (std::vector<int>{3, 4}));
  EXPECT_EQ(r.issues[0].action["rows"], Json({3, 4}));
  EXPECT_TRUE(data_checks(rows, "HDFC Bank", kLedgers, kGroups, kTypes, "20230401", true).issues.empty())
      << "no limit given";

  struct Case {
    const char* today;
    const char* latest;
  } cases[] = {{"20270103", "20280103"}, {"20240229", "20250228"}, {"99991231", "100001231"}, {"", ""}, {"2027", ""}};
  for (const Case& c : cases) EXPECT_EQ(latest_row_date(c.today), c.latest) << c.today;
}

TEST(DataChecksTest, RowsThatCannotBeSent) {
  const std::vector<voucher::Transaction> rows = {
      row(0, "Rent"), row(1, "hdfc bank"), row(2, "Rent", "20230331"), row(3, "Rent", "20240401", "Bank Payment"),
      row(4, "Rent", "20240401", "Cash Memo"), row(5, "Rent", "20240401", "cash memo"),
      row(6, "Rent", "20240401", "Cash Memo"), row(7, "Rent", "20240401", " journal "),
      row(8, "Rent", "20240401", "", "NEFT\x01/ACME"),
  };
  DataCheckResult r = data_checks(rows, "HDFC Bank", kLedgers, kGroups, kTypes, "20230401", true);
  ASSERT_EQ(codes(r.issues), (std::vector<std::string>{"BANK_LEDGER_IS_PARTICULARS", "DATE_BEFORE_BOOKS",
                                                       "VOUCHER_TYPE_MISSING", "VOUCHER_TYPE_MISSING", "TEXT_CLEANED"}));
  const Json untick_2 = {{"type", "untick"}, {"rows", {2}}, {"label", "Untick these rows"}};
  EXPECT_EQ(r.issues[0].rows, std::vector<int>{2});
  EXPECT_EQ(r.issues[0].action, untick_2);
  EXPECT_EQ(r.issues[0].title, "Rows with the bank ledger on both sides: 1");
  EXPECT_THAT(r.issues[0].why, ::testing::HasSubstr("“HDFC Bank”"));
  EXPECT_EQ(r.issues[1].rows, std::vector<int>{3});
  EXPECT_EQ(r.issues[1].action["rows"], Json({3}));
  EXPECT_THAT(r.issues[1].why, ::testing::HasSubstr("begin on 01-04-2023."));
  // Types are grouped as written, in order of first appearance.
  EXPECT_EQ(r.issues[2].title, "Voucher type “Cash Memo” does not exist in Tally");
  EXPECT_EQ(r.issues[2].rows, (std::vector<int>{5, 7}));
  EXPECT_THAT(r.issues[2].why, ::testing::StartsWith("Rows using it: 2."));
  EXPECT_EQ(r.issues[3].title, "Voucher type “cash memo” does not exist in Tally");
  EXPECT_EQ(r.issues[3].rows, std::vector<int>{6});
  EXPECT_EQ(r.issues[4].rows, std::vector<int>{9});
  EXPECT_TRUE(r.ledgers_to_create.empty());

  // Unknown voucher types and no books date skip those checks.
  EXPECT_EQ(run(rows, "HDFC Bank", true, kGroups, {}).codes,
            (std::vector<std::string>{"BANK_LEDGER_IS_PARTICULARS", "TEXT_CLEANED"}));
}

TEST(DataChecksTest, MissingParticularsLedgers) {
  const std::vector<voucher::Transaction> rows = {row(0, " Acme "), row(1, "ACME"), row(2, "Acme"), row(3, "rent"),
                                                  row(4, ""),        row(5, "Zeta")};
  const tally::GroupParents no_suspense = {{"Bank Accounts", ""}};
  const tally::GroupParents unknown;

  Outcome created = run(rows, "New Bank", true);
  EXPECT_EQ(created.codes, std::vector<std::string>{"LEDGER_WILL_BE_CREATED"});
  EXPECT_EQ(created.create, (std::vector<voucher::LedgerToCreate>{{"New Bank", "Bank Accounts"},
                                                                   {"Acme", "Suspense A/c"},
                                                                   {"ACME", "Suspense A/c"},
                                                                   {"Zeta", "Suspense A/c"}}));
  DataCheckResult r = data_checks(rows, "New Bank", kLedgers, kGroups, kTypes, "", true);
  EXPECT_EQ(r.issues[0].title, "Ledgers to create before the vouchers: 4");
  EXPECT_THAT(r.issues[0].why, ::testing::HasSubstr(": New Bank, Acme, ACME, Zeta."));

  EXPECT_EQ(run(rows, "HDFC Bank", true, unknown).create.size(), 3u) << "no tree: created anyway";
  EXPECT_EQ(run(rows, "HDFC Bank", false).codes,
            (std::vector<std::string>{"LEDGER_MISSING", "LEDGER_MISSING", "LEDGER_MISSING"}));
  Outcome no_group = run(rows, "HDFC Bank", true, no_suspense);
  EXPECT_EQ(no_group.codes, std::vector<std::string>{"GROUP_MISSING"});
  EXPECT_TRUE(no_group.create.empty());
  DataCheckResult g = data_checks(rows, "HDFC Bank", kLedgers, no_suspense, kTypes, "", true);
  EXPECT_EQ(g.issues[0].title, "Group “Suspense A/c” does not exist in Tally");
}

TEST(DataChecksTest, BlockersAreAllReportedInOrder) {
  const std::vector<voucher::Transaction> rows = {row(0, "HDFC Bank", "20200101", "Odd"), row(1, "Nobody")};
  EXPECT_EQ(run(rows, "Gupta Enterprises", false, kGroups, kTypes, "20230401").codes,
            (std::vector<std::string>{"BANK_LEDGER_NOT_BANK", "DATE_BEFORE_BOOKS", "VOUCHER_TYPE_MISSING",
                                      "LEDGER_MISSING"}));
}

class CompanyChecksTest : public SendFixture {};

using InFront = tally::Outcome<std::optional<std::string>>;

TEST_F(CompanyChecksTest, ConnectionCheck) {
  auto tally = client();
  ConnectionCheck open = connection_check(tally, util::SystemClock());
  EXPECT_TRUE(open.ok);
  EXPECT_TRUE(open.issues.empty());
  EXPECT_EQ(open.company, std::optional<std::string>(kCompany));

  sim_.set_current_company("");
  EXPECT_EQ(connection_check(tally, util::SystemClock()).company, std::nullopt);

  sim_.set_fault(sim::Fault::port_closed());
  ConnectionCheck closed = connection_check(tally, util::SystemClock());
  EXPECT_FALSE(closed.ok);
  ASSERT_EQ(closed.issues.size(), 1u);
  EXPECT_FALSE(closed.issues[0].detail.empty());
  EXPECT_EQ(closed.company, std::nullopt);
}

TEST_F(CompanyChecksTest, CompanyChecks) {
  const util::SystemClock clock;
  const InFront current = std::optional<std::string>(kCompany), none = std::optional<std::string>();
  auto tally = client();
  EXPECT_TRUE(company_checks(tally, "", current, clock).issues.empty());
  EXPECT_TRUE(company_checks(tally, "  shah TRADERS ", current, clock).issues.empty());
  auto not_open = company_checks(tally, "Other Co", current, clock).issues;
  ASSERT_EQ(codes(not_open), std::vector<std::string>{"COMPANY_NOT_OPEN"});
  EXPECT_EQ(not_open[0].title, "“Other Co” is not open in TallyPrime");

  sim_.set_company_loaded(kCompany, false);
  EXPECT_EQ(codes(company_checks(tally, "Other Co", none, clock).issues), std::vector<std::string>{"NO_COMPANY"});
  // An empty list with a current company named is not enough to say the selection is wrong.
  EXPECT_TRUE(company_checks(tally, "Other Co", current, clock).issues.empty());

  // A list that never arrived is not an empty list.
  sim_.set_fault(sim::Fault::port_closed());
  const auto unreached = company_checks(tally, "", none, clock).issues;
  ASSERT_EQ(unreached.size(), 1u);
  EXPECT_NE(unreached[0].code, "NO_COMPANY");
  EXPECT_TRUE(diagnosis::has_blocker(unreached));
}

// The store keys an import's records by the name as TallyPrime spells it, whatever the
// selection's letter case and spaces.
TEST_F(CompanyChecksTest, TheImportsCompanyIsTallysOwnSpelling) {
  const util::SystemClock clock;
  const InFront current = std::optional<std::string>(kCompany), none = std::optional<std::string>();
  auto tally = client();
  EXPECT_EQ(company_checks(tally, "  shah TRADERS ", current, clock).company, kCompany);
  EXPECT_EQ(company_checks(tally, "", current, clock).company, kCompany);
  EXPECT_EQ(company_checks(tally, "", none, clock).company, "");
  sim_.set_fault(sim::Fault::port_closed());
  EXPECT_EQ(company_checks(tally, "shah traders", current, clock).company, "shah traders") << "unlisted: as selected";
}

}  // namespace
}  // namespace ov::pipeline::testing
