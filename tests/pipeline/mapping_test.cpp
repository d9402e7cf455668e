#include "pipeline/mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov::pipeline {
namespace {

TEST(Norm, LowerCasesAndCollapsesWhiteSpaceWithoutTrimming) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"NEFT  ACME\tTRADERS\r\n", "neft acme traders "},
      {" A", " a"},
      {"BANK\nCHARGE", "bank charge"},
      {"A\xc2\xa0\xc2\xa0" "B", "a b"},           // no-break spaces
      {"CAF\xc3\x89 \xc3\x89T\xc3\x89", "caf\xc3\xa9 \xc3\xa9t\xc3\xa9"},  // CAFÉ ÉTÉ
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(norm(c.in), c.out) << c.in;
}

TEST(Suggest, FirstRuleInTableOrderDecides) {
  struct Case {
    const char* narration;
    bool is_debit;
    const char* ledger;
    const char* type;
    const char* category;
  };
  const Case cases[] = {
      {"SMS CHG FOR QTR", true, "Bank Charges", "Payment", "Bank Charges"},
      {"NEFT INTEREST CREDIT", false, "Interest Received", "Receipt", "Interest Received"},  // rule 2 before 13
      {"ATM WDL 12345", true, "Cash", "Contra", "Cash"},
      {"ATM WDL 12345", false, "Cash", "Contra", "Cash"},
      {"REVERSAL OF CHARGES", true, "Bank Charges", "Payment", "Bank Charges"},  // rule 1 before 12
      {"CASHBACK CREDIT", true, "Refunds", "Receipt", "Refunds"},               // fixed type
      {"CASHBACK CREDIT", false, "Refunds Received", "Receipt", "Refunds Received"},
      {"NEFT SALARY MAR", false, "Salary Received", "Receipt", "Salary Received"},
      {"INT.PD 31-03", true, "Interest Paid", "Payment", "Interest Paid"},
      {"CGST ON CHARGES", false, "Bank Charges Reversed", "Receipt", "Bank Charges Reversed"},
      {"IGST 18%", false, "Duties & Taxes", "Receipt", "Duties & Taxes"},
      {"FNLDIV 2024", false, "Dividend Received", "Receipt", "Dividend Received"},
      {"BESCOM BILL", true, "Utilities", "Payment", "Utilities"},
      {"POS/4411 STORE", true, "Card Payments", "Payment", "Card Payments"},
      {"CHQ DEP 00123", false, "Cheque Clearing", "Receipt", "Cheque Clearing"},
      {"UPI-ACME-991", true, "Bank Transfer", "Payment", "Bank Transfer"},
      {"FT/88 SELF", false, "Bank Transfer Received", "Receipt", "Bank Transfer Received"},
      // Keywords are substrings, not words.
      {"TRF TO CURRENT A/C", true, "Rent", "Payment", "Rent"},
      {"FOREIGN REMITTANCE", false, "Loan Received", "Receipt", "Loan Received"},
      {"CAMCORDER PURCHASE", true, "Bank Charges", "Payment", "Bank Charges"},
      {"BANK\nCHARGE", true, "Bank Charges", "Payment", "Bank Charges"},  // after the normal form
      // Near misses fall through to no rule.
      {"UPI 4411 ACME", true, "Suspense", "Payment", ""},
      {"POS 4411", false, "Card Refund", "Receipt", "Card Refund"},
      {"ATW-512967XXXXXX4417-S1ANMU68", true, "Cash", "Contra", "Cash"},
      {"POS4411", false, "Suspense", "Receipt", ""},
      {"", true, "Suspense", "Payment", ""},
  };
  for (const auto& c : cases) {
    Suggestion s = suggest(c.narration, c.is_debit);
    EXPECT_EQ(s.ledger, c.ledger) << c.narration;
    EXPECT_EQ(s.voucher_type, c.type) << c.narration;
    EXPECT_EQ(s.category, c.category) << c.narration;
  }
}

