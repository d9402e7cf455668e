#include "pipeline/data_checks.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "pipeline/dedupe_context.h"
#include "pipeline/text_fold.h"
#include "tally/xml_escape.h"
#include "util/text.h"

namespace ov::pipeline {
namespace {

using diagnosis::Issue;
using diagnosis::issue;

// The form in which names are compared without regard to letter case.

int sr_no(const voucher::Transaction& row) { return row.index + 1; }

// The Sr numbers of the rows `holds` is true of, in order.
template <typename Test>
std::vector<int> sr_nos_where(const std::vector<voucher::Transaction>& rows, Test holds) {
  std::vector<int> out;
  for (const auto& row : rows)
    if (holds(row)) out.push_back(sr_no(row));
  return out;
}

Json untick_action(const std::vector<int>& rows) {
  return Json{{"type", "untick"}, {"rows", rows}, {"label", "Untick these rows"}};
}

// The company's ledgers by name_key; of names equal in that form the first is kept.
std::unordered_map<std::string, const tally::LedgerEntry*> ledgers_by_key(
    const std::vector<tally::LedgerEntry>& ledgers) {
  std::unordered_map<std::string, const tally::LedgerEntry*> out;
  out.reserve(ledgers.size());
  for (const auto& ledger : ledgers) out.emplace(name_key(ledger.name), &ledger);
  return out;
}

bool group_exists(const tally::GroupParents& group_parents, std::string_view group) {
  const std::string wanted = name_key(group);
  return std::any_of(group_parents.begin(), group_parents.end(), [&](const auto& entry) {
    return name_key(entry.first) == wanted || name_key(entry.second) == wanted;
  });
}

struct Context {
  const std::vector<voucher::Transaction>& rows;
  std::string bank;      // the bank ledger as given, trimmed
  std::string bank_key;  // and in comparison form
  std::unordered_map<std::string, const tally::LedgerEntry*> ledgers;
  const tally::GroupParents& group_parents;
  DataCheckResult result;
};

void check_bank_ledger(Context& c, bool auto_create) {
  auto found = c.ledgers.find(c.bank_key);
  if (found == c.ledgers.end()) {
    // A blank name is never created: TallyPrime has no such ledger and can't make one.
    if (auto_create && !c.bank.empty())
      c.result.ledgers_to_create.insert(c.result.ledgers_to_create.begin(), {c.bank, std::string(NEW_BANK_GROUP)});
    else
      c.result.issues.push_back(issue("LEDGER_MISSING", {.params = {{"ledger", c.bank}}}));
    return;
  }
  if (c.group_parents.empty()) return;
  const std::string& parent = found->second->parent;
  if (!under(parent, c.group_parents, BANK_GROUPS)) {
    const std::string group = util::trim_spaces(parent).empty() ? std::string("no group") : parent;
    c.result.issues.push_back(issue("BANK_LEDGER_NOT_BANK", {.params = {{"ledger", c.bank}, {"group", group}}}));
  }
}

void check_bank_as_particulars(Context& c) {
  if (c.bank_key.empty()) return;
  const std::vector<int> rows = sr_nos_where(c.rows, [&](const auto& row) { return name_key(row.ledger) == c.bank_key; });
  if (rows.empty()) return;
  c.result.issues.push_back(issue("BANK_LEDGER_IS_PARTICULARS",
                                  {.params = {{"count", rows.size()}, {"ledger", c.bank}},
                                   .rows = rows,
                                   .action = untick_action(rows)}));
}

void check_books_begin(Context& c, std::string_view books_from) {
  if (books_from.empty()) return;
  const std::vector<int> rows = sr_nos_where(c.rows, [&](const auto& row) { return row.date && *row.date < books_from; });
  if (rows.empty()) return;
  c.result.issues.push_back(issue("DATE_BEFORE_BOOKS",
                                  {.params = {{"count", rows.size()}, {"books", fmt_display_date(books_from)}},
                                   .rows = rows,
                                   .action = untick_action(rows)}));
}

void check_far_ahead(Context& c, std::string_view latest) {
  if (latest.empty()) return;
  const std::vector<int> rows = sr_nos_where(c.rows, [&](const auto& row) { return row.date && *row.date > latest; });
  if (rows.empty()) return;
  c.result.issues.push_back(
      issue("DATE_FAR_AHEAD", {.params = {{"count", rows.size()}}, .rows = rows, .action = untick_action(rows)}));
}

void check_voucher_types(Context& c, const std::vector<std::string>& voucher_types) {
  if (voucher_types.empty()) return;
  std::unordered_set<std::string> known;
  for (const auto& name : voucher_types) known.insert(name_key(name));
  for (auto base : BASE_VOUCHER_TYPES) known.insert(std::string(base));

  std::vector<std::pair<std::string, std::vector<int>>> missing;  // type as written -> rows, first seen first
  for (const auto& row : c.rows) {
    const std::string_view type = util::trim_spaces(row.voucher_type);
    if (type.empty() || known.count(name_key(type))) continue;
    auto it = std::find_if(missing.begin(), missing.end(), [&](const auto& m) { return m.first == type; });
    if (it == missing.end()) it = missing.insert(missing.end(), {std::string(type), {}});
    it->second.push_back(sr_no(row));
  }
  for (const auto& [type, rows] : missing)
    c.result.issues.push_back(issue("VOUCHER_TYPE_MISSING",
                                    {.params = {{"vtype", type}, {"count", rows.size()}}, .rows = rows}));
}

void check_particulars_ledgers(Context& c, bool auto_create, const LedgerGroups& groups) {
  std::vector<std::string> missing;
  std::unordered_set<std::string> seen;
  for (const auto& row : c.rows) {
    const std::string name(util::trim_spaces(row.ledger));
    if (name.empty()) continue;
    const std::string key = name_key(name);
    if (key == c.bank_key || c.ledgers.count(key)) continue;
    if (seen.insert(name).second) missing.push_back(name);
  }
  if (missing.empty()) return;
  if (!auto_create) {
    for (const auto& name : missing) c.result.issues.push_back(issue("LEDGER_MISSING", {.params = {{"ledger", name}}}));
    return;
  }
  std::vector<std::string> groups_of(missing.size());
  std::vector<std::string> absent;  // groups the company lacks, each once
  for (size_t i = 0; i < missing.size(); ++i) {
    auto chosen = groups.find(missing[i]);
    groups_of[i] = chosen != groups.end() ? chosen->second : std::string(NEW_LEDGER_GROUP);
    if (!c.group_parents.empty() && !group_exists(c.group_parents, groups_of[i]) &&
        std::find(absent.begin(), absent.end(), groups_of[i]) == absent.end())
      absent.push_back(groups_of[i]);
  }
  for (const auto& group : absent) c.result.issues.push_back(issue("GROUP_MISSING", {.params = {{"group", group}}}));
  if (!absent.empty()) return;
  for (size_t i = 0; i < missing.size(); ++i) c.result.ledgers_to_create.emplace_back(missing[i], groups_of[i]);
}

void announce_creation(Context& c) {
  const auto& to_create = c.result.ledgers_to_create;
  if (to_create.empty()) return;
  std::string names;
  for (const auto& [name, group] : to_create) names += (names.empty() ? "" : ", ") + name;
  c.result.issues.push_back(
      issue("LEDGER_WILL_BE_CREATED", {.params = {{"count", to_create.size()}, {"names", names}}}));
}

void check_cleaned_text(Context& c) {
  const std::vector<int> rows = sr_nos_where(c.rows, [](const auto& row) { return tally::needs_cleaning(row.narration); });
  if (rows.empty()) return;
  c.result.issues.push_back(issue("TEXT_CLEANED", {.params = {{"count", rows.size()}}, .rows = rows}));
}

}  // namespace

bool under(std::string_view group, const tally::GroupParents& parents, std::span<const std::string_view> targets) {
  std::unordered_map<std::string, const std::string*> parent_of;  // name_key -> parent as written
  parent_of.reserve(parents.size());
  for (const auto& [name, parent] : parents) parent_of.emplace(name_key(name), &parent);

  std::unordered_set<std::string> visited;
  std::string current(util::trim_spaces(group));
  while (!current.empty()) {
    const std::string key = name_key(current);
    if (std::find(targets.begin(), targets.end(), key) != targets.end()) return true;
    if (!visited.insert(key).second) return false;
    auto it = parent_of.find(key);
    if (it == parent_of.end()) return false;
    current = std::string(util::trim_spaces(*it->second));
  }
  return false;
}

std::string latest_row_date(std::string_view today) {
  if (today.size() != 8) return "";
  std::string latest = std::to_string(std::atoi(std::string(today.substr(0, 4)).c_str()) + 1);
  latest.insert(0, 4 - std::min<size_t>(latest.size(), 4), '0');
  const std::string_view month_day = today.substr(4);
  return latest + std::string(month_day == "0229" ? "0228" : month_day);
}

DataCheckResult data_checks(const std::vector<voucher::Transaction>& rows, std::string_view bank_ledger,
                            const std::vector<tally::LedgerEntry>& ledgers, const tally::GroupParents& group_parents,
                            const std::vector<std::string>& voucher_types, std::string_view books_from,
                            bool auto_create, const LedgerGroups& groups, std::string_view latest) {
  Context c{rows, std::string(util::trim_spaces(bank_ledger)), "", ledgers_by_key(ledgers), group_parents, {}};
  c.bank_key = name_key(c.bank);
  check_bank_ledger(c, auto_create);
  check_bank_as_particulars(c);
  check_books_begin(c, books_from);
  check_far_ahead(c, latest);
  check_voucher_types(c, voucher_types);
  check_particulars_ledgers(c, auto_create, groups);
  announce_creation(c);
  check_cleaned_text(c);
  return std::move(c.result);
}

}  // namespace ov::pipeline
