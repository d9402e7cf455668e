#include "reply_frame.h"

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

std::string unknown_request_reply() { return "<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\n"; }

std::string server_running_reply() { return "<RESPONSE>TallyPrime Server is Running</RESPONSE>"; }

}  // namespace ov::sim
