#include "tally/export_readers.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "tally/amount.h"
#include "tally/reply_decoding.h"
#include "tally/xml_reading.h"
#include "util/text.h"

namespace ov::tally {

std::vector<CompanyEntry> read_companies(std::string_view reply) {
  const auto parsed = parse(reply);
  return parsed ? read_companies(parsed->root()) : std::vector<CompanyEntry>{};
}

std::vector<CompanyEntry> read_companies(pugi::xml_node root) {
  std::vector<CompanyEntry> companies;
  std::unordered_set<std::string> taken;
  for_each_element(root, "COMPANY", [&](pugi::xml_node company) {
    std::string name = object_name(company);
    if (name.empty() || !taken.insert(name).second) return;
    companies.push_back({std::move(name), child_text(company, "STARTINGFROM")});
  });
  return companies;
}

CompanyInfo read_company_info(std::string_view reply, std::string_view wanted) {
  const auto parsed = parse(reply);
  return parsed ? read_company_info(parsed->root(), wanted) : CompanyInfo{};
}

CompanyInfo read_company_info(pugi::xml_node root, std::string_view wanted) {
  CompanyInfo info;
  const std::string wanted_lower = util::to_lower_ascii(util::trim(wanted));
  bool found = false;
  for_each_element(root, "COMPANY", [&](pugi::xml_node company) {
    if (found) return;
    std::string name = object_name(company);
    // A nameless COMPANY is no company: TallyPrime's CMPINFO block counts them as <COMPANY>0</COMPANY>.
    if (name.empty()) return;
    if (!wanted_lower.empty() && util::to_lower_ascii(name) != wanted_lower) return;
    info = {std::move(name), child_text(company, "BOOKSFROM"), child_text(company, "STARTINGFROM")};
    found = true;
  });
  return info;
}

std::vector<LedgerEntry> read_ledgers(std::string_view reply) {
  const auto parsed = parse(reply);
  return parsed ? read_ledgers(parsed->root()) : std::vector<LedgerEntry>{};
}

std::vector<LedgerEntry> read_ledgers(pugi::xml_node root) {
  std::vector<LedgerEntry> ledgers;
  std::unordered_set<std::string> taken;  // lower-cased names
  for_each_element(root, "LEDGER", [&](pugi::xml_node ledger) {
    std::string name = object_name(ledger);
    if (name.empty() || !taken.insert(util::to_lower_ascii(name)).second) return;
    ledgers.push_back({std::move(name), child_text(ledger, "PARENT"), amount(child_text(ledger, "OPENINGBALANCE"))});
  });
  return ledgers;
}

std::vector<std::string> read_groups(std::string_view reply) {
  const auto parsed = parse(reply);
  return parsed ? read_groups(parsed->root()) : std::vector<std::string>{};
}

std::vector<std::string> read_groups(pugi::xml_node root) {
  std::vector<std::string> groups;
  std::unordered_set<std::string> taken;
  for_each_element(root, "GROUP", [&](pugi::xml_node group) {
    std::string name = object_name(group);
    if (!name.empty() && taken.insert(name).second) groups.push_back(std::move(name));
  });
  return groups;
}

GroupParents read_group_parents(std::string_view reply) {
  const auto parsed = parse(reply);
  return parsed ? read_group_parents(parsed->root()) : GroupParents{};
}

GroupParents read_group_parents(pugi::xml_node root) {
  GroupParents parents;
  for_each_element(root, "GROUP", [&](pugi::xml_node group) {
    std::string name = object_name(group);
    if (!name.empty()) parents[std::move(name)] = child_text(group, "PARENT");
  });
  return parents;
}

std::vector<VoucherTypeEntry> read_voucher_types(std::string_view reply) {
  const auto parsed = parse(reply);
  return parsed ? read_voucher_types(parsed->root()) : std::vector<VoucherTypeEntry>{};
}

std::vector<VoucherTypeEntry> read_voucher_types(pugi::xml_node root) {
  std::vector<VoucherTypeEntry> types;
  std::unordered_set<std::string> taken;
  for_each_element(root, "VOUCHERTYPE", [&](pugi::xml_node type) {
    std::string name = object_name(type);
    if (name.empty() || !taken.insert(name).second) return;
    types.push_back({std::move(name), child_text(type, "PARENT"), attribute_text(type, "RESERVEDNAME")});
  });
  return types;
}

std::vector<DaybookEntry> read_daybook(std::string_view reply) {
  const auto parsed = parse(reply);
  return parsed ? read_daybook(parsed->root()) : std::vector<DaybookEntry>{};
}

std::vector<DaybookEntry> read_daybook(pugi::xml_node root) {
  std::vector<DaybookEntry> entries;
  for_each_element(root, "VOUCHER", [&](pugi::xml_node voucher) {
    DaybookEntry entry{child_text(voucher, "DATE"), child_text(voucher, "NARRATION"), 0.0};
    if (entry.date.empty()) return;
    // The largest amount is the voucher's: its lines carry the same sum with both signs. The
    // others are kept, since the bank's line of a voucher with several may be any of them.
    std::vector<double> amounts;
    for_each_element(voucher, "AMOUNT", [&](pugi::xml_node amount) {
      const std::string text = own_text(amount);
      const auto value = parse_decimal(util::trim(text).empty() ? std::string_view("0") : std::string_view(text));
      if (value) amounts.push_back(std::fabs(*value));
    });
    for (double a : amounts) entry.amount = std::max(entry.amount, a);
    for (double a : amounts)
      if (a != entry.amount && std::find(entry.line_amounts.begin(), entry.line_amounts.end(), a) == entry.line_amounts.end())
        entry.line_amounts.push_back(a);
    entries.push_back(std::move(entry));
  });
  return entries;
}

RemoteIdCounts read_remote_id_counts(std::string_view reply) {
  const auto parsed = parse(reply);
  return parsed ? read_remote_id_counts(parsed->root()) : RemoteIdCounts{};
}

RemoteIdCounts read_remote_id_counts(pugi::xml_node root) {
  RemoteIdCounts counts;
  for_each_element(root, "VOUCHER", [&](pugi::xml_node voucher) {
    const std::string_view id = util::trim(voucher.attribute("REMOTEID").value());
    if (!id.empty()) ++counts[std::string(id)];
  });
  return counts;
}

}  // namespace ov::tally