TEST(Suggest, PrefersTheCompanysLedgers) {
  struct Case {
    std::vector<std::string> known;
    const char* narration;
    bool is_debit;
    const char* ledger;
  };
  const Case cases[] = {
      // A distinctive name found in the narration replaces the category.
      {{"Acme Traders", "Bank Charges"}, "NEFT/ACME TRADERS/REF 991", true, "Acme Traders"},
      // The company's own spelling of the proposed ledger, and the narration is then not searched.
      {{"BANK CHARGES"}, "SMS CHG", true, "BANK CHARGES"},
      // A party named in the narration beats a placeholder, even one the company has.
      {{"Acme Traders", "bank transfer"}, "NEFT ACME TRADERS", true, "Acme Traders"},
      {{"Acme Traders", "Bank Charges"}, "ACME TRADERS CHRG", true, "Bank Charges"},
      {{"suspense"}, "HELLO", false, "suspense"},
      {{"ACME traders"}, "neft acme traders", true, "ACME traders"},
      // Too short, or made of generic or short words: never looked for.
      {{"Acme"}, "NEFT ACME", true, "Bank Transfer"},
      {{"Test Bank", "Savings Account", "ABC Bank", "Cash Sales"}, "TEST BANK SAVINGS ACCOUNT ABC BANK CASH SALES",
       true, "Suspense"},
      // Word boundaries: letters and digits next to the name hide it, punctuation does not.
      {{"Acme Traders"}, "ACMETRADERS", true, "Suspense"},
      {{"Acme Traders"}, "NEFT-ACME TRADERS-99", true, "Acme Traders"},
      {{"Acme Traders"}, "XACME TRADERS", true, "Suspense"},
      {{"Acme Traders"}, "ACME TRADERS2", true, "Suspense"},
      {{"Acme Traders"}, "ACME TRADERS_2", true, "Acme Traders"},
      {{"Acme Traders"}, "XACME TRADERS / ACME TRADERS", true, "Acme Traders"},  // a later occurrence counts
      // The longest name wins, then the one listed first.
      {{"Acme Traders", "Acme Traders Pvt"}, "ACME TRADERS PVT LTD", true, "Acme Traders Pvt"},
      {{"Acme Traders Pvt", "Acme Traders"}, "ACME TRADERS PVT LTD", true, "Acme Traders Pvt"},
      {{"Zeta Metals", "Acme Metals"}, "ACME METALS ZETA METALS", true, "Zeta Metals"},
      // Names are matched literally, trimmed, and in any script.
      {{"A+B (India) Ltd."}, "PAID A+B (INDIA) LTD. 44", true, "A+B (India) Ltd."},
      {{" Acme Traders "}, "ACME TRADERS", true, " Acme Traders "},
      {{"Caf\xc3\xa9 Royale"}, "POS/CAF\xc3\x89 ROYALE", true, "Caf\xc3\xa9 Royale"},
  };
  for (const auto& c : cases) {
    KnownLedgers known(c.known);
    EXPECT_EQ(suggest(c.narration, c.is_debit, known).ledger, c.ledger) << c.narration;
  }
}

