#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tally/export_readers.h"

namespace ov::tally {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each record read as its name and the text beside it: a company's start, a ledger's or a
// voucher type's parent.
Pairs company_starts(std::string_view reply) {
  Pairs out;
  for (const CompanyEntry& c : read_companies(reply)) out.emplace_back(c.name, c.from);
  return out;
}
Pairs ledger_parents(std::string_view reply) {
  Pairs out;
  for (const LedgerEntry& l : read_ledgers(reply)) out.emplace_back(l.name, l.parent);
  return out;
}
Pairs voucher_type_parents(std::string_view reply) {
  Pairs out;
  for (const VoucherTypeEntry& t : read_voucher_types(reply)) out.emplace_back(t.name, t.parent);
  return out;
}

struct NamedCase {
  const char* what;
  Pairs (*read)(std::string_view reply);
  const char* reply;
  Pairs expected;
};

TEST(ReadNamedRecords, TrimmedNamesFromAttributeOrChildEachOnce) {
  const NamedCase cases[] = {
      {"companies: a name differing in case is a company of its own", company_starts,
       "<ENVELOPE>"
       "<COMPANY NAME=\"Acme\"><STARTINGFROM> 20240401 </STARTINGFROM></COMPANY>"
       "<COMPANY NAME=\"\"><NAME>From Child</NAME></COMPANY>"
       "<COMPANY NAME=\"Acme\"><STARTINGFROM>20230401</STARTINGFROM></COMPANY>"
       "<COMPANY NAME=\"ACME\"/>"
       "<COMPANY><NAME>  </NAME></COMPANY>"
       "</ENVELOPE>",
       {{"Acme", "20240401"}, {"From Child", ""}, {"ACME", ""}}},
      {"ledgers: the first of names equal ignoring case", ledger_parents,
       "<ENVELOPE>"
       "<LEDGER NAME=\" Cash \"><PARENT> Cash-in-Hand </PARENT></LEDGER>"
       "<LEDGER NAME=\"CASH\"><PARENT>Other</PARENT></LEDGER>"
       "<LEDGER><NAME>HDFC Bank</NAME><PARENT/></LEDGER>"
       "<LEDGER NAME=\"\"/>"
       "</ENVELOPE>",
       {{"Cash", "Cash-in-Hand"}, {"HDFC Bank", ""}}},
      {"ledgers: a run of top-level elements without an envelope", ledger_parents,
       "<LEDGER NAME=\"A\"/><LEDGER NAME=\"B\"/>", {{"A", ""}, {"B", ""}}},
      {"voucher types: the attribute, else the child", voucher_type_parents,
       "<ENVELOPE>"
       "<VOUCHERTYPE NAME=\"Payment\"><PARENT>Payment</PARENT></VOUCHERTYPE>"
       "<VOUCHERTYPE NAME=\" \"><NAME>Bank Receipt</NAME><PARENT> Receipt </PARENT></VOUCHERTYPE>"
       "<VOUCHERTYPE NAME=\"Payment\"><PARENT>Other</PARENT></VOUCHERTYPE>"
       "</ENVELOPE>",
       {{"Payment", "Payment"}, {"Bank Receipt", "Receipt"}}},
  };
  for (const NamedCase& c : cases) EXPECT_EQ(c.read(c.reply), c.expected) << c.what;
}

TEST(ReadCompanyInfo, MatchesIgnoringCaseOrTakesTheFirst) {
  const char* reply =
      "<ENVELOPE>"
      "<COMPANY NAME=\"First Co\"><BOOKSFROM>20200401</BOOKSFROM><STARTINGFROM>20200401</STARTINGFROM></COMPANY>"
      "<COMPANY NAME=\"Acme Traders\"><BOOKSFROM> 20210401 </BOOKSFROM></COMPANY>"
      "</ENVELOPE>";
  auto acme = read_company_info(reply, "  acme TRADERS ");
  EXPECT_EQ(acme.name, "Acme Traders");
  EXPECT_EQ(acme.books_from, "20210401");
  EXPECT_EQ(acme.starting_from, "");
  EXPECT_EQ(read_company_info(reply, "").name, "First Co");
  // Collection replies open with counters that are COMPANY elements too.
  EXPECT_EQ(read_company_info("<ENVELOPE><DESC><CMPINFO><COMPANY>0</COMPANY></CMPINFO></DESC><DATA>" +
                                  std::string(reply) + "</DATA></ENVELOPE>", "").name,
            "First Co");
  auto missing = read_company_info(reply, "Nobody");
  EXPECT_EQ(missing.name + missing.books_from + missing.starting_from, "");
}

TEST(ReadGroups, ExactDuplicatesOnceAndTreeKeepsLastParent) {
  const char* reply =
      "<ENVELOPE>"
      "<GROUP NAME=\"Bank Accounts\"><PARENT>Current Assets</PARENT></GROUP>"
      "<GROUP NAME=\"Bank Accounts\"><PARENT>Assets</PARENT></GROUP>"
      "<GROUP NAME=\"bank accounts\"/>"
      "<GROUP><NAME> Sundry Debtors </NAME></GROUP>"
      "</ENVELOPE>";
  EXPECT_EQ(read_groups(reply), (std::vector<std::string>{"Bank Accounts", "bank accounts", "Sundry Debtors"}));
  auto tree = read_group_parents(reply);
  EXPECT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree["Bank Accounts"], "Assets");
  EXPECT_EQ(tree["bank accounts"], "");
}

