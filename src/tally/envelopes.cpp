#include "tally/envelopes.h"

#include "tally/xml_escape.h"
#include "util/text.h"

namespace ov::tally {
namespace {

std::string element(const std::string& tag, const std::string& text) {
  return "<" + tag + ">" + escape_xml(text) + "</" + tag + ">";
}

std::string import_request(const std::string& request_desc, const std::string& data) {
  return "<ENVELOPE>\n"
         "  <HEADER>\n"
         "    <TALLYREQUEST>Import Data</TALLYREQUEST>\n"
         "  </HEADER>\n"
         "  <BODY>\n"
         "    <IMPORTDATA>\n"
         "      <REQUESTDESC>\n" +
         request_desc +
         "      </REQUESTDESC>\n"
         "      <REQUESTDATA>\n"
         "        <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n" +
         data +
         "\n        </TALLYMESSAGE>\n"
         "      </REQUESTDATA>\n"
         "    </IMPORTDATA>\n"
         "  </BODY>\n"
         "</ENVELOPE>\n";
}

}  // namespace

std::string import_envelope(const std::string& body, const std::string& company) {
  return import_request("        <REPORTNAME>Vouchers</REPORTNAME>\n"
                        "        <STATICVARIABLES>\n"
                        "          " + element("SVCURRENTCOMPANY", company) + "\n"
                        "        </STATICVARIABLES>\n",
                        body);
}

std::string master_envelope(const std::string& master) {
  return import_request("        <REPORTNAME>All Masters</REPORTNAME>\n", master);
}

std::string ledger_creation(const std::string& name, const std::string& parent) {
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

std::string voucher_deletion(const std::string& remote_id, const std::string& day, const std::string& voucher_type) {
  return "<VOUCHER REMOTEID=\"" + escape_xml_attribute(remote_id) + "\" VCHTYPE=\"" +
         escape_xml_attribute(voucher_type) + "\" ACTION=\"Delete\">" + element("DATE", day) +
         element("VOUCHERTYPENAME", voucher_type) + "</VOUCHER>";
}

}  // namespace ov::tally