// A company whose ledgers are named its own way: each rule finds the company's ledger for it by
// its words and its group, a party named in the narration beats a placeholder, and what fits
// nothing is a new ledger under the group the rule gives.
TEST(Suggest, TheCompanysOwnLedgerForEachRule) {
  const std::vector<tally::LedgerEntry> ledgers = {
      {"Bank Commission A/c", "Indirect Expenses"}, {"Interest on OD", "Indirect Expenses"},
      {"Interest Earned", "Indirect Incomes"},      {"Dividend Income", "Indirect Incomes"},
      {"GST Payable", "Duties & Taxes"},            {"TDS Payable", "Duties & Taxes"},
      {"Staff Salaries", "Office Expenses"},        {"Office Rent", "Indirect Expenses"},
      {"Electricity Charges", "Office Expenses"},   {"Telephone & Internet", "Office Expenses"},
      {"Petty Cash", "Cash-in-Hand"},               {"Bansal Trading Co", "Sundry Creditors"},
      {"Interest Suspense", "Suspense A/c"},        {"Rent Deposit", "Deposits (Asset)"},
  };
  const tally::GroupParents groups = {{"Office Expenses", "Indirect Expenses"}, {"Indirect Expenses", "Primary"}};
  const KnownLedgers known(ledgers, groups);
  struct Case {
    const char* narration;
    bool is_debit;
    const char* ledger;
    const char* source;
    const char* group;  // where a new ledger of the proposed name would go
    const char* party;  // and one the user names for the row
  };
  const Case cases[] = {
      {"SMS CHG FOR QTR", true, "Bank Commission A/c", "your ledger for bank charges", "Indirect Expenses", "Indirect Expenses"},
      {"INT.PD ON OD", true, "Interest on OD", "your ledger for interest", "Indirect Expenses", "Indirect Expenses"},
      {"INT.CR FOR QTR", false, "Interest Earned", "your ledger for interest", "Indirect Incomes", "Indirect Incomes"},
      {"FINDIV 2024", false, "Dividend Income", "your ledger for dividends", "Indirect Incomes", "Indirect Incomes"},
      // Two fit the tax rule: the narration says which; it not saying leaves the choice open.
      {"TDS DEPOSIT Q1", true, "TDS Payable", "your ledger for taxes", "Duties & Taxes", "Duties & Taxes"},
      {"GST CHALLAN 44", true, "GST Payable", "your ledger for taxes", "Duties & Taxes", "Duties & Taxes"},
      {"IGST CHALLAN 44", true, "Duties & Taxes", "new ledger for taxes", "Duties & Taxes", "Duties & Taxes"},
      {"SALARY JUL", true, "Staff Salaries", "your ledger for salaries", "Indirect Expenses", "Indirect Expenses"},  // under a sub-group
      {"NEFT RENT JUL", true, "Office Rent", "your ledger for rent", "Indirect Expenses", "Indirect Expenses"},  // not the deposit
      {"BILLPAY ELECTRICITY 99", true, "Electricity Charges", "your ledger for utilities", "Indirect Expenses", "Indirect Expenses"},
      {"BROADBAND BILL PAY", true, "Utilities", "new ledger for utilities", "Indirect Expenses", "Indirect Expenses"},  // neither named
      {"BILL PAY INTERNET JUL", true, "Telephone & Internet", "your ledger for utilities", "Indirect Expenses", "Indirect Expenses"},
      {"ATM WDL 1234", true, "Petty Cash", "your ledger for cash", "Cash-in-Hand", "Cash-in-Hand"},
      {"CHQ PAID-MICR CTS-BANSAL TRADING CO", true, "Bansal Trading Co", "named in the narration", "Suspense A/c", "Sundry Creditors"},
      {"CHQ DEP-CLG-JOSHI & CO", false, "Cheque Clearing", "new ledger for cheques", "Suspense A/c", "Sundry Debtors"},
      {"UPI-PORTER-PAYMENT", true, "Bank Transfer", "new ledger for transfers", "Suspense A/c", "Sundry Creditors"},
      {"SOMETHING ELSE", true, "Suspense", "no rule fits", "Suspense A/c", "Sundry Creditors"},
  };
  for (const auto& c : cases) {
    const Suggestion s = suggest(c.narration, c.is_debit, known);
    EXPECT_EQ(s.ledger, c.ledger) << c.narration;
    EXPECT_EQ(source_text(s), c.source) << c.narration;
    EXPECT_EQ(new_ledger_group(s, c.is_debit), c.group) << c.narration;
    EXPECT_EQ(party_ledger_group(s, c.is_debit), c.party) << c.narration;
  }
  // Without the groups, only names decide.
  EXPECT_EQ(suggest("SMS CHG FOR QTR", true, KnownLedgers({"Bank Commission A/c"})).ledger, "Bank Charges");
}

TEST(Suggest, KeepsTheRulesCategoryWhenAKnownLedgerIsUsed) {
  KnownLedgers known({"Acme Traders", "Bank Charges"});
  Suggestion s = suggest("NEFT/ACME TRADERS/REF 991", true, known);
  EXPECT_EQ(s.ledger, "Acme Traders");
  EXPECT_EQ(s.category, "Bank Transfer");
  EXPECT_EQ(s.voucher_type, "Payment");
  EXPECT_EQ(Json(s).dump(), R"({"ledger":"Acme Traders","voucherType":"Payment","category":"Bank Transfer"})");
}

TEST(IsDistinctive, NeedsOneLongWordThatIsNotGeneric) {
  struct Case {
    const char* name;
    bool distinctive;
  };
  const Case cases[] = {
      {"Acme Traders", true},     {"Test Bank", false},      {"Savings Account", false},
      {"ABC Bank", false},        {"HDFC Bank", true},       {"Misc. Sales", false},
      {"Other-Expenses", true},   {"Bank_Charges", true},    {"SUSPENSE", false},
      {"", false},                {"Caf\xc3\xa9", true},     {"Caf", false},
      {"\xd0\x81\xd0\xbb\xd0\xba\xd0\xb0", true},  // a four-letter Cyrillic word
  };
  for (const auto& c : cases) EXPECT_EQ(is_distinctive(c.name), c.distinctive) << c.name;
}

TEST(BestLedgerMatch, ExactNameFirstThenNarration) {
  KnownLedgers known({"Rent", "Acme Traders"});
  EXPECT_EQ(best_ledger_match("RENT", "acme traders rent", known), "Rent");
  EXPECT_EQ(best_ledger_match("Suspense", "acme traders rent", known), "Acme Traders");
  EXPECT_EQ(best_ledger_match("Suspense", "nothing here", known), std::nullopt);
  EXPECT_EQ(best_ledger_match("Suspense", "acme traders", KnownLedgers()), std::nullopt);
}

}  // namespace
}  // namespace ov::pipeline
