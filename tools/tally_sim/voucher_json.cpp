#include "voucher_json.h"

#include <cmath>
#include <stdexcept>

#include "tally_text.h"
#include "xml_writer.h"

namespace ov::sim {

namespace {

// Bank allocation fields: the JSON key and the element TallyPrime writes, in its order.
struct FieldName {
  const char* key;
  const char* tag;
};
constexpr FieldName kAllocationFields[] = {
    {"date", "DATE"},
    {"instrumentDate", "INSTRUMENTDATE"},
    {"name", "NAME"},
    {"transactionType", "TRANSACTIONTYPE"},
    {"paymentFavouring", "PAYMENTFAVOURING"},
    {"instrumentNumber", "INSTRUMENTNUMBER"},
    {"status", "STATUS"},
    {"paymentMode", "PAYMENTMODE"},
    {"bankersDate", "BANKERSDATE"},
    {"bankPartyName", "BANKPARTYNAME"},
};

std::string json_text(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

long long json_paise(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return 0;
  if (it->is_number()) return std::llround(it->get<double>() * 100.0);
  auto paise = parse_paise(it->get<std::string>());
  if (!paise) throw std::runtime_error("fixture amount is not a number: " + it->dump());
  return *paise;
}

void leaf(pugi::xml_node parent, const char* tag, const std::string& text) {
  pugi::xml_node n = parent.append_child(tag);
  if (!text.empty()) n.text() = text.c_str();
}

const char* yes_no(bool value) { return value ? "Yes" : "No"; }

void append_allocation(pugi::xml_node line, const Json& a, long long line_paise) {
  pugi::xml_node alloc = line.append_child("BANKALLOCATIONS.LIST");
  for (const FieldName& f : kAllocationFields) {
    std::string value = json_text(a, f.key);
    if (std::string_view(f.key) == "status" && value.empty()) value = "No";
    if (std::string_view(f.key) == "paymentMode" && value.empty()) value = "Transacted";
    leaf(alloc, f.tag, value);
  }
  long long paise = a.contains("amount") ? json_paise(a, "amount") : line_paise;
  leaf(alloc, "AMOUNT", format_plain(paise));
}

void append_line(pugi::xml_node v, const Json& e, const std::string& party) {
  long long paise = json_paise(e, "amount");
  bool deemed_positive = e.contains("isDeemedPositive") ? e["isDeemedPositive"].get<bool>() : paise < 0;
  std::string ledger = json_text(e, "ledger");
  pugi::xml_node line = v.append_child("ALLLEDGERENTRIES.LIST");
  leaf(line, "LEDGERNAME", ledger);
  leaf(line, "GSTCLASS", "");
  leaf(line, "ISDEEMEDPOSITIVE", yes_no(deemed_positive));
  leaf(line, "LEDGERFROMITEM", "No");
  leaf(line, "REMOVEZEROENTRIES", "No");
  leaf(line, "ISPARTYLEDGER", yes_no(lower(ledger) == lower(party)));
  leaf(line, "ISLASTDEEMEDPOSITIVE", yes_no(deemed_positive));
  leaf(line, "AMOUNT", format_plain(paise));
  if (auto it = e.find("bankAllocations"); it != e.end()) {
    for (const Json& a : *it) append_allocation(line, a, paise);
  }
}

std::unique_ptr<pugi::xml_document> parse_voucher_xml(const std::string& xml) {
  auto doc = std::make_unique<pugi::xml_document>();
  if (!doc->load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    throw std::runtime_error("fixture voucher XML does not parse");
  }
  pugi::xml_node v = doc->select_node("//VOUCHER").node();
  if (!v) throw std::runtime_error("fixture voucher XML has no VOUCHER element");
  auto only = std::make_unique<pugi::xml_document>();
  only->append_copy(v);
  return only;
}

std::string child_text(pugi::xml_node parent, const char* tag) { return trim(parent.child(tag).text().get()); }

double amount_of(pugi::xml_node parent) {
  auto paise = parse_paise(parent.child("AMOUNT").text().get());
  return paise ? static_cast<double>(*paise) / 100.0 : 0.0;
}

Json allocation_to_json(pugi::xml_node alloc) {
  Json a = Json::object();
  for (const FieldName& f : kAllocationFields) a[f.key] = child_text(alloc, f.tag);
  a["amount"] = amount_of(alloc);
  return a;
}

Json line_to_json(pugi::xml_node line) {
  Json e = Json::object();
  e["ledger"] = child_text(line, "LEDGERNAME");
  e["isDeemedPositive"] = child_text(line, "ISDEEMEDPOSITIVE") == "Yes";
  e["amount"] = amount_of(line);
  Json allocations = Json::array();
  for (pugi::xml_node alloc : line.children("BANKALLOCATIONS.LIST")) {
    if (alloc.first_child()) allocations.push_back(allocation_to_json(alloc));
  }
  e["bankAllocations"] = std::move(allocations);
  return e;
}

}  // namespace

std::unique_ptr<pugi::xml_document> voucher_from_fixture(const Json& entry) {
  if (entry.contains("xml")) return parse_voucher_xml(entry["xml"].get<std::string>());
  auto doc = std::make_unique<pugi::xml_document>();
  pugi::xml_node v = doc->append_child("VOUCHER");
  std::string type = json_text(entry, "voucherType");
  std::string party = json_text(entry, "partyLedger");
  const Json lines = entry.value("ledgerEntries", Json::array());
  if (party.empty()) {
    // TallyPrime names the bank or cash side as the party of a voucher entered by hand.
    for (const Json& e : lines) {
      if (e.contains("bankAllocations") && !e["bankAllocations"].empty()) party = json_text(e, "ledger");
    }
    if (party.empty() && !lines.empty()) party = json_text(lines.back(), "ledger");
  }
  v.append_attribute("VCHTYPE") = type.c_str();
  v.append_attribute("ACTION") = "Create";
  v.append_attribute("OBJVIEW") = "Accounting Voucher View";
  leaf(v, "DATE", json_text(entry, "date"));
  leaf(v, "NARRATION", json_text(entry, "narration"));
  leaf(v, "VOUCHERTYPENAME", type);
  if (!json_text(entry, "voucherNumber").empty()) leaf(v, "VOUCHERNUMBER", json_text(entry, "voucherNumber"));
  leaf(v, "PARTYLEDGERNAME", party);
  leaf(v, "PERSISTEDVIEW", "Accounting Voucher View");
  leaf(v, "EFFECTIVEDATE", json_text(entry, "date"));
  leaf(v, "ISCANCELLED", "No");
  leaf(v, "HASCASHFLOW", "Yes");
  for (const Json& e : lines) append_line(v, e, party);
  return doc;
}

Json voucher_to_json(const Voucher& voucher) {
  pugi::xml_node v = voucher.element();
  Json j = Json::object();
  j["guid"] = voucher.guid;
  j["masterId"] = voucher.master_id;
  j["alterId"] = voucher.alter_id;
  j["remoteId"] = voucher.remote_id;
  j["native"] = voucher.native;
  j["date"] = voucher.date;
  j["voucherType"] = voucher.voucher_type;
  j["voucherNumber"] = child_text(v, "VOUCHERNUMBER");
  j["narration"] = child_text(v, "NARRATION");
  j["partyLedger"] = child_text(v, "PARTYLEDGERNAME");
  Json lines = Json::array();
  for (pugi::xml_node c : v.children()) {
    std::string_view n = c.name();
    if (n == "ALLLEDGERENTRIES.LIST" || n == "LEDGERENTRIES.LIST") lines.push_back(line_to_json(c));
  }
  j["ledgerEntries"] = std::move(lines);
  Json fields = Json::object();
  for (pugi::xml_node c : v.children()) {
    pugi::xml_node first = c.first_child();
    if (first.type() == pugi::node_pcdata && !first.next_sibling()) fields[c.name()] = first.value();
  }
  j["fields"] = std::move(fields);
  j["xml"] = voucher_xml_text(voucher);
  return j;
}

std::string voucher_xml_text(const Voucher& voucher) {
  std::string out;
  write_element(out, voucher.element(), 0);
  return out;
}

}  // namespace ov::sim
