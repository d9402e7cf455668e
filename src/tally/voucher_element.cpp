#include "tally/voucher_element.h"

#include <sstream>

#include "tally/reserved_marks.h"
#include "tally/xml_reading.h"
#include "util/text.h"

namespace ov::tally {
namespace {

std::string trimmed_own_text(pugi::xml_node element) { return std::string(util::trim(own_text(element))); }

std::string line_ledger(pugi::xml_node line) { return trimmed_own_text(line.child("LEDGERNAME")); }

// Replaces the element's content by one text node (none for empty text).
void set_only_text(pugi::xml_node element, std::string_view value) {
  while (pugi::xml_node child = element.first_child()) element.remove_child(child);
  if (!value.empty()) element.append_child(pugi::node_pcdata).set_value(std::string(value).c_str());
}

pugi::xml_node child_or_append(pugi::xml_node parent, const char* tag) {
  pugi::xml_node child = parent.child(tag);
  return child ? child : parent.append_child(tag);
}

}  // namespace

std::vector<pugi::xml_node> ledger_lines(pugi::xml_node voucher) {
  std::vector<pugi::xml_node> lines;
  if (!voucher) return lines;
  for_each_element(voucher, "ALLLEDGERENTRIES.LIST", [&](pugi::xml_node line) {
    if (line != voucher) lines.push_back(line);
  });
  return lines;
}

pugi::xml_node bank_line(pugi::xml_node voucher, std::string_view bank) {
  const std::string_view wanted = util::trim(bank);
  for (pugi::xml_node line : ledger_lines(voucher))
    if (line_ledger(line) == wanted) return line;
  return {};
}

std::vector<pugi::xml_node> party_entries(pugi::xml_node voucher, std::string_view bank) {
  const std::string_view bank_name = util::trim(bank);
  std::vector<pugi::xml_node> parties;
  for (pugi::xml_node line : ledger_lines(voucher)) {
    const std::string name = line_ledger(line);
    if (!name.empty() && name != bank_name) parties.push_back(line);
  }
  return parties;
}

std::vector<std::string> party_names(pugi::xml_node voucher, std::string_view bank) {
  std::vector<std::string> names;
  for (pugi::xml_node line : party_entries(voucher, bank)) names.push_back(line_ledger(line));
  return names;
}

pugi::xml_node bank_allocation(pugi::xml_node voucher, std::string_view bank) {
  pugi::xml_node line = bank_line(voucher, bank);
  return line ? child_or_append(line, "BANKALLOCATIONS.LIST") : pugi::xml_node();
}

std::optional<std::string> read_bankers_date(pugi::xml_node voucher, std::string_view bank) {
  pugi::xml_node line = bank_line(voucher, bank);
  if (!line) return std::nullopt;
  return trimmed_own_text(line.child("BANKALLOCATIONS.LIST").child("BANKERSDATE"));
}

bool write_bankers_date(pugi::xml_node voucher, std::string_view bank, std::string_view value) {
  pugi::xml_node allocation = bank_allocation(voucher, bank);
  if (!allocation) return false;
  set_only_text(child_or_append(allocation, "BANKERSDATE"), value);
  return true;
}

std::optional<std::string> rename_party_ledger(pugi::xml_node voucher, std::string_view bank,
                                                std::string_view new_name) {
  const std::vector<pugi::xml_node> parties = party_entries(voucher, bank);
  if (parties.size() != 1) return std::nullopt;
  std::string old_name = line_ledger(parties.front());
  set_only_text(parties.front().child("LEDGERNAME"), new_name);
  // TallyPrime stamps the payee on the bank allocation too.
  if (pugi::xml_node allocation = bank_allocation(voucher, bank)) {
    for (const char* tag : {"PAYMENTFAVOURING", "BANKPARTYNAME"}) {
      pugi::xml_node field = allocation.child(tag);
      if (field && trimmed_own_text(field) == old_name) set_only_text(field, new_name);
    }
  }
  if (pugi::xml_node party = voucher.child("PARTYLEDGERNAME"); party && trimmed_own_text(party) == old_name)
    set_only_text(party, new_name);
  return old_name;
}

void set_text(pugi::xml_node voucher, const char* tag, std::string_view value) {
  set_only_text(child_or_append(voucher, tag), value);
}

std::string voucher_field(pugi::xml_node voucher, const char* tag) { return child_text(voucher, tag); }

void move_to_date(pugi::xml_node voucher, std::string_view new_date) {
  const std::string old_date = voucher_field(voucher, "DATE");
  set_text(voucher, "DATE", new_date);
  if (pugi::xml_node effective = voucher.child("EFFECTIVEDATE")) set_only_text(effective, new_date);
  for_each_element(voucher, "BANKALLOCATIONS.LIST", [&](pugi::xml_node allocation) {
    for (const char* tag : {"DATE", "INSTRUMENTDATE"}) {
      pugi::xml_node field = allocation.child(tag);
      if (field && trimmed_own_text(field) == old_date) set_only_text(field, new_date);
    }
  });
}

void set_action(pugi::xml_node voucher, const char* action) {
  pugi::xml_attribute attribute = voucher.attribute("ACTION");
  if (!attribute) attribute = voucher.append_attribute("ACTION");
  attribute.set_value(action);
}

std::string serialise(pugi::xml_node voucher) {
  std::ostringstream out;
  voucher.print(out, "", pugi::format_raw);
  return with_mark_references(out.str());
}

}  // namespace ov::tally
