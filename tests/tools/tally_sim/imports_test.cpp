// The simulator takes imports as TallyPrime does: object by object, vouchers addressed by
// REMOTEID, refusals as LINEERROR lines beside the counts.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_client.h"

namespace ov::sim {
namespace {

using testing::first_text;
using testing::import_request;
using testing::ledger_create;
using testing::post;
using testing::voucher_xml;
using testing::VoucherLines;

const std::string kCompany = "Verma General Stores";
const std::string kTarget = "<STATICVARIABLES><SVCURRENTCOMPANY>" + kCompany + "</SVCURRENTCOMPANY></STATICVARIABLES>";

int count(const std::string& reply, const std::string& tag) { return std::stoi(first_text(reply, tag)); }

class ImportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.load_fixture_file(TallySimulator::fixture_path("empty"));
    sim.start();
    std::string masters = ledger_create("HDFC Bank", "Bank Accounts") + ledger_create("Bank Charges", "Indirect Expenses") +
                          ledger_create("Rent", "Indirect Expenses");
    ASSERT_EQ(count(post(sim, import_request("All Masters", kTarget, masters)).body, "CREATED"), 3);
  }

  std::string import_vouchers(const std::string& body, const std::string& report = "Vouchers") {
    return post(sim, import_request(report, kTarget, body)).body;
  }

  Json vouchers() { return sim.books(kCompany)["vouchers"]; }

  TallySimulator sim;
};

TEST_F(ImportsTest, VoucherBatchStoresWhatPassesAndNamesWhatFails) {
  std::string body = voucher_xml({.remote_id = "OVC-1"}) + voucher_xml({.remote_id = "OVC-2", .particulars = "Nowhere"}) +
                     voucher_xml({.remote_id = "OVC-3", .type = "Receipt", .particulars = "Rent", .is_debit = false});
  // The connector posts batches under "All Masters" too; the report name does not matter.
  std::string reply = import_vouchers(body, "All Masters");
  EXPECT_EQ(count(reply, "CREATED"), 2);
  EXPECT_EQ(count(reply, "ERRORS"), 1);
  EXPECT_EQ(count(reply, "EXCEPTIONS"), 0);
  EXPECT_NE(reply.find("<LINEERROR>Ledger &apos;Nowhere&apos; does not exist!</LINEERROR>"), std::string::npos);
  for (const char* tag : {"ALTERED", "DELETED", "COMBINED", "IGNORED", "CANCELLED", "LASTMID"})
    EXPECT_NO_THROW(count(reply, tag)) << tag;

  Json stored = vouchers();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["remoteId"], "OVC-1");
  EXPECT_FALSE(stored[0]["native"].get<bool>());
  EXPECT_EQ(std::to_string(stored[1]["masterId"].get<long long>()), first_text(reply, "LASTVCHID"));
  // Signs as the connector sends them: money out debits the particulars (negative amount).
  Json lines = stored[0]["ledgerEntries"];
  EXPECT_EQ(lines[0]["ledger"], "Bank Charges");
  EXPECT_TRUE(lines[0]["isDeemedPositive"].get<bool>());
  EXPECT_DOUBLE_EQ(lines[0]["amount"].get<double>(), -1250.0);
  EXPECT_DOUBLE_EQ(lines[1]["amount"].get<double>(), 1250.0);
  EXPECT_EQ(lines[1]["bankAllocations"][0]["transactionType"], "e-Fund Transfer");
  // Every element given comes back in the register.
  std::string reg = post(sim, testing::register_request("20240510", "20240510")).body;
  EXPECT_NE(reg.find("REMOTEID=\"OVC-1\""), std::string::npos);
  EXPECT_NE(reg.find("<PAYMENTMODE>Transacted</PAYMENTMODE>"), std::string::npos);
}

