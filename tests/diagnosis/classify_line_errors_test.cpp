#include <gtest/gtest.h>

#include <random>

#include "diagnosis/classify.h"

namespace ov::diagnosis {
namespace {

struct Case {
  std::string message;
  const char* code;
  const char* title;  // the filled title shows the captured name where there is one
};

TEST(ClassifyLineErrors, EveryKnownWording) {
  const Case cases[] = {
      {"Ledger 'Cash' does not exist!", "LEDGER_MISSING", "Ledger \u201cCash\u201d does not exist in Tally"},
      {"LEDGER  'HDFC Bank'\n does  NOT exist", "LEDGER_MISSING", "Ledger \u201cHDFC Bank\u201d does not exist in Tally"},
      {"Voucher Type 'Bank Pay' does not exist", "VOUCHER_TYPE_MISSING",
       "Voucher type \u201cBank Pay\u201d does not exist in Tally"},
      {"VoucherType 'X' does not exist", "VOUCHER_TYPE_MISSING", "Voucher type \u201cX\u201d does not exist in Tally"},
      {"Group 'Suspense' does not exist", "GROUP_MISSING", "Group \u201cSuspense\u201d does not exist in Tally"},
      {"Could not set 'SVCurrentCompany' to 'ABC Ltd'", "COMPANY_NOT_OPEN",
       "\u201cABC Ltd\u201d is not open in TallyPrime"},
      {"Could not set 'svcurrentcompany' to ''", "COMPANY_NOT_OPEN", "\u201c\u201d is not open in TallyPrime"},
      {"No valid company", "NO_COMPANY", "No company is open in TallyPrime"},
      {"No company", "NO_COMPANY", "No company is open in TallyPrime"},
      {"Company is not loaded", "NO_COMPANY", "No company is open in TallyPrime"},
      {"company not selected", "NO_COMPANY", "No company is open in TallyPrime"},
      {"Voucher date is before the books", "DATE_BEFORE_BOOKS", "Rows dated before the company's books begin: 1"},
      {"Date is before books beginning", "DATE_BEFORE_BOOKS", "Rows dated before the company's books begin: 1"},
      {"Date 1-Apr-2019 is out of range", "DATE_BEFORE_BOOKS", "Rows dated before the company's books begin: 1"},
      {"Educational Version allows only 1, 2 and 31", "EDUCATIONAL_MODE", "TallyPrime is in Educational Mode"},
      {"Only dates 1st, 2nd and 31st allowed", "EDUCATIONAL_MODE", "TallyPrime is in Educational Mode"},
      {"Only 1st2nd", "EDUCATIONAL_MODE", "TallyPrime is in Educational Mode"},
      {"Duplicate entry for Voucher Number 12", "VOUCHER_NUMBER_DUPLICATE", "Tally rejected a duplicate voucher number"},
      {"Voucher Number '12' already exists", "VOUCHER_NUMBER_DUPLICATE", "Tally rejected a duplicate voucher number"},
      {"VoucherNo 12 is a duplicate", "VOUCHER_NUMBER_DUPLICATE", "Tally rejected a duplicate voucher number"},
      {"Totals do not match", "AMOUNT_MISMATCH", "Tally found debit and credit totals that don't match"},
      {"Total does not match", "AMOUNT_MISMATCH", "Tally found debit and credit totals that don't match"},
      {"Dr/Cr mismatch in voucher", "AMOUNT_MISMATCH", "Tally found debit and credit totals that don't match"},
      {"DR CR do not match", "AMOUNT_MISMATCH", "Tally found debit and credit totals that don't match"},
      {"Access Denied", "SECURITY", "Tally refused access to the company"},
      {"Security control is on", "SECURITY", "Tally refused access to the company"},
      {"User not authorised", "SECURITY", "Tally refused access to the company"},
      {"not authorized", "SECURITY", "Tally refused access to the company"},
      {"Wrong PASSWORD", "SECURITY", "Tally refused access to the company"},
      {"Something else entirely", "TALLY_REJECTED", "Vouchers Tally rejected: 1"},
      {"Ledger Cash does not exist", "TALLY_REJECTED", "Vouchers Tally rejected: 1"},
  };
  for (const auto& c : cases) {
    auto issues = classify_line_errors({c.message});
    ASSERT_EQ(issues.size(), 1u) << c.message;
    EXPECT_EQ(issues[0].code, c.code) << c.message;
    EXPECT_EQ(issues[0].title, c.title) << c.message;
  }
}

TEST(ClassifyLineErrors, EarlierPatternsWin) {
  // Both a missing ledger and a password: the ledger pattern comes first.
  auto issues = classify_line_errors({"Ledger 'Password Ledger' does not exist"});
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].code, "LEDGER_MISSING");
}

