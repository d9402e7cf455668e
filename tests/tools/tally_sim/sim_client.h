#pragma once

// Small helpers for talking to the simulator the way a gateway client would: plain HTTP posts
// of hand-written requests, so these tests depend on nothing but the simulator itself.

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "net/http_client.h"
#include "tally_sim.h"

namespace ov::sim::testing {

net::HttpResponse post(const TallySimulator& sim, const std::string& xml, int reply_timeout_ms = 10000);

// The export frame: HEADER (VERSION 1, Export, type, id), DESC/STATICVARIABLES (SVEXPORTFORMAT
// then `variables`, raw XML) and, for a collection, the inline TDL collection.
std::string export_request(const std::string& type, const std::string& id, const std::string& variables = "",
                           const std::string& collection_type = "", const std::vector<std::string>& fields = {});
std::string current_company_request();
std::string register_request(const std::string& from, const std::string& to, const std::string& company = "");

// An Import Data envelope; `static_variables` raw XML placed in REQUESTDESC after REPORTNAME.
std::string import_request(const std::string& report, const std::string& static_variables,
                           const std::string& objects);

// A two-line bank voucher in the shape the connector sends: the particulars line first, the
// bank line with its allocation second; `is_debit` means money left the bank.
struct VoucherLines {
  std::string remote_id = "";
  std::string action = "Create";
  std::string date = "20240510";
  std::string type = "Payment";
  std::string narration = "NEFT/TEST";
  std::string bank = "HDFC Bank";
  std::string particulars = "Bank Charges";
  std::string amount = "1250.00";
  bool is_debit = true;
  std::string bankers_date = "";  // written only when not empty
};
std::string voucher_xml(const VoucherLines& lines);
// A ledger master to create, as the connector writes one: `name` under the group `parent`.
std::string ledger_create(const std::string& name, const std::string& parent);

// Parses a reply; fails the calling test when it does not parse.
pugi::xml_document parse(const std::string& xml);
// The text of the first element of that tag anywhere in the reply ("" when none).
std::string first_text(const std::string& xml, const std::string& tag);
int count_of(const std::string& xml, const std::string& tag);

}  // namespace ov::sim::testing
