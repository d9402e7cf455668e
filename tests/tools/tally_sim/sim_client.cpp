#include "sim_client.h"

#include <gtest/gtest.h>

namespace ov::sim::testing {

net::HttpResponse post(const TallySimulator& sim, const std::string& xml, int reply_timeout_ms) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = sim.base_url();
  request.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
  request.body = xml;
  request.connect_timeout = std::chrono::milliseconds(2000);
  request.reply_timeout = std::chrono::milliseconds(reply_timeout_ms);
  return net::perform(request);
}

std::string export_request(const std::string& type, const std::string& id, const std::string& variables,
                           const std::string& collection_type, const std::vector<std::string>& fields) {
  std::string xml = "<ENVELOPE>\n <HEADER>\n  <VERSION>1</VERSION>\n  <TALLYREQUEST>Export</TALLYREQUEST>\n  <TYPE>" +
                    type + "</TYPE>\n  <ID>" + id + "</ID>\n </HEADER>\n <BODY>\n  <DESC>\n   <STATICVARIABLES>\n" +
                    "    <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n" + variables + "   </STATICVARIABLES>\n";
  if (!collection_type.empty()) {
    xml += "   <TDL><TDLMESSAGE><COLLECTION NAME=\"" + id + "\" ISMODIFY=\"No\"><TYPE>" + collection_type + "</TYPE>";
    for (const std::string& f : fields) xml += f;
    xml += "</COLLECTION></TDLMESSAGE></TDL>\n";
  }
  return xml + "  </DESC>\n </BODY>\n</ENVELOPE>\n";
}

std::string current_company_request() {
  return "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Function</TYPE>"
         "<ID>$$CurrentCompany</ID></HEADER><BODY><DESC><FUNCPARAMLIST><PARAM></PARAM></FUNCPARAMLIST></DESC>"
         "</BODY></ENVELOPE>";
}

std::string register_request(const std::string& from, const std::string& to, const std::string& company) {
  std::string vars;
  if (!company.empty()) vars += "<SVCURRENTCOMPANY>" + company + "</SVCURRENTCOMPANY>";
  vars += "<SVFROMDATE>" + from + "</SVFROMDATE><SVTODATE>" + to + "</SVTODATE>\n";
  return export_request("Data", "Voucher Register", vars);
}

std::string import_request(const std::string& report, const std::string& static_variables,
                           const std::string& objects) {
  return "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA><REQUESTDESC>"
         "<REPORTNAME>" + report + "</REPORTNAME>" + static_variables +
         "</REQUESTDESC><REQUESTDATA><TALLYMESSAGE xmlns:UDF=\"TallyUDF\">" + objects +
         "</TALLYMESSAGE></REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>";
}

std::string ledger_create(const std::string& name, const std::string& parent) {
  return "<LEDGER NAME=\"" + name + "\" ACTION=\"Create\"><NAME.LIST><NAME>" + name + "</NAME></NAME.LIST><PARENT>" +
         parent + "</PARENT><ISBILLWISEON>No</ISBILLWISEON><ISCOSTCENTRESON>No</ISCOSTCENTRESON>"
         "<OPENINGBALANCE>0.00</OPENINGBALANCE></LEDGER>";
}

std::string voucher_xml(const VoucherLines& s) {
  std::string deemed_particulars = s.is_debit ? "Yes" : "No";
  std::string deemed_bank = s.is_debit ? "No" : "Yes";
  std::string particulars_amount = (s.is_debit ? "-" : "") + s.amount;
  std::string bank_amount = (s.is_debit ? "" : "-") + s.amount;
  std::string remote = s.remote_id.empty() ? "" : " REMOTEID=\"" + s.remote_id + "\"";
  std::string bankers = s.bankers_date.empty() ? "" : "<BANKERSDATE>" + s.bankers_date + "</BANKERSDATE>";
  return "<VOUCHER" + remote + " VCHTYPE=\"" + s.type + "\" ACTION=\"" + s.action +
         "\" OBJVIEW=\"Accounting Voucher View\"><DATE>" + s.date + "</DATE><VOUCHERTYPENAME>" + s.type +
         "</VOUCHERTYPENAME><NARRATION>" + s.narration + "</NARRATION><PARTYLEDGERNAME>" + s.bank +
         "</PARTYLEDGERNAME><EFFECTIVEDATE>" + s.date + "</EFFECTIVEDATE>"
         "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + s.particulars + "</LEDGERNAME><ISDEEMEDPOSITIVE>" +
         deemed_particulars + "</ISDEEMEDPOSITIVE><ISPARTYLEDGER>No</ISPARTYLEDGER><AMOUNT>" + particulars_amount +
         "</AMOUNT><BANKALLOCATIONS.LIST></BANKALLOCATIONS.LIST></ALLLEDGERENTRIES.LIST>"
         "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + s.bank + "</LEDGERNAME><ISDEEMEDPOSITIVE>" + deemed_bank +
         "</ISDEEMEDPOSITIVE><ISPARTYLEDGER>Yes</ISPARTYLEDGER><AMOUNT>" + bank_amount +
         "</AMOUNT><BANKALLOCATIONS.LIST><DATE>" + s.date + "</DATE><INSTRUMENTDATE>" + s.date +
         "</INSTRUMENTDATE><TRANSACTIONTYPE>e-Fund Transfer</TRANSACTIONTYPE><PAYMENTFAVOURING>" + s.particulars +
         "</PAYMENTFAVOURING><STATUS>No</STATUS><PAYMENTMODE>Transacted</PAYMENTMODE><BANKPARTYNAME>" +
         s.particulars + "</BANKPARTYNAME>" + bankers + "<AMOUNT>" + s.amount +
         "</AMOUNT></BANKALLOCATIONS.LIST></ALLLEDGERENTRIES.LIST></VOUCHER>";
}

pugi::xml_document parse(const std::string& xml) {
  pugi::xml_document doc;
  pugi::xml_parse_result result = doc.load_string(xml.c_str());
  EXPECT_TRUE(result) << result.description() << "\n" << xml.substr(0, 2000);
  return doc;
}

std::string first_text(const std::string& xml, const std::string& tag) {
  pugi::xml_document doc = parse(xml);
  return doc.select_node(("//" + tag).c_str()).node().text().get();
}

int count_of(const std::string& xml, const std::string& tag) {
  pugi::xml_document doc = parse(xml);
  return static_cast<int>(doc.select_nodes(("//" + tag).c_str()).size());
}

}  // namespace ov::sim::testing
