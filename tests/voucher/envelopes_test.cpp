#include "voucher/envelopes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tally/envelopes.h"
#include "xml_test_util.h"

namespace ov::voucher {
namespace {

using testing::parse;
using testing::text_at;

Transaction row(int index, const char* date, const char* narration, double amount, bool is_debit,
                const char* ledger = "", const char* voucher_type = "", const char* remote_id = "") {
  Transaction t;
  t.index = index;
  t.date = date;
  t.raw_date = date;
  t.narration = narration;
  t.amount = amount;
  t.is_debit = is_debit;
  t.valid = true;
  t.ledger = ledger;
  t.voucher_type = voucher_type;
  t.remote_id = remote_id;
  return t;
}

// Names that must survive as written: markup characters, quotes, apostrophes, Devanagari, ₹.
const char* const kAwkwardNames[] = {"Shop \"A\"", "Tom & Jerry's <Cafe>",
                                     "\xE0\xA4\xB6\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA5\x80 Traders \xE2\x82\xB9",
                                     "O'Brien > Co", "a\"b'c&d<e>f"};

// The envelope's masters are the gateway client's own ledger master, one a message.
std::string ledger_message(const std::string& name, const std::string& parent) {
  return "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">" + tally::ledger_creation(name, parent) + "</TALLYMESSAGE>";
}

TEST(LedgerMaster, EscapesTheNameAttributeAndKeepsTheElementText) {
  EXPECT_EQ(tally::ledger_creation("Shop \"A\"", "Sundry Creditors"),
            "<LEDGER NAME=\"Shop &quot;A&quot;\" ACTION=\"Create\">"
            "<NAME.LIST><NAME>Shop \"A\"</NAME></NAME.LIST><PARENT>Sundry Creditors</PARENT>"
            "<ISBILLWISEON>No</ISBILLWISEON><ISCOSTCENTRESON>No</ISCOSTCENTRESON>"
            "<OPENINGBALANCE>0.00</OPENINGBALANCE></LEDGER>");
}

TEST(ImportEnvelope, FrameMastersThenVouchersSeparatedByLineFeeds) {
  const std::vector<Transaction> rows = {row(0, "20240401", "UPI/ACME", 100, true, "  Acme Traders  ", "", "OVC-1"),
                                         row(3, "20240402", "CASH DEP", 250.5, false, "   ", "Receipt", "OVC-2"),
                                         row(4, "20240403", "ATM", 2000, true, "", "Contra", "")};
  const std::string xml = build_import_envelope(rows, "Shah & Sons", "HDFC Bank", "Suspense", "Ravi",
                                                {{"Acme Traders", "Suspense A/c"}, {"HDFC Bank", "Bank Accounts"}});
  EXPECT_EQ(xml.rfind("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>", 0), 0u);
  EXPECT_NE(xml.find("<REPORTNAME>All Masters</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY>Shah &amp; Sons"
                     "</SVCURRENTCOMPANY></STATICVARIABLES></REQUESTDESC>"),
            std::string::npos);
  const std::size_t data = xml.find("<REQUESTDATA>") + 13;
  const std::string content = xml.substr(data, xml.find("</REQUESTDATA>") - data);
  std::vector<std::string> messages;
  for (std::size_t from = 0;;) {
    const std::size_t lf = content.find('\n', from);
    messages.push_back(content.substr(from, lf - from));
    if (lf == std::string::npos) break;
    from = lf + 1;
  }
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[0], ledger_message("Acme Traders", "Suspense A/c"));
  EXPECT_EQ(messages[1], ledger_message("HDFC Bank", "Bank Accounts"));