TEST_F(ImportsTest, RefusalsUseTallyPrimesWords) {
  sim.set_educational_mode(false);
  struct Case {
    VoucherLines lines;
    std::string error;  // as written in the reply
  };
  const Case cases[] = {
      {{.type = "Bank Transfer"}, "Voucher Type &apos;Bank Transfer&apos; does not exist!"},
      {{.bank = "Rent"}, "&apos;Rent&apos; is not a bank ledger"},
      {{.date = "20240315"}, "is before the books beginning date 1-Apr-2024"},
  };
  for (const Case& c : cases) {
    std::string reply = import_vouchers(voucher_xml(c.lines));
    EXPECT_EQ(count(reply, "CREATED"), 0) << c.error;
    EXPECT_EQ(count(reply, "ERRORS"), 1) << c.error;
    EXPECT_NE(reply.find(c.error), std::string::npos) << reply;
  }
  // Lines that do not balance.
  std::string unbalanced = voucher_xml({});
  unbalanced.replace(unbalanced.find("<AMOUNT>-1250.00"), 16, "<AMOUNT>-1300.00");
  std::string reply = import_vouchers(unbalanced);
  EXPECT_NE(reply.find("Voucher totals do not match! Dr: 1,300.00 Dr Cr: 1,250.00 Cr Diff: 50.00 Dr"),
            std::string::npos)
      << reply;
  // A voucher that cannot be read at all counts as an exception, without a line error.
  reply = import_vouchers(voucher_xml({.date = "2024-05-10"}));
  EXPECT_EQ(count(reply, "EXCEPTIONS"), 1);
  EXPECT_EQ(reply.find("<LINEERROR>"), std::string::npos);
  EXPECT_TRUE(vouchers().empty());
}

TEST_F(ImportsTest, EducationalModeTakesOnlyTheFirstSecondAndLastDay) {
  sim.set_educational_mode(true);
  std::string reply = import_vouchers(voucher_xml({.date = "20240515"}) + voucher_xml({.date = "20240502"}) +
                                      voucher_xml({.date = "20240531"}));
  EXPECT_EQ(count(reply, "CREATED"), 2);
  EXPECT_NE(reply.find("Educational Mode"), std::string::npos);
  EXPECT_NE(reply.find("1st, 2nd and 31st"), std::string::npos);
}

TEST_F(ImportsTest, CompanyNotLoadedRefusesTheWholeRequest) {
  std::string reply = post(sim, import_request("Vouchers",
                                               "<STATICVARIABLES><SVCURRENTCOMPANY>Closed Co</SVCURRENTCOMPANY>"
                                               "</STATICVARIABLES>",
                                               voucher_xml({}))).body;
  EXPECT_NE(reply.find("Could not set &apos;SVCurrentCompany&apos; to &apos;Closed Co&apos;"), std::string::npos);
  EXPECT_EQ(count(reply, "CREATED"), 0);
  sim.set_current_company("");
  reply = post(sim, import_request("Vouchers", "", voucher_xml({}))).body;
  EXPECT_EQ(count(reply, "CREATED"), 0);
  EXPECT_NE(reply.find("No Company is loaded!"), std::string::npos);
  EXPECT_TRUE(vouchers().empty());
}

TEST_F(ImportsTest, AlterReplacesTheVoucherItsRemoteIdNamesAndKeepsItsIdentity) {
  import_vouchers(voucher_xml({.remote_id = "OVC-7"}));
  Json before = vouchers()[0];
  std::string reply = import_vouchers(voucher_xml(
      {.remote_id = "OVC-7", .action = "Alter", .narration = "NEFT/CHANGED", .particulars = "Rent", .amount = "99.00"}));
  EXPECT_EQ(count(reply, "ALTERED"), 1);
  EXPECT_EQ(count(reply, "CREATED"), 0);
  Json after = vouchers();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["guid"], before["guid"]);
  EXPECT_EQ(after[0]["masterId"], before["masterId"]);
  EXPECT_EQ(after[0]["voucherNumber"], before["voucherNumber"]);
  EXPECT_GT(after[0]["alterId"].get<long long>(), before["alterId"].get<long long>());
  EXPECT_EQ(after[0]["narration"], "NEFT/CHANGED");
  EXPECT_EQ(after[0]["ledgerEntries"][0]["ledger"], "Rent");
  EXPECT_DOUBLE_EQ(after[0]["ledgerEntries"][1]["amount"].get<double>(), 99.0);

  // An alteration whose remote id the importer never issued creates a voucher instead.
  reply = import_vouchers(voucher_xml({.remote_id = "OVC-unknown", .action = "Alter"}));
  EXPECT_EQ(count(reply, "CREATED"), 1);
  EXPECT_EQ(count(reply, "ALTERED"), 0);
  EXPECT_EQ(vouchers().size(), 2u);
}

