#include "tally/requests.h"

#include "tally/xml_escape.h"

namespace ov::tally {
namespace {

using Elements = ExportShape::Elements;

void append_elements(std::string& out, const Elements& elements, std::string_view indent) {
  for (const auto& [tag, content] : elements) {
    out += indent;
    out += "<" + tag + ">" + content + "</" + tag + ">\n";
  }
}

void append_company(std::string& out, std::string_view company) {
  if (company.empty()) return;
  out += "<SVCURRENTCOMPANY>";
  out += escape_xml(company);
  out += "</SVCURRENTCOMPANY>";
}

std::string build_export(const ExportShape& shape, std::string_view company, const Elements& dates) {
  std::string out =
      "<ENVELOPE>\n"
      "  <HEADER>\n"
      "    <VERSION>1</VERSION>\n"
      "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
      "    <TYPE>" + shape.type + "</TYPE>\n"
      "    <ID>" + shape.id + "</ID>\n"
      "  </HEADER>\n"
      "  <BODY>\n"
      "    <DESC>\n"
      "      <STATICVARIABLES>";
  append_company(out, company);
  out += "\n        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n";
  append_elements(out, dates, "        ");
  append_elements(out, shape.variables, "        ");
  out += "      </STATICVARIABLES>\n";
  if (!shape.collection_type.empty()) {
    out +=
        "      <TDL>\n"
        "        <TDLMESSAGE>\n"
        "          <COLLECTION NAME=\"" + shape.id + "\" ISMODIFY=\"No\">\n"
        "            <TYPE>" + shape.collection_type + "</TYPE>\n";
    append_elements(out, shape.fields, "            ");
    out +=
        "          </COLLECTION>\n"
        "        </TDLMESSAGE>\n"
        "      </TDL>\n";
  }
  out +=
      "    </DESC>\n"
      "  </BODY>\n"
      "</ENVELOPE>\n";
  return out;
}

const std::pair<std::string, std::string> kName = {"NATIVEMETHOD", "Name"};
const std::pair<std::string, std::string> kParent = {"NATIVEMETHOD", "Parent"};

}  // namespace

const std::string CURRENT_COMPANY_REQ =
    "<ENVELOPE>\n"
    "  <HEADER>\n"
    "    <VERSION>1</VERSION>\n"
    "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
    "    <TYPE>Function</TYPE>\n"
    "    <ID>$$CurrentCompany</ID>\n"
    "  </HEADER>\n"
    "  <BODY>\n"
    "    <DESC>\n"
    "      <FUNCPARAMLIST>\n"
    "        <PARAM></PARAM>\n"
    "      </FUNCPARAMLIST>\n"
    "    </DESC>\n"
    "  </BODY>\n"
    "</ENVELOPE>\n";

const ExportShape COMPANIES = {"Collection", "OV_Companies", {{"SVIsSimpleCompany", "No"}}, "Company",
                               {kName, {"NATIVEMETHOD", "StartingFrom"}}};
const ExportShape COMPANY_INFO = {"Collection", "OV_CompanyInfo", {}, "Company",
                                  {kName, {"NATIVEMETHOD", "BooksFrom"}, {"NATIVEMETHOD", "StartingFrom"}}};
const ExportShape LEDGERS = {"Collection", "OV_Ledgers", {}, "Ledger",
                             {kName, kParent, {"NATIVEMETHOD", "OpeningBalance"}}};
const ExportShape GROUP_TREE = {"Collection", "OV_GroupTree", {}, "Group", {kName, kParent}};
const ExportShape GROUPS = {"Collection", "OV_Groups", {}, "Group", {kName}};
const ExportShape VOUCHER_TYPES = {"Collection", "OV_VTypes", {}, "VoucherType", {kName, kParent}};
const ExportShape VOUCHERS = {"Collection", "OV_Vouchers", {}, "Voucher",
                              {{"FETCH", "Date"},
                               {"FETCH", "Narration"},
                               {"FETCH", "Amount"},
                               {"FETCH", "AllLedgerEntries.LedgerName"},
                               {"FETCH", "AllLedgerEntries.Amount"}}};
const ExportShape VOUCHER_REGISTER = {"Data", "Voucher Register", {}, "", {}};

std::string export_request(const ExportShape& shape, std::string_view company) {
  return build_export(shape, company, {});
}

std::string export_request(const ExportShape& shape, std::string_view company, std::string_view frm,
                           std::string_view to) {
  return build_export(shape, company, {{"SVFROMDATE", escape_xml(frm)}, {"SVTODATE", escape_xml(to)}});
}

}  // namespace ov::tally