TEST(ClassifyLineErrors, GroupsByCapturedNameAndCounts) {
  auto issues = classify_line_errors({"Ledger 'Cash' does not exist!", "Ledger 'Bank' does not exist!",
                                      "Ledger  'Cash'  does not exist!", "Ledger 'Cash' does not exist, again",
                                      "Ledger 'cash' does not exist!"});
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0].title, "Ledger \u201cCash\u201d does not exist in Tally");
  EXPECT_EQ(issues[0].detail, "Ledger 'Cash' does not exist!");
  EXPECT_EQ(issues[1].title, "Ledger \u201cBank\u201d does not exist in Tally");
  EXPECT_EQ(issues[1].detail, "Ledger 'Bank' does not exist!");
  EXPECT_EQ(issues[2].title, "Ledger \u201ccash\u201d does not exist in Tally");  // names compare as written

  auto vtypes = classify_line_errors({"Voucher Type 'Pay' does not exist", "Voucher Type 'Pay' does not exist"});
  ASSERT_EQ(vtypes.size(), 1u);
  EXPECT_EQ(vtypes[0].why, "Rows using it: 2. The company has no voucher type with that name.");
}

TEST(ClassifyLineErrors, NonCapturingWordingsMergeIntoOneIssue) {
  auto issues = classify_line_errors({"No valid company", "Company is not open", "Totals do not match", "no company"});
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].code, "NO_COMPANY");
  EXPECT_EQ(issues[0].detail, "No valid company");
  EXPECT_EQ(issues[1].code, "AMOUNT_MISMATCH");
}

TEST(ClassifyLineErrors, UnrecognisedMessagesMergeByNormalisedText) {
  auto issues = classify_line_errors({"Tally  could\tnot\r\n import", " Tally could not import ", "Other reason"});
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].code, "TALLY_REJECTED");
  EXPECT_EQ(issues[0].title, "Vouchers Tally rejected: 2");
  EXPECT_EQ(issues[0].why, "Tally gave this reason: \u201cTally could not import\u201d.");
  EXPECT_EQ(issues[0].detail, "Tally could not import");
  EXPECT_EQ(issues[1].title, "Vouchers Tally rejected: 1");
}

TEST(ClassifyLineErrors, BlankMessagesGiveNothing) {
  EXPECT_TRUE(classify_line_errors({}).empty());
  EXPECT_TRUE(classify_line_errors({"", "   ", "\t\r\n"}).empty());
}

TEST(ClassifyLineErrors, AnyTextGivesIssuesThatSerialise) {
  std::mt19937 random(7);
  std::string binary(4096, '\0');
  for (auto& c : binary) c = static_cast<char>(random());
  const std::vector<std::string> hostile = {
      binary,
      "Ledger '\xFF\xFE' does not exist",
      "Ledger 'Caf\xC3" "' does not exist",          // cut in the middle of a character
      std::string(200000, 'x') + " totals do not match",
      std::string(50000, 'd') + "duplicate" + std::string(50000, ' ') + "voucher no",
      std::string("Ledger '\0' does not exist", 25),
  };
  auto issues = classify_line_errors(hostile);
  ASSERT_FALSE(issues.empty());
  for (const auto& i : issues) EXPECT_NO_THROW(i.to_json().dump()) << i.code;
  EXPECT_EQ(issues[1].code, "LEDGER_MISSING");
  EXPECT_EQ(issues[1].title, "Ledger \u201c\uFFFD\uFFFD\u201d does not exist in Tally");
  EXPECT_EQ(issues[2].title, "Ledger \u201cCaf\uFFFD\u201d does not exist in Tally");
  EXPECT_EQ(issues[3].code, "AMOUNT_MISMATCH");
  EXPECT_EQ(issues[4].code, "VOUCHER_NUMBER_DUPLICATE");
}

}  // namespace
}  // namespace ov::diagnosis