TEST_F(ImportsTest, ReservedValuesAreFilledInWhereNoneWasSentAndKeptAsSentOtherwise) {
  // TallyPrime gives a voucher it stores its reserved values, named with a leading U+0004 and
  // exported as a reference; a value it is sent is stored as sent, references included.
  import_vouchers(voucher_xml({.remote_id = "OVC-8"}));
  const std::string created = vouchers()[0]["xml"];
  EXPECT_NE(created.find("<VCHGSTCLASS>&#4; Not Applicable</VCHGSTCLASS>"), std::string::npos) << created;
  EXPECT_EQ(testing::count_of(created, "GSTCLASS"), 2) << "one a line";
  EXPECT_NE(created.find("<STATNATURENAME>&#4; Any</STATNATURENAME>"), std::string::npos);

  std::string altered = voucher_xml({.remote_id = "OVC-8", .action = "Alter"});
  altered.insert(altered.find("</VOUCHER>"), "<VCHGSTCLASS> Not Applicable</VCHGSTCLASS><BASICSHIPDOCUMENTNO>&#4; A&#5;"
                                             "</BASICSHIPDOCUMENTNO>");
  import_vouchers(altered);
  const std::string held = vouchers()[0]["xml"];
  EXPECT_NE(held.find("<VCHGSTCLASS> Not Applicable</VCHGSTCLASS>"), std::string::npos) << held;
  EXPECT_NE(held.find("<BASICSHIPDOCUMENTNO>&#4; A&#5;</BASICSHIPDOCUMENTNO>"), std::string::npos);
}

TEST_F(ImportsTest, AVoucherEnteredByHandIsAlteredByItsGuidAsRemoteIdAndACopyDeletedNewestFirst) {
  sim.load_fixture_file(TallySimulator::fixture_path("trading"));
  const std::string company = "Sharma & Sons Traders";
  std::string reg = post(sim, testing::register_request("20240401", "20240401")).body;
  pugi::xml_document doc = testing::parse(reg);
  pugi::xml_node native = doc.select_node("//TALLYMESSAGE/VOUCHER").node();
  std::string guid = native.child("GUID").text().get();
  ASSERT_EQ(guid, native.attribute("REMOTEID").value());

  // Send the exported voucher back as an alteration, the way a reconciliation edit does.
  native.attribute("ACTION") = "Alter";
  native.child("NARRATION").text() = "Altered by its GUID";
  auto alteration = [&] {
    std::ostringstream xml;
    native.print(xml);
    return xml.str();
  };
  std::string target = "<STATICVARIABLES><SVCURRENTCOMPANY>Sharma &amp; Sons Traders</SVCURRENTCOMPANY></STATICVARIABLES>";
  std::string reply = post(sim, import_request("Vouchers", target, alteration())).body;
  EXPECT_EQ(count(reply, "ALTERED"), 1);
  EXPECT_EQ(count(reply, "CREATED"), 0);
  Json copies = sim.vouchers_with_remote_id(company, guid);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]["guid"], guid);
  EXPECT_TRUE(copies[0]["native"].get<bool>());
  EXPECT_EQ(copies[0]["narration"], "Altered by its GUID");

  // A gateway that copies instead: the copy carries the same REMOTEID, and a deletion by it
  // takes the copy, leaving the voucher entered by hand.
  sim.set_fault(Fault::of(FaultKind::alter_makes_copy));
  post(sim, import_request("Vouchers", target, alteration()));
  copies = sim.vouchers_with_remote_id(company, guid);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(copies[1]["guid"], guid);
  std::string deletion = "<VOUCHER REMOTEID=\"" + guid + "\" VCHTYPE=\"Receipt\" ACTION=\"Delete\"><DATE>20240401</DATE>"
                         "<VOUCHERTYPENAME>Receipt</VOUCHERTYPENAME></VOUCHER>";
  reply = post(sim, import_request("Vouchers", target, deletion)).body;
  EXPECT_EQ(count(reply, "DELETED"), 1);
  copies = sim.vouchers_with_remote_id(company, guid);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]["guid"], guid);
}

