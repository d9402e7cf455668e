#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "tally/records.h"

namespace ov::tally {

// Readers of the export replies, each taking the decoded and sanitized reply text. A reply
// that does not parse, or lacks the expected elements, gives the empty result; they never
// throw for bad input. The overloads taking a node read a reply judge_export found to be an
// answer, from its root.

std::vector<CompanyEntry> read_companies(std::string_view reply);
// `wanted` is the company to describe (matched ignoring case); empty takes the first named one.
CompanyInfo read_company_info(std::string_view reply, std::string_view wanted);
std::vector<LedgerEntry> read_ledgers(std::string_view reply);
std::vector<std::string> read_groups(std::string_view reply);
GroupParents read_group_parents(std::string_view reply);
std::vector<VoucherTypeEntry> read_voucher_types(std::string_view reply);
std::vector<DaybookEntry> read_daybook(std::string_view reply);
RemoteIdCounts read_remote_id_counts(std::string_view reply);

std::vector<CompanyEntry> read_companies(pugi::xml_node root);
CompanyInfo read_company_info(pugi::xml_node root, std::string_view wanted);
std::vector<LedgerEntry> read_ledgers(pugi::xml_node root);
std::vector<std::string> read_groups(pugi::xml_node root);
GroupParents read_group_parents(pugi::xml_node root);
std::vector<VoucherTypeEntry> read_voucher_types(pugi::xml_node root);
std::vector<DaybookEntry> read_daybook(pugi::xml_node root);
RemoteIdCounts read_remote_id_counts(pugi::xml_node root);

}  // namespace ov::tally
