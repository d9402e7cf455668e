#include "tally/envelopes.h"

#include "tally/xml_escape.h"
#include "util/text.h"

namespace ov::tally {
namespace {

std::string element(std::string_view tag, std::string_view text) {
  return "<" + std::string(tag) + ">" + escape_xml(text) + "</" + std::string(tag) + ">";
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

std::string import_envelope(const std::string& body, const std::string& company) {
  return one_message_request("Vouchers", company, body);
}

std::string master_envelope(const std::string& master) { return one_message_request("All Masters", "", master); }

std::string ledger_creation(std::string_view name, std::string_view parent) {
  return "<LEDGER NAME=\"" + escape_xml_attribute(name) + "\" ACTION=\"Create\">"
         "<NAME.LIST>" + element("NAME", name) + "</NAME.LIST>" +
         element("PARENT", parent) +
         "<ISBILLWISEON>No</ISBILLWISEON>"
         "<ISCOSTCENTRESON>No</ISCOSTCENTRESON>"
         "<OPENINGBALANCE>0.00</OPENINGBALANCE>"
         "</LEDGER>";
}

std::string ledger_alteration(const std::string& name, const std::string& parent, const std::string& new_name) {
  const std::string_view wanted = util::trim(new_name);
  const std::string final_name = wanted.empty() ? name : std::string(wanted);
  return "<LEDGER NAME=\"" + escape_xml_attribute(name) + "\" ACTION=\"Alter\">"
         "<NAME.LIST>" + element("NAME", final_name) + "</NAME.LIST>" +
         element("PARENT", parent) +
         "</LEDGER>";
}

std::string voucher_type_creation(const std::string& name, const std::string& parent) {
  return "<VOUCHERTYPE NAME=\"" + escape_xml_attribute(name) + "\" ACTION=\"Create\">"
         "<NAME.LIST>" + element("NAME", name) + "</NAME.LIST>" +
         element("PARENT", parent) +
         "<NUMBERINGMETHOD>Automatic</NUMBERINGMETHOD>"
         "<AFFECTSSTOCK>No</AFFECTSSTOCK>"
         "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>"
         "</VOUCHERTYPE>";
}

std::string ledger_deletion(const std::string& name) {
  return "<LEDGER NAME=\"" + escape_xml_attribute(name) + "\" ACTION=\"Delete\">" + element("NAME", name) + "</LEDGER>";
}

std::string voucher_deletion(const std::string& remote_id, const std::string& day, const std::string& voucher_type) {
  return "<VOUCHER REMOTEID=\"" + escape_xml_attribute(remote_id) + "\" VCHTYPE=\"" +
         escape_xml_attribute(voucher_type) + "\" ACTION=\"Delete\">" + element("DATE", day) +
         element("VOUCHERTYPENAME", voucher_type) + "</VOUCHER>";
}

}  // namespace ov::tally