TEST_F(ImportsTest, LedgerAlterRenamesAndMovesAndVouchersFollow) {
  import_vouchers(voucher_xml({.remote_id = "OVC-1"}));
  std::string alter = "<LEDGER NAME=\"bank charges\" ACTION=\"Alter\"><NAME.LIST><NAME>Bank Fees</NAME></NAME.LIST>"
                      "<PARENT>Direct Expenses</PARENT></LEDGER>";
  // A master write aimed at a company carries STATICVARIABLES right after REPORTNAME.
  std::string reply = post(sim, import_request("All Masters", kTarget, alter)).body;
  EXPECT_EQ(count(reply, "ALTERED"), 1);
  Json books = sim.books(kCompany);
  bool found = false;
  for (const Json& l : books["ledgers"]) {
    if (l["name"] == "Bank Fees") found = l["parent"] == "Direct Expenses";
    EXPECT_NE(l["name"], "Bank Charges");
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(books["vouchers"][0]["ledgerEntries"][0]["ledger"], "Bank Fees");

  struct Case {
    std::string object;
    std::string error;
  };
  const Case refusals[] = {
      {ledger_create("Axis Bank", "Bank Acounts"), "Group &apos;Bank Acounts&apos; does not exist!"},
      {ledger_create("hdfc bank", "Bank Accounts"), "Ledger &apos;HDFC Bank&apos; already exists!"},
      {"<LEDGER NAME=\"Ghost\" ACTION=\"Alter\"><PARENT>Bank Accounts</PARENT></LEDGER>",
       "Ledger &apos;Ghost&apos; does not exist!"},
      {"<VOUCHERTYPE NAME=\"Cheque Payment\" ACTION=\"Create\"><NAME.LIST><NAME>Cheque Payment</NAME></NAME.LIST>"
       "<PARENT>Payments</PARENT></VOUCHERTYPE>",
       "Voucher Type &apos;Payments&apos; does not exist!"},
  };
  for (const Case& c : refusals) {
    reply = post(sim, import_request("All Masters", "", c.object)).body;
    EXPECT_EQ(count(reply, "ERRORS"), 1) << c.object;
    EXPECT_NE(reply.find(c.error), std::string::npos) << reply;
  }
}

TEST_F(ImportsTest, LedgerDeleteTakesOnlyALedgerNoVoucherUses) {
  import_vouchers(voucher_xml({.remote_id = "OVC-1"}));  // HDFC Bank and Bank Charges
  auto deletion = [](const std::string& name) {
    return "<LEDGER NAME=\"" + name + "\" ACTION=\"Delete\"><NAME>" + name + "</NAME></LEDGER>";
  };
  struct Case {
    std::string name;
    int deleted;
    std::string error;  // "" when none
  };
  const Case cases[] = {
      {"bank charges", 0, "Ledger &apos;Bank Charges&apos; cannot be deleted: 1 voucher(s) use it!"},
      {"Cash", 0, "Ledger &apos;Cash&apos; is predefined and cannot be deleted!"},
      {"Ghost", 0, "Ledger &apos;Ghost&apos; does not exist!"},
      {"rent", 1, ""},
  };
  for (const Case& c : cases) {
    const std::string reply = post(sim, import_request("All Masters", kTarget, deletion(c.name))).body;
    EXPECT_EQ(count(reply, "DELETED"), c.deleted) << c.name;
    EXPECT_EQ(count(reply, "ERRORS"), c.error.empty() ? 0 : 1) << c.name;
    if (!c.error.empty()) {
      EXPECT_NE(reply.find("<LINEERROR>" + c.error + "</LINEERROR>"), std::string::npos) << reply;
    }
  }
  const Json books = sim.books(kCompany);
  std::vector<std::string> names;
  for (const Json& l : books["ledgers"]) names.push_back(l["name"]);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Rent"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Bank Charges"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Cash"), 1);
}

TEST_F(ImportsTest, VoucherTypeCreateThenUsable) {
  std::string vtype = "<VOUCHERTYPE NAME=\"Bank Payment\" ACTION=\"Create\"><NAME.LIST><NAME>Bank Payment</NAME>"
                      "</NAME.LIST><PARENT>Payment</PARENT><NUMBERINGMETHOD>Automatic</NUMBERINGMETHOD>"
                      "<AFFECTSSTOCK>No</AFFECTSSTOCK><ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE></VOUCHERTYPE>";
  std::string reply = post(sim, import_request("All Masters", "", vtype)).body;
  EXPECT_EQ(count(reply, "CREATED"), 1);
  EXPECT_NE(first_text(reply, "LASTMID"), "0");
  reply = import_vouchers(voucher_xml({.type = "Bank Payment"}) + voucher_xml({.type = "Bank Payment"}));
  EXPECT_EQ(count(reply, "CREATED"), 2);
  Json stored = vouchers();
  EXPECT_EQ(stored[0]["voucherNumber"], "1");
  EXPECT_EQ(stored[1]["voucherNumber"], "2");
  // Imported without a remote id, a voucher looks like one entered by hand.
  EXPECT_EQ(stored[0]["remoteId"], stored[0]["guid"]);
}

}  // namespace
}  // namespace ov::sim
