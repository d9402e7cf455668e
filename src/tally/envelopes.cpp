#include "tally/envelopes.h"

#include "tally/xml_escape.h"
#include "util/text.h"

namespace ov::tally {
namespace {

std::string element(std::string_view tag, std::string_view text) {
  return "<" + std::string(tag) + ">" + escape_xml(text) + "</" + std::string(tag) + ">";
}

std::string name_list(std::string_view name) { return "<NAME.LIST>" + element("NAME", name) + "</NAME.LIST>"; }

// The master element `tag` of the object `name` (its NAME attribute) doing `action`, around
// `content`.
std::string master(std::string_view tag, std::string_view name, std::string_view action, const std::string& content) {
  const std::string open_tag(tag);
  return "<" + open_tag + " NAME=\"" + escape_xml_attribute(name) + "\" ACTION=\"" + std::string(action) + "\">" +
         content + "</" + open_tag + ">";
}

constexpr std::string_view kMessageStart = "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">";
constexpr std::string_view kMessageEnd = "</TALLYMESSAGE>";

// One message around `objects`, in a request of its own.
std::string one_message_request(std::string_view report, std::string_view company, std::string_view objects) {
  std::string out;
  out.reserve(300 + company.size() + objects.size());
  append_import_start(out, report, company);
  out += kMessageStart;
  out += objects;
  out += kMessageEnd;
  append_import_end(out);
  return out;
}

}  // namespace

void append_import_start(std::string& out, std::string_view report, std::string_view company) {
  out += "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA><REQUESTDESC><REPORTNAME>";
  out += report;
  out += "</REPORTNAME>";
  if (!company.empty()) {
    out += "<STATICVARIABLES><SVCURRENTCOMPANY>";
    out += escape_xml(company);
    out += "</SVCURRENTCOMPANY></STATICVARIABLES>";
  }
  out += "</REQUESTDESC><REQUESTDATA>";
}

void append_import_end(std::string& out) { out += "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>"; }

std::string import_envelope(std::string_view body, std::string_view company) {
  return one_message_request("Vouchers", company, body);
}

std::string master_envelope(std::string_view master, std::string_view company) {
  return one_message_request("All Masters", company, master);
}

std::string ledger_creation(std::string_view name, std::string_view parent) {
  return master("LEDGER", name, "Create",
                name_list(name) + element("PARENT", parent) +
                    "<ISBILLWISEON>No</ISBILLWISEON>"
                    "<ISCOSTCENTRESON>No</ISCOSTCENTRESON>"
                    "<OPENINGBALANCE>0.00</OPENINGBALANCE>");
}

std::string ledger_alteration(const std::string& name, const std::string& parent, const std::string& new_name) {
  const std::string_view wanted = util::trim(new_name);
  return master("LEDGER", name, "Alter", name_list(wanted.empty() ? name : wanted) + element("PARENT", parent));
}

std::string ledger_deletion(std::string_view name) { return master("LEDGER", name, "Delete", name_list(name)); }

std::string voucher_type_creation(const std::string& name, const std::string& parent) {
  return master("VOUCHERTYPE", name, "Create",
                name_list(name) + element("PARENT", parent) +
                    "<NUMBERINGMETHOD>Automatic</NUMBERINGMETHOD>"
                    "<AFFECTSSTOCK>No</AFFECTSSTOCK>"
                    "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>");
}

std::string voucher_deletion(const std::string& remote_id, const std::string& day, const std::string& voucher_type) {
  return "<VOUCHER REMOTEID=\"" + escape_xml_attribute(remote_id) + "\" VCHTYPE=\"" +
         escape_xml_attribute(voucher_type) + "\" ACTION=\"Delete\">" + element("DATE", day) +
         element("VOUCHERTYPENAME", voucher_type) + "</VOUCHER>";
}

}  // namespace ov::tally
