// The simulator answers the export requests the way TallyPrime does.
#include <gtest/gtest.h>

#include <regex>

#include "sim_client.h"
#include "util/file.h"

namespace ov::sim {
namespace {

using testing::count_of;
using testing::export_request;
using testing::first_text;
using testing::parse;
using testing::post;

const std::string kTrading = "Sharma & Sons Traders";

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.load_fixture_file(TallySimulator::fixture_path("trading"));
    sim.start();
  }

  std::string collection(const std::string& id, const std::string& type, const std::vector<std::string>& fields,
                         const std::string& vars = "") {
    return post(sim, export_request("Collection", id, vars, type, fields)).body;
  }

  TallySimulator sim;
};

TEST_F(ExportsTest, CurrentCompanyIsATypedResultAfterHeaderAndCompanyInfo) {
  std::string reply = post(sim, testing::current_company_request()).body;
  pugi::xml_document doc = parse(reply);
  EXPECT_STREQ(doc.select_node("/ENVELOPE/HEADER/VERSION").node().text().get(), "1");
  EXPECT_STREQ(doc.select_node("/ENVELOPE/HEADER/STATUS").node().text().get(), "1");
  EXPECT_TRUE(doc.select_node("/ENVELOPE/BODY/DESC/CMPINFO"));
  pugi::xml_node result = doc.select_node("/ENVELOPE/BODY/DATA/RESULT").node();
  EXPECT_STREQ(result.attribute("TYPE").value(), "String");
  EXPECT_EQ(result.text().get(), kTrading);
  EXPECT_NE(reply.find("Sharma &amp; Sons Traders"), std::string::npos);

  sim.set_current_company("");
  reply = post(sim, testing::current_company_request()).body;
  EXPECT_NE(reply.find("<RESULT TYPE=\"String\"></RESULT>"), std::string::npos) << reply;
}

TEST_F(ExportsTest, CompaniesListsOnlyLoadedCompaniesWithTheirDates) {
  Json fixture = {{"current", "A Co"},
                  {"companies",
                   {{{"name", "A Co"}, {"booksFrom", "20230401"}},
                    {{"name", "B Co"}, {"booksFrom", "20240101"}, {"startingFrom", "20230401"}},
                    {{"name", "Closed Co"}, {"loaded", false}}}}};
  sim.load_fixture(fixture);
  std::string reply = collection("OV_Companies", "Company", {"<NATIVEMETHOD>Name</NATIVEMETHOD>",
                                                             "<NATIVEMETHOD>StartingFrom</NATIVEMETHOD>",
                                                             "<NATIVEMETHOD>BooksFrom</NATIVEMETHOD>"},
                                 "<SVIsSimpleCompany>No</SVIsSimpleCompany>");
  pugi::xml_document doc = parse(reply);
  auto companies = doc.select_nodes("//COLLECTION/COMPANY");
  ASSERT_EQ(companies.size(), 2u) << reply;
  EXPECT_STREQ(companies[0].node().attribute("NAME").value(), "A Co");
  pugi::xml_node b = companies[1].node();
  EXPECT_STREQ(b.attribute("NAME").value(), "B Co");
  EXPECT_STREQ(b.child("STARTINGFROM").text().get(), "20230401");
  EXPECT_STREQ(b.child("STARTINGFROM").attribute("TYPE").value(), "Date");
  EXPECT_STREQ(b.child("BOOKSFROM").text().get(), "20240101");
}

