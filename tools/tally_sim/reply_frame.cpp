#include "reply_frame.h"

#include <stdexcept>

#include "tally_text.h"
#include "xml_writer.h"

namespace ov::sim {

namespace {

// The counters TallyPrime lists in CMPINFO; it writes them as 0 in exports.
constexpr const char* kCmpInfo[] = {
    "COMPANY",      "GROUP",        "LEDGER",        "COSTCATEGORY", "COSTCENTRE",    "GODOWN",
    "STOCKGROUP",   "STOCKCATEGORY", "STOCKITEM",    "VOUCHERTYPE",  "CURRENCY",      "UNIT",
    "BUDGET",       "CLIENTRULE",   "SERVERRULE",    "STATE",        "TDSRATE",       "TAXCLASSIFICATION",
    "STCATEGORY",   "DEDUCTEETYPE", "ATTENDANCETYPE", "FBTCATEGORY", "FBTASSESSEETYPE", "TARIFFCLASSIFICATION",
    "EXCISEDUTYCLASSIFICATION", "SERIALNUMBER", "ADJUSTMENTCLASSIFICATION", "INCOMETAXSLAB",
    "INCOMETAXCLASSIFICATION", "LBTCLASSIFICATION", "TAXUNIT", "RETURNMASTER", "GSTCLASSIFICATION",
    "VOUCHERNUMBERSERIES", "VOUCHER",
};

}  // namespace

void open_reply(std::string& out, int status, bool with_cmpinfo) {
  out += "<ENVELOPE>\n <HEADER>\n";
  write_leaf(out, 2, "VERSION", "1");
  write_leaf(out, 2, "STATUS", std::to_string(status));
  out += " </HEADER>\n <BODY>\n";
  if (with_cmpinfo) {
    out += "  <DESC>\n   <CMPINFO>\n";
    for (const char* tag : kCmpInfo) write_leaf(out, 4, tag, "0");
    out += "   </CMPINFO>\n  </DESC>\n";
  }
  out += "  <DATA>\n";
}

void close_reply(std::string& out) { out += "  </DATA>\n </BODY>\n</ENVELOPE>\n"; }

std::string error_reply(const std::string& message) {
  std::string out;
  open_reply(out, 0, false);
  write_leaf(out, 3, "LINEERROR", message);
  close_reply(out);
  return out;
}

std::string bare_import_reply(const BareCounts& reply) {
  std::string out = "<RESPONSE>\r\n";
  for (const std::string& e : reply.line_errors)
    out += e.empty() ? " <LINEERROR/>\r\n" : " <LINEERROR>" + tally_escape(e) + "</LINEERROR>\r\n";
  for (const auto& [tag, value] : reply.counts)
    out += " <" + std::string(tag) + ">" + std::to_string(value) + "</" + tag + ">\r\n";
  out += "</RESPONSE>\r\n";
  return out;
}

std::string refusal_reply(const std::string& shape, const std::string& company, const std::string& words) {
  if (shape == "desc_not_found") {
    return "<ENVELOPE>\n <HEADER>\n  <VERSION>1</VERSION>\n  <STATUS>0</STATUS>\n </HEADER>\n <BODY>\n"
           "  <DATA>DESC not found</DATA>\n </BODY>\n</ENVELOPE>\n";
  }
  if (shape == "unknown_request") return unknown_request_reply();
  if (shape == "company_not_loaded") return error_reply("Could not set 'SVCurrentCompany' to '" + company + "'");
  if (shape == "exceptions_line")
    return bare_import_reply({{{"CREATED", 0}, {"ALTERED", 0}, {"ERRORS", 0}, {"EXCEPTIONS", 1}},
                              {words.empty() ? std::string("Voucher totals do not match!") : words}});
  if (shape == "exceptions_silent")
    return bare_import_reply({{{"CREATED", 0}, {"ALTERED", 0}, {"ERRORS", 0}, {"EXCEPTIONS", 1}}, {}});
  if (shape == "empty_line_error")
    return bare_import_reply({{{"CREATED", 0}, {"ALTERED", 0}, {"ERRORS", 1}, {"EXCEPTIONS", 0}}, {""}});
  throw std::invalid_argument("unknown refusal shape: " + shape);
}

std::string unknown_request_reply() { return "<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\n"; }

std::string server_running_reply() { return "<RESPONSE>TallyPrime Server is Running</RESPONSE>"; }

}  // namespace ov::sim
