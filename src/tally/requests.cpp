#include "tally/requests.h"

#include <utility>
#include <vector>

#include "tally/xml_escape.h"

namespace ov::tally {
namespace {

using Elements = std::vector<std::pair<std::string, std::string>>;  // tag, content

// One export as data: the header's TYPE and ID, the static variables after SVEXPORTFORMAT,
// and for a collection the object type and the field elements it fetches.
struct ExportShape {
  std::string type;  // "Collection", "Data" or "Function"
  std::string id;
  Elements variables;
  std::string collection_type;  // empty: no TDL part
  Elements fields;
};

std::string elements_text(const Elements& elements, const std::string& indent) {
  std::string out;
  for (const auto& [tag, content] : elements) out += indent + "<" + tag + ">" + content + "</" + tag + ">\n";
  return out;
}

std::string export_request(const ExportShape& shape) {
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
      "      <STATICVARIABLES>\n"
      "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n" +
      elements_text(shape.variables, "        ") +
      "      </STATICVARIABLES>\n";
  if (!shape.collection_type.empty()) {
    out +=
        "      <TDL>\n"
        "        <TDLMESSAGE>\n"
        "          <COLLECTION NAME=\"" + shape.id + "\" ISMODIFY=\"No\">\n"
        "            <TYPE>" + shape.collection_type + "</TYPE>\n" +
        elements_text(shape.fields, "            ") +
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

const Elements kDateRange = {{"SVFROMDATE", "{frm}"}, {"SVTODATE", "{to}"}};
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

const std::string COMPANIES_REQ = export_request({"Collection", "OV_Companies", {{"SVIsSimpleCompany", "No"}},
                                                   "Company", {kName, {"NATIVEMETHOD", "StartingFrom"}}});
const std::string COMPANY_INFO_REQ =
    export_request({"Collection", "OV_CompanyInfo", {}, "Company",
                    {kName, {"NATIVEMETHOD", "BooksFrom"}, {"NATIVEMETHOD", "StartingFrom"}}});
const std::string LEDGERS_REQ = export_request(
    {"Collection", "OV_Ledgers", {}, "Ledger", {kName, kParent, {"NATIVEMETHOD", "OpeningBalance"}}});
const std::string GROUP_TREE_REQ = export_request({"Collection", "OV_GroupTree", {}, "Group", {kName, kParent}});
const std::string GROUPS_REQ = export_request({"Collection", "OV_Groups", {}, "Group", {kName}});
const std::string VOUCHER_TYPES_REQ =
    export_request({"Collection", "OV_VTypes", {}, "VoucherType", {kName, kParent}});
const std::string VOUCHERS_REQ = export_request(
    {"Collection", "OV_Vouchers", kDateRange, "Voucher",
     {{"FETCH", "Date"}, {"FETCH", "Narration"}, {"FETCH", "Amount"}, {"FETCH", "AllLedgerEntries.LedgerName"},
      {"FETCH", "AllLedgerEntries.Amount"}}});
const std::string VOUCHER_REGISTER = export_request({"Data", "Voucher Register", kDateRange, "", {}});

std::string with_dates(const std::string& request, const std::string& frm, const std::string& to) {
  // Placeholders are looked for in the template only, never in what was put in.
  static const std::string kFrom = "{frm}", kTo = "{to}";
  std::string out;
  out.reserve(request.size() + frm.size() + to.size());
  size_t i = 0;
  while (i < request.size()) {
    const size_t brace = request.find('{', i);
    if (brace == std::string::npos) break;
    out.append(request, i, brace - i);
    if (request.compare(brace, kFrom.size(), kFrom) == 0) {
      out += escape_xml(frm);
      i = brace + kFrom.size();
    } else if (request.compare(brace, kTo.size(), kTo) == 0) {
      out += escape_xml(to);
      i = brace + kTo.size();
    } else {
      out += '{';
      i = brace + 1;
    }
  }
  out.append(request, i);
  return out;
}

}  // namespace ov::tally