TEST(ReadVoucherTypes, AReservedTypeKeepsItsReservedNameWhenRenamed) {
  const char* reply =
      "<ENVELOPE>"
      "<VOUCHERTYPE NAME=\"GST Sale Invoice\" RESERVEDNAME=\" Sales \"><PARENT>GST Sale Invoice</PARENT></VOUCHERTYPE>"
      "<VOUCHERTYPE NAME=\"Counter Sale\" RESERVEDNAME=\"\"><PARENT>GST Sale Invoice</PARENT></VOUCHERTYPE>"
      "</ENVELOPE>";
  auto got = read_voucher_types(reply);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].reserved_name, "Sales");
  EXPECT_EQ(got[1].reserved_name, "");
}

TEST(ReadDaybook, LargestAbsoluteAmountOfDatedVouchers) {
  const char* reply =
      "<ENVELOPE>"
      "<VOUCHER><DATE>20240405</DATE><NARRATION> Rent </NARRATION>"
      "<ALLLEDGERENTRIES.LIST><AMOUNT>-1,500.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
      "<ALLLEDGERENTRIES.LIST><AMOUNT>1,500.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER>"
      "<VOUCHER><DATE>20240406</DATE></VOUCHER>"
      "<VOUCHER><NARRATION>no date</NARRATION><AMOUNT>5</AMOUNT></VOUCHER>"
      "<VOUCHER><DATE>20240407</DATE><AMOUNT>n/a</AMOUNT><AMOUNT/><AMOUNT> 12.345 </AMOUNT></VOUCHER>"
      "</ENVELOPE>";
  auto got = read_daybook(reply);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].date, "20240405");
  EXPECT_EQ(got[0].narration, "Rent");
  EXPECT_DOUBLE_EQ(got[0].amount, 1500.0);
  EXPECT_DOUBLE_EQ(got[1].amount, 0.0);
  EXPECT_EQ(got[1].narration, "");
  EXPECT_DOUBLE_EQ(got[2].amount, 12.345);  // not rounded here
}

TEST(ReadRemoteIdCounts, CountsTrimmedIds) {
  const char* reply =
      "<ENVELOPE><VOUCHER REMOTEID=\"OVC-1\"/><VOUCHER REMOTEID=\" OVC-1 \"/>"
      "<VOUCHER REMOTEID=\"OVC-2\"/><VOUCHER/><VOUCHER REMOTEID=\"  \"/></ENVELOPE>";
  auto got = read_remote_id_counts(reply);
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(got["OVC-1"], 2);
  EXPECT_EQ(got["OVC-2"], 1);
}

TEST(ExportReaders, ReplyThatIsNotXmlGivesEmptyResults) {
  for (const char* reply : {"<A><B></A>", "Internal Server Error", "", "<<COMPANY NAME='x'>"}) {
    EXPECT_TRUE(read_companies(reply).empty()) << reply;
    EXPECT_EQ(read_company_info(reply, "").name, "") << reply;
    EXPECT_TRUE(read_ledgers(reply).empty()) << reply;
    EXPECT_TRUE(read_groups(reply).empty()) << reply;
    EXPECT_TRUE(read_group_parents(reply).empty()) << reply;
    EXPECT_TRUE(read_voucher_types(reply).empty()) << reply;
    EXPECT_TRUE(read_daybook(reply).empty()) << reply;
    EXPECT_TRUE(read_remote_id_counts(reply).empty()) << reply;
  }
}

}  // namespace
}  // namespace ov::tally