TEST_F(ExportsTest, MastersCarryNameAttributeAndTypedParent) {
  std::string ledgers = collection("OV_Ledgers", "Ledger", {"<NATIVEMETHOD>Name</NATIVEMETHOD>",
                                                            "<NATIVEMETHOD>Parent</NATIVEMETHOD>"});
  pugi::xml_document doc = parse(ledgers);
  std::map<std::string, std::string> parent;
  for (auto l : doc.select_nodes("//COLLECTION/LEDGER")) {
    parent[l.node().attribute("NAME").value()] = l.node().child("PARENT").text().get();
  }
  EXPECT_EQ(parent["HDFC Bank"], "Bank Accounts");
  EXPECT_EQ(parent["ICICI Bank Current A/c"], "Bank Current Accounts");
  EXPECT_EQ(parent["SBI OD A/c"], "Bank OD A/c");
  EXPECT_EQ(parent["D'Souza Packaging"], "Sundry Creditors");
  EXPECT_EQ(parent["Cash"], "Cash-in-Hand");
  EXPECT_NE(ledgers.find("NAME=\"D&apos;Souza Packaging\""), std::string::npos);

  // Primary groups name their parent with TallyPrime's U+0004 reference.
  std::string groups = collection("OV_GroupTree", "Group", {"<NATIVEMETHOD>Name</NATIVEMETHOD>",
                                                            "<NATIVEMETHOD>Parent</NATIVEMETHOD>"});
  EXPECT_NE(groups.find("<GROUP NAME=\"Current Assets\" RESERVEDNAME=\"Current Assets\">"), std::string::npos);
  EXPECT_NE(groups.find("<PARENT TYPE=\"String\">&#4; Primary</PARENT>"), std::string::npos);
  EXPECT_NE(groups.find("<PARENT TYPE=\"String\">Bank Accounts</PARENT>"), std::string::npos);
  // Some releases write the root as an empty parent instead.
  sim.set_fault(Fault::empty_primary_parent());
  groups = collection("OV_GroupTree", "Group", {"<NATIVEMETHOD>Parent</NATIVEMETHOD>"});
  EXPECT_EQ(groups.find("&#4; Primary"), std::string::npos);
  EXPECT_NE(groups.find("<GROUP NAME=\"Current Assets\" RESERVEDNAME=\"Current Assets\">\n     <PARENT/>"),
            std::string::npos);
  EXPECT_NE(groups.find("<PARENT TYPE=\"String\">Bank Accounts</PARENT>"), std::string::npos);
  sim.clear_faults();

  std::string types = collection("OV_VTypes", "VoucherType", {"<NATIVEMETHOD>Name</NATIVEMETHOD>",
                                                              "<NATIVEMETHOD>Parent</NATIVEMETHOD>"});
  pugi::xml_document tdoc = parse(types);
  EXPECT_STREQ(tdoc.select_node("//VOUCHERTYPE[@NAME='Bank Payment']/PARENT").node().text().get(), "Payment");
  EXPECT_STREQ(tdoc.select_node("//VOUCHERTYPE[@NAME='Payment']/PARENT").node().text().get(), "Payment");
  EXPECT_GE(tdoc.select_nodes("//COLLECTION/VOUCHERTYPE").size(), 20u);
}

TEST_F(ExportsTest, DayBookShowsOnlyTheCurrentPeriodWhateverIsAsked) {
  auto day_book = [&] {
    return collection("OV_Vouchers", "Voucher",
                      {"<FETCH>Date</FETCH>", "<FETCH>Narration</FETCH>", "<FETCH>Amount</FETCH>"},
                      "<SVFROMDATE>20000101</SVFROMDATE><SVTODATE>20991231</SVTODATE>");
  };
  std::string reply = day_book();
  pugi::xml_document doc = parse(reply);
  auto vouchers = doc.select_nodes("//COLLECTION/VOUCHER");
  EXPECT_EQ(vouchers.size(), 92u);  // the fixture's 8 vouchers of early 2024 lie before the period
  for (auto v : vouchers) EXPECT_GE(std::string(v.node().child("DATE").text().get()), "20240401");
  // Amounts are signed and grouped the Indian way: 2,13,350.00.
  std::regex grouped(R"(-?\d{1,2}(,\d\d)*,\d{3}\.\d\d|-?\d{1,3}\.\d\d)");
  for (auto v : vouchers) {
    pugi::xml_node amount = v.node().child("AMOUNT");
    EXPECT_TRUE(std::regex_match(amount.text().get(), grouped)) << amount.text().get();
    EXPECT_STREQ(amount.attribute("TYPE").value(), "Amount");
  }

  sim.set_period(kTrading, "20240401", "20240430");
  pugi::xml_document april = parse(day_book());
  for (auto v : april.select_nodes("//COLLECTION/VOUCHER")) {
    EXPECT_LE(std::string(v.node().child("DATE").text().get()), "20240430");
  }
  EXPECT_LT(april.select_nodes("//COLLECTION/VOUCHER").size(), vouchers.size());
}

TEST_F(ExportsTest, RegisterHonoursTheRangeAndNativeVouchersCarryTheirGuidAsRemoteId) {
  std::string reply = post(sim, testing::register_request("20240101", "20240331")).body;
  pugi::xml_document doc = parse(reply);
  auto vouchers = doc.select_nodes("//DATA/TALLYMESSAGE/VOUCHER");
  ASSERT_EQ(vouchers.size(), 8u);
  for (auto v : vouchers) {
    pugi::xml_node n = v.node();
    EXPECT_STREQ(n.attribute("REMOTEID").value(), n.child("GUID").text().get());
    EXPECT_STREQ(n.attribute("ACTION").value(), "Create");
    EXPECT_FALSE(std::string(n.child("MASTERID").text().get()).empty());
    EXPECT_TRUE(n.child("ALLLEDGERENTRIES.LIST"));
  }
  // Some of the fixture's bank lines are reconciled.
  std::string whole = post(sim, testing::register_request("20000101", "20991231")).body;
  EXPECT_EQ(count_of(whole, "TALLYMESSAGE/VOUCHER"), 100);
  EXPECT_GT(count_of(whole, "BANKALLOCATIONS.LIST/BANKERSDATE[text()]"), 10);
}

