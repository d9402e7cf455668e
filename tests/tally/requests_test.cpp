#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "tally/envelopes.h"
#include "tally/requests.h"
#include "tally/tally_client.h"

namespace ov::tally {
namespace {

// Names of the element children of `node`, in order.
std::vector<std::string> child_names(pugi::xml_node node) {
  std::vector<std::string> names;
  for (pugi::xml_node c : node.children())
    if (c.type() == pugi::node_element) names.push_back(c.name());
  return names;
}

pugi::xml_document parse_ok(const std::string& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
  return doc;
}

TEST(Requests, ExportFrameAndCollections) {
  struct Case {
    const ExportShape* shape;
    const char* type;
    const char* id;
    std::vector<std::string> variables;
    const char* collection_type;  // nullptr: no TDL
    std::vector<std::string> fields;
  } cases[] = {
      {&COMPANIES, "Collection", "OV_Companies", {"SVEXPORTFORMAT", "SVIsSimpleCompany"}, "Company",
       {"Name", "StartingFrom"}},
      {&COMPANY_INFO, "Collection", "OV_CompanyInfo", {"SVEXPORTFORMAT"}, "Company",
       {"Name", "BooksFrom", "StartingFrom"}},
      {&LEDGERS, "Collection", "OV_Ledgers", {"SVEXPORTFORMAT"}, "Ledger", {"Name", "Parent", "OpeningBalance"}},
      {&GROUP_TREE, "Collection", "OV_GroupTree", {"SVEXPORTFORMAT"}, "Group", {"Name", "Parent"}},
      {&GROUPS, "Collection", "OV_Groups", {"SVEXPORTFORMAT"}, "Group", {"Name"}},
      {&VOUCHER_TYPES, "Collection", "OV_VTypes", {"SVEXPORTFORMAT"}, "VoucherType", {"Name", "Parent"}},
      {&VOUCHERS, "Collection", "OV_Vouchers", {"SVEXPORTFORMAT", "SVFROMDATE", "SVTODATE"}, "Voucher",
       {"Date", "Narration", "Amount", "AllLedgerEntries.LedgerName", "AllLedgerEntries.Amount"}},
      {&VOUCHER_REGISTER, "Data", "Voucher Register", {"SVEXPORTFORMAT", "SVFROMDATE", "SVTODATE"}, nullptr, {}},
  };
  for (const auto& c : cases) {
    const bool dated = c.shape == &VOUCHERS || c.shape == &VOUCHER_REGISTER;
    auto doc = parse_ok(dated ? export_request(*c.shape, "", "20240401", "20250331") : export_request(*c.shape, ""));
    pugi::xml_node envelope = doc.child("ENVELOPE");
    EXPECT_EQ(child_names(envelope), (std::vector<std::string>{"HEADER", "BODY"})) << c.id;
    pugi::xml_node header = envelope.child("HEADER");
    EXPECT_EQ(child_names(header), (std::vector<std::string>{"VERSION", "TALLYREQUEST", "TYPE", "ID"}));
    EXPECT_STREQ(header.child_value("VERSION"), "1");
    EXPECT_STREQ(header.child_value("TALLYREQUEST"), "Export");
    EXPECT_STREQ(header.child_value("TYPE"), c.type);
    EXPECT_STREQ(header.child_value("ID"), c.id);
    pugi::xml_node desc = envelope.child("BODY").child("DESC");
    EXPECT_EQ(child_names(desc.child("STATICVARIABLES")), c.variables) << c.id;
    EXPECT_STREQ(desc.child("STATICVARIABLES").child_value("SVEXPORTFORMAT"), "$$SysName:XML");
    if (desc.child("STATICVARIABLES").child("SVFROMDATE")) {
      EXPECT_STREQ(desc.child("STATICVARIABLES").child_value("SVFROMDATE"), "20240401");
      EXPECT_STREQ(desc.child("STATICVARIABLES").child_value("SVTODATE"), "20250331");
    }
    pugi::xml_node collection = desc.child("TDL").child("TDLMESSAGE").child("COLLECTION");
    if (!c.collection_type) {
      EXPECT_FALSE(desc.child("TDL")) << c.id;
      continue;
    }
    EXPECT_STREQ(collection.attribute("NAME").value(), c.id);
    EXPECT_STREQ(collection.attribute("ISMODIFY").value(), "No");
    EXPECT_STREQ(collection.first_child().name(), "TYPE");
    EXPECT_STREQ(collection.child_value("TYPE"), c.collection_type);
    std::vector<std::string> fields;
    for (pugi::xml_node f = collection.child("TYPE").next_sibling(); f; f = f.next_sibling()) {
      EXPECT_STREQ(f.name(), c.collection_type == std::string("Voucher") ? "FETCH" : "NATIVEMETHOD");
      fields.push_back(f.child_value());
    }
    EXPECT_EQ(fields, c.fields) << c.id;
  }
}

TEST(Requests, DatesCannotChangeTheRequest) {
  auto doc = parse_ok(export_request(VOUCHER_REGISTER, "", "2024</SVFROMDATE><X>", "{frm}"));
  pugi::xml_node vars = doc.child("ENVELOPE").child("BODY").child("DESC").child("STATICVARIABLES");
  EXPECT_STREQ(vars.child_value("SVFROMDATE"), "2024</SVFROMDATE><X>");
  EXPECT_STREQ(vars.child_value("SVTODATE"), "{frm}");
}

TEST(Requests, CurrentCompanyRequest) {
  auto doc = parse_ok(CURRENT_COMPANY_REQ);
  pugi::xml_node header = doc.child("ENVELOPE").child("HEADER");
  EXPECT_EQ(child_names(header), (std::vector<std::string>{"VERSION", "TALLYREQUEST", "TYPE", "ID"}));
  EXPECT_STREQ(header.child_value("TYPE"), "Function");
  EXPECT_STREQ(header.child_value("ID"), "$$CurrentCompany");
  EXPECT_TRUE(doc.child("ENVELOPE").child("BODY").child("DESC").child("FUNCPARAMLIST").child("PARAM"));
}

// The company goes first among the static variables of an export, right after REPORTNAME in an
// import; an empty one is named nowhere.
TEST(Requests, EachIsBuiltAimedAtItsCompany) {
  const auto variables_of = [](const pugi::xml_document& doc) {
    return child_names(doc.child("ENVELOPE").child("BODY").child("DESC").child("STATICVARIABLES"));
  };
  const auto description_of = [](const pugi::xml_document& doc) {
    return doc.child("ENVELOPE").child("BODY").child("IMPORTDATA").child("REQUESTDESC");
  };
  const std::string ledgers = export_request(LEDGERS, "Tea & Co");
  EXPECT_NE(ledgers.find("<SVCURRENTCOMPANY>Tea &amp; Co</SVCURRENTCOMPANY>"), std::string::npos);
  EXPECT_EQ(variables_of(parse_ok(ledgers)), (std::vector<std::string>{"SVCURRENTCOMPANY", "SVEXPORTFORMAT"}));
  EXPECT_EQ(variables_of(parse_ok(export_request(VOUCHER_REGISTER, "Tea & Co", "20240401", "20240430"))),
            (std::vector<std::string>{"SVCURRENTCOMPANY", "SVEXPORTFORMAT", "SVFROMDATE", "SVTODATE"}));
  EXPECT_EQ(variables_of(parse_ok(export_request(LEDGERS, ""))), (std::vector<std::string>{"SVEXPORTFORMAT"}));

  for (const std::string& request : {master_envelope(ledger_creation("Cash", "Cash-in-Hand"), "Tea & Co"),
                                     import_envelope("<VOUCHER/>", "Tea & Co")}) {
    auto doc = parse_ok(request);
    EXPECT_EQ(child_names(description_of(doc)), (std::vector<std::string>{"REPORTNAME", "STATICVARIABLES"}));
    EXPECT_EQ(child_names(description_of(doc).child("STATICVARIABLES")),
              (std::vector<std::string>{"SVCURRENTCOMPANY"}));
    EXPECT_STREQ(description_of(doc).child("STATICVARIABLES").child_value("SVCURRENTCOMPANY"), "Tea & Co");
  }
  for (const std::string& request : {master_envelope("<LEDGER/>", ""), import_envelope("<VOUCHER/>", "")})
    EXPECT_EQ(child_names(description_of(parse_ok(request))), (std::vector<std::string>{"REPORTNAME"}));
}

TEST(Client, FieldsAndDefaults) {
  TallyClient d;
  EXPECT_EQ(d.host(), "127.0.0.1");
  EXPECT_EQ(d.port(), 9000);
  EXPECT_EQ(d.base_url(), "http://127.0.0.1:9000");
  EXPECT_DOUBLE_EQ(d.timeout(), 60.0);
  EXPECT_EQ(d.company(), "");
  TallyClient c("localhost", 9123, 7.5, "\tAcme\n");
  EXPECT_EQ(c.base_url(), "http://localhost:9123");
  EXPECT_EQ(c.company(), "Acme");
}

TEST(Envelopes, MasterElementsInOrderWithQuotedNames) {
  const std::string name = "Sharma \"& Sons\" <HO>";
  auto doc = parse_ok(master_envelope(ledger_creation(name, "Sundry Debtors"), ""));
  pugi::xml_node envelope = doc.child("ENVELOPE");
  EXPECT_STREQ(envelope.child("HEADER").child_value("TALLYREQUEST"), "Import Data");
  pugi::xml_node import = envelope.child("BODY").child("IMPORTDATA");
  EXPECT_EQ(child_names(import), (std::vector<std::string>{"REQUESTDESC", "REQUESTDATA"}));
  EXPECT_STREQ(import.child("REQUESTDESC").child_value("REPORTNAME"), "All Masters");
  pugi::xml_node message = import.child("REQUESTDATA").child("TALLYMESSAGE");
  EXPECT_STREQ(message.attribute("xmlns:UDF").value(), "TallyUDF");
  pugi::xml_node ledger = message.child("LEDGER");
  EXPECT_EQ(ledger.attribute("NAME").value(), name);
  EXPECT_STREQ(ledger.attribute("ACTION").value(), "Create");
  EXPECT_EQ(child_names(ledger), (std::vector<std::string>{"NAME.LIST", "PARENT", "ISBILLWISEON", "ISCOSTCENTRESON",
                                                           "OPENINGBALANCE"}));
  EXPECT_EQ(ledger.child("NAME.LIST").child_value("NAME"), name);
  EXPECT_STREQ(ledger.child_value("OPENINGBALANCE"), "0.00");

  auto vt_doc = parse_ok(voucher_type_creation("Bank \"R\"", "Receipt"));
  auto vt = vt_doc.child("VOUCHERTYPE");
  EXPECT_STREQ(vt.attribute("NAME").value(), "Bank \"R\"");
  EXPECT_EQ(child_names(vt), (std::vector<std::string>{"NAME.LIST", "PARENT", "NUMBERINGMETHOD", "AFFECTSSTOCK",
                                                       "ISDEEMEDPOSITIVE"}));
  EXPECT_STREQ(vt.child_value("NUMBERINGMETHOD"), "Automatic");
  EXPECT_STREQ(vt.child_value("ISDEEMEDPOSITIVE"), "Yes");

  auto deletion_doc = parse_ok(ledger_deletion(name));
  pugi::xml_node deletion = deletion_doc.child("LEDGER");
  EXPECT_EQ(deletion.attribute("NAME").value(), name);
  EXPECT_STREQ(deletion.attribute("ACTION").value(), "Delete");
  EXPECT_EQ(child_names(deletion), (std::vector<std::string>{"NAME.LIST"}));
  EXPECT_EQ(deletion.child("NAME.LIST").child_value("NAME"), name);
}

TEST(Envelopes, LedgerAlterationKeepsOrRenames) {
  struct Case {
    const char* new_name;
    const char* sent;
  } cases[] = {{"", "Old"}, {"   ", "Old"}, {"  New Name ", "New Name"}};
  for (const auto& c : cases) {
    auto doc = parse_ok(ledger_alteration("Old", "Bank Accounts", c.new_name));
    auto ledger = doc.child("LEDGER");
    EXPECT_STREQ(ledger.attribute("NAME").value(), "Old");
    EXPECT_STREQ(ledger.attribute("ACTION").value(), "Alter");
    EXPECT_EQ(child_names(ledger), (std::vector<std::string>{"NAME.LIST", "PARENT"}));
    EXPECT_STREQ(ledger.child("NAME.LIST").child_value("NAME"), c.sent) << c.new_name;
  }
}

TEST(Envelopes, VoucherEnvelopeAndDeletion) {
  auto doc = parse_ok(import_envelope(voucher_deletion("OVC-1\"x", "20240405", "Payment"), "A & B"));
  pugi::xml_node desc = doc.child("ENVELOPE").child("BODY").child("IMPORTDATA").child("REQUESTDESC");
  EXPECT_EQ(child_names(desc), (std::vector<std::string>{"REPORTNAME", "STATICVARIABLES"}));
  EXPECT_STREQ(desc.child_value("REPORTNAME"), "Vouchers");
  EXPECT_STREQ(desc.child("STATICVARIABLES").child_value("SVCURRENTCOMPANY"), "A & B");
  pugi::xml_node voucher =
      doc.child("ENVELOPE").child("BODY").child("IMPORTDATA").child("REQUESTDATA").child("TALLYMESSAGE").child("VOUCHER");
  std::vector<std::string> attributes;
  for (pugi::xml_attribute a : voucher.attributes()) attributes.push_back(a.name());
  EXPECT_EQ(attributes, (std::vector<std::string>{"REMOTEID", "VCHTYPE", "ACTION"}));
  EXPECT_STREQ(voucher.attribute("REMOTEID").value(), "OVC-1\"x");
  EXPECT_STREQ(voucher.attribute("ACTION").value(), "Delete");
  EXPECT_EQ(child_names(voucher), (std::vector<std::string>{"DATE", "VOUCHERTYPENAME"}));
  EXPECT_STREQ(voucher.child_value("VOUCHERTYPENAME"), "Payment");

}

}  // namespace
}  // namespace ov::tally