  pugi::xml_document doc;
  ASSERT_TRUE(parse(doc, xml));
  const auto vouchers = doc.select_nodes("//REQUESTDATA/TALLYMESSAGE/VOUCHER");
  ASSERT_EQ(vouchers.size(), 3u);
  const struct {
    const char* remote_id;
    const char* type;
    const char* particulars;
    const char* date;
  } want[] = {{"OVC-1", "Payment", "Acme Traders", "20240401"},
              {"OVC-2", "Receipt", "Suspense", "20240402"},
              {"", "Contra", "Suspense", "20240403"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const pugi::xml_node v = vouchers[i].node();
    EXPECT_STREQ(v.attribute("REMOTEID").value(), want[i].remote_id);
    EXPECT_STREQ(v.attribute("VCHTYPE").value(), want[i].type);
    EXPECT_EQ(text_at(v, "DATE"), want[i].date);
    EXPECT_EQ(text_at(v, "PARTYLEDGERNAME"), "HDFC Bank");
    EXPECT_EQ(text_at(v, "ALLLEDGERENTRIES.LIST[1]/LEDGERNAME"), want[i].particulars);
    EXPECT_EQ(text_at(v, "ALLLEDGERENTRIES.LIST[2]/LEDGERNAME"), "HDFC Bank");
  }
  EXPECT_FALSE(vouchers[2].node().attribute("REMOTEID"));
  EXPECT_EQ(text_at(vouchers[1].node(), "ALLLEDGERENTRIES.LIST[2]/AMOUNT"), "-250.50");
}

TEST(ImportEnvelope, MastersOnlyAndEmptyRequestsStillParse) {
  for (const std::string& xml : {build_import_envelope({}, "Co", "Bank", "Suspense", "Account Holder", {{"X", "Y"}}),
                                 build_import_envelope({}, "", "Bank")}) {
    pugi::xml_document doc;
    ASSERT_TRUE(parse(doc, xml));
    EXPECT_EQ(text_at(doc, "//REPORTNAME"), "All Masters");
    EXPECT_EQ(doc.select_nodes("//VOUCHER").size(), 0u);
  }
}

TEST(ImportEnvelope, AwkwardNamesSurviveEverywhere) {
  for (const char* name : kAwkwardNames) {
    SCOPED_TRACE(name);
    const std::vector<Transaction> rows = {row(0, "20240401", name, 12.5, true, name, name, name)};
    const std::string xml = build_import_envelope(rows, name, name, "Suspense", name, {{name, name}});
    pugi::xml_document doc;
    ASSERT_TRUE(parse(doc, xml));
    EXPECT_EQ(text_at(doc, "//REQUESTDESC/STATICVARIABLES/SVCURRENTCOMPANY"), name);
    EXPECT_STREQ(doc.select_node("//LEDGER").node().attribute("NAME").value(), name);
    EXPECT_EQ(text_at(doc, "//LEDGER/NAME.LIST/NAME"), name);
    EXPECT_EQ(text_at(doc, "//LEDGER/PARENT"), name);
    const pugi::xml_node v = doc.select_node("//VOUCHER").node();
    EXPECT_STREQ(v.attribute("VCHTYPE").value(), name);
    EXPECT_STREQ(v.attribute("REMOTEID").value(), name);
    for (const char* path : {"VOUCHERTYPENAME", "NARRATION", "PARTYLEDGERNAME", "ALLLEDGERENTRIES.LIST[1]/LEDGERNAME",
                             "ALLLEDGERENTRIES.LIST[2]/LEDGERNAME", "//PAYMENTFAVOURING", "//BANKPARTYNAME"})
      EXPECT_EQ(text_at(v, path), name) << path;
  }
}

TEST(ImportEnvelope, CleansTextTallyPrimeWouldRefuse) {
  const std::string dirty =
      "A\x01"
      "B\xed\xa0\x80"
      "C\xff"
      "D\r\nE";
  const std::string xml = build_import_envelope({row(0, "20240401", dirty.c_str(), 1, true, dirty.c_str())}, "", dirty);
  pugi::xml_document doc;
  ASSERT_TRUE(parse(doc, xml));
  EXPECT_EQ(text_at(doc, "//NARRATION"),
            "ABC\xEF\xBF\xBD"
            "D E");
}

TEST(ImportEnvelope, RefusesRowsWithoutDateOrDirection) {
  Transaction no_date = row(2, "20240401", "x", 1, true);
  no_date.date.reset();
  Transaction no_direction = row(5, "20240401", "x", 1, true);
  no_direction.is_debit.reset();
  EXPECT_THROW(build_import_envelope({no_date}, "", "Bank"), std::invalid_argument);
  EXPECT_THROW(build_import_envelope({row(0, "20240401", "x", 1, true), no_direction}, "", "Bank"),
               std::invalid_argument);
}

Transaction alter_row(const char* remote_id, const char* bank, const char* ledger, const char* type = "") {
  Transaction t = row(0, "20240115", "RENT FOR MARCH", 25000, true, ledger, type, remote_id);
  t.bank_ledger = bank;
  return t;
}

TEST(AlterEnvelope, OneLineNamingTheCompanyWithAlterActions) {
  const std::vector<Transaction> rows = {alter_row("OVC-1", "HDFC Bank", "Rent"),
                                         alter_row("OVC-2", "SBI \"Main\"", "Tom & Jerry's", "Payment")};
  const std::string xml = build_alter_envelope(rows, "Acme & Co <2024>", "Ravi");
  EXPECT_EQ(xml.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(xml.find("ACTION=\"Create\""), std::string::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(parse(doc, xml));
  EXPECT_EQ(text_at(doc, "//REQUESTDESC/REPORTNAME"), "Vouchers");
  EXPECT_EQ(text_at(doc, "//REQUESTDESC/STATICVARIABLES/SVCURRENTCOMPANY"), "Acme & Co <2024>");
  const auto vouchers = doc.select_nodes("//REQUESTDATA/TALLYMESSAGE/VOUCHER");
  ASSERT_EQ(vouchers.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const pugi::xml_node v = vouchers[i].node();
    EXPECT_STREQ(v.attribute("ACTION").value(), "Alter");
    EXPECT_STREQ(v.attribute("VCHTYPE").value(), "Payment");
    EXPECT_STREQ(v.attribute("REMOTEID").value(), rows[i].remote_id.c_str());
    EXPECT_EQ(text_at(v, "PARTYLEDGERNAME"), rows[i].bank_ledger);
    EXPECT_EQ(text_at(v, "ALLLEDGERENTRIES.LIST[1]/LEDGERNAME"), rows[i].ledger);
    EXPECT_EQ(text_at(v, "ALLLEDGERENTRIES.LIST[1]/AMOUNT"), "-25000.00");
  }
  // The vouchers follow one another with nothing between them.
  EXPECT_NE(xml.find("</TALLYMESSAGE><TALLYMESSAGE"), std::string::npos);
}

TEST(AlterEnvelope, RefusesARowWithoutRemoteIdBeforeBuildingAnything) {
  // Without its remote id TallyPrime would create a second voucher instead of altering.
  EXPECT_THROW(build_alter_envelope({alter_row("OVC-1", "Bank", "Rent"), alter_row("", "Bank", "Rent")}, "Co"),
               std::invalid_argument);
}

}  // namespace
}  // namespace ov::voucher