TEST_F(ExportsTest, TheLastOfTwoCompanyVariablesNamesTheCompany) {
  Json fixture = {{"current", "A Co"},
                  {"companies", {{{"name", "A Co"}, {"ledgers", {{{"name", "Only In A"}, {"parent", "Bank Accounts"}}}}},
                                 {{"name", "B Co"}, {"ledgers", {{{"name", "Only In B"}, {"parent", "Bank Accounts"}}}}}}}};
  sim.load_fixture(fixture);
  std::string fields[] = {"<NATIVEMETHOD>Name</NATIVEMETHOD>"};
  std::string reply = collection("OV_Ledgers", "Ledger", {fields[0]},
                                 "<SVCURRENTCOMPANY>A Co</SVCURRENTCOMPANY><SVCURRENTCOMPANY>B Co</SVCURRENTCOMPANY>");
  EXPECT_NE(reply.find("Only In B"), std::string::npos);
  EXPECT_EQ(reply.find("Only In A"), std::string::npos);
  EXPECT_EQ(sim.requests().back().company, "B Co");

  reply = collection("OV_Ledgers", "Ledger", {fields[0]}, "<SVCURRENTCOMPANY>Nowhere Ltd</SVCURRENTCOMPANY>");
  EXPECT_EQ(first_text(reply, "STATUS"), "0");
  EXPECT_NE(reply.find("<LINEERROR>Could not set &apos;SVCurrentCompany&apos; to &apos;Nowhere Ltd&apos;</LINEERROR>"),
            std::string::npos)
      << reply;
}

TEST_F(ExportsTest, ReadsThatTallyPrimeCannotServeGetItsOwnAnswers) {
  EXPECT_EQ(post(sim, "not xml").body, "<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\n");
  net::HttpRequest get;
  get.url = sim.base_url();
  EXPECT_EQ(net::perform(get).body, "<RESPONSE>TallyPrime Server is Running</RESPONSE>");
  std::string reply = post(sim, export_request("Data", "Balance Sheet")).body;
  EXPECT_NE(reply.find("Could not find Report"), std::string::npos);
  EXPECT_EQ(sim.count_requests(RequestKind::other), 2);
  EXPECT_EQ(sim.count_requests(RequestKind::report, "Balance Sheet"), 1);
}

}  // namespace
}  // namespace ov::sim

namespace ov::sim {
namespace {

TEST(RenamedReservedTypes, KeepTheirReservedNameAndTheTypesAndVouchersUnderThemFollow) {
  Json fixture = Json::parse(*util::read_file(TallySimulator::fixture_path("trading")));
  fixture["companies"][0]["voucherTypes"].push_back({{"name", "Bank Payment Voucher"}, {"renames", "Payment"}});
  TallySimulator sim;
  sim.load_fixture(fixture);
  sim.start();
  const std::string types = post(sim, testing::export_request("Collection", "OV_VTypes", "", "VoucherType",
                                                              {"<NATIVEMETHOD>Name</NATIVEMETHOD>",
                                                               "<NATIVEMETHOD>Parent</NATIVEMETHOD>"}))
                                .body;
  pugi::xml_document doc = testing::parse(types);
  pugi::xml_node renamed = doc.select_node("//VOUCHERTYPE[@NAME='Bank Payment Voucher']").node();
  EXPECT_STREQ(renamed.attribute("RESERVEDNAME").value(), "Payment");
  EXPECT_STREQ(renamed.child("PARENT").text().get(), "Bank Payment Voucher");
  EXPECT_FALSE(doc.select_node("//VOUCHERTYPE[@NAME='Payment']"));
  EXPECT_STREQ(doc.select_node("//VOUCHERTYPE[@NAME='Bank Payment']/PARENT").node().text().get(),
               "Bank Payment Voucher");
  EXPECT_STREQ(doc.select_node("//VOUCHERTYPE[@NAME='Bank Payment']").node().attribute("RESERVEDNAME").value(), "");

  int payments = 0;
  const Json books = sim.books(kTrading);
  for (const Json& v : books["vouchers"]) {
    EXPECT_NE(v["voucherType"], "Payment");
    payments += v["voucherType"] == "Bank Payment Voucher";
  }
  EXPECT_GT(payments, 0) << "the fixture's payments are of the renamed type";
}

}  // namespace
}  // namespace ov::sim
