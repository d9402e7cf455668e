#include "hand_edit.h"

#include <stdexcept>

#include "tally_text.h"

namespace ov::sim {

namespace {

bool is_ledger_line(pugi::xml_node node) {
  std::string_view name = node.name();
  return name == "ALLLEDGERENTRIES.LIST" || name == "LEDGERENTRIES.LIST";
}

void set_text(pugi::xml_node parent, const char* tag, const std::string& text) {
  pugi::xml_node node = parent.child(tag);
  if (!node) node = parent.append_child(tag);
  node.text() = text.c_str();
}

std::string text_of(pugi::xml_node parent, const char* tag) { return trim(parent.child(tag).text().get()); }

void set_amount(pugi::xml_node v, double amount) {
  const long long paise = static_cast<long long>(amount * 100.0 + (amount < 0 ? -0.5 : 0.5));
  for (pugi::xml_node line : v.children()) {
    if (!is_ledger_line(line)) continue;
    const bool negative = parse_paise(line.child("AMOUNT").text().get()).value_or(0) < 0;
    const std::string text = format_plain(negative ? -paise : paise);
    set_text(line, "AMOUNT", text);
    for (pugi::xml_node alloc : line.children("BANKALLOCATIONS.LIST")) set_text(alloc, "AMOUNT", text);
  }
}

pugi::xml_node line_of(pugi::xml_node v, const std::string& ledger) {
  for (pugi::xml_node line : v.children()) {
    if (is_ledger_line(line) && lower(text_of(line, "LEDGERNAME")) == lower(ledger)) return line;
  }
  throw std::invalid_argument("the voucher has no line for " + ledger);
}

}  // namespace

void edit_by_hand(Company& company, Voucher& voucher, const Json& changes) {
  auto doc = std::make_unique<pugi::xml_document>();
  pugi::xml_node v = doc->append_copy(voucher.element());
  if (changes.contains("narration")) set_text(v, "NARRATION", changes["narration"].get<std::string>());
  if (changes.contains("date")) {
    const std::string date = changes["date"].get<std::string>();
    if (!is_tally_date(date)) throw std::invalid_argument("a date is YYYYMMDD");
    set_text(v, "DATE", date);
  }
  if (changes.contains("amount")) set_amount(v, changes["amount"].get<double>());
  if (changes.contains("ledger")) {
    const Json& l = changes["ledger"];
    const std::string to = l.at("to").get<std::string>();
    if (!company.find_ledger(to)) throw std::invalid_argument("no ledger " + to);
    set_text(line_of(v, l.at("from").get<std::string>()), "LEDGERNAME", to);
  }
  if (changes.contains("bankersDate")) {
    const Json& b = changes["bankersDate"];
    pugi::xml_node line = line_of(v, b.at("bank").get<std::string>());
    pugi::xml_node alloc = line.child("BANKALLOCATIONS.LIST");
    if (!alloc) alloc = line.append_child("BANKALLOCATIONS.LIST");
    set_text(alloc, "BANKERSDATE", b.at("date").get<std::string>());
  }
  company.replace_voucher(voucher, std::move(doc));
}

}  // namespace ov::sim
