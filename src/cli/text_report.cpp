#include "cli/text_report.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "answers/import_answer.h"
#include "util/text.h"

namespace ov::cli {
namespace {

void print_invalid(std::ostream& out, const std::vector<voucher::Transaction>& rows) {
  if (rows.empty()) return;
  out << "\nInvalid rows (left out):\n";
  for (const auto& row : rows)
    out << "  row " << row.index + 1 << "  " << row.raw_date << "  " << row.narration
        << "\n      " << row.reason << "\n";
}

void print_names(std::ostream& out, const char* label, const std::vector<std::string>& names) {
  if (names.empty()) return;
  out << label;
  for (const auto& name : names) out << " \"" << name << "\"";
  out << "\n";
}

std::vector<std::string> names_to_create(const jobs::ImportPlan& plan) {
  std::vector<std::string> names;
  for (const auto& [name, group] : plan.ledgers_to_create) names.push_back(name);
  return names;
}

const std::vector<voucher::Transaction>& invalid_of(const jobs::ImportOutcome& outcome) {
  static const std::vector<voucher::Transaction> none;
  return outcome.plan ? outcome.plan->invalid : none;
}

}  // namespace

void print_issues(std::ostream& out, const std::vector<diagnosis::Issue>& issues) {
  for (const auto& issue : issues) {
    out << "\n[" << (issue.severity.empty() ? "info" : issue.severity) << "] " << issue.title << "  (" << issue.code
        << ")\n";
    if (!issue.why.empty()) out << "  " << issue.why << "\n";
    int step = 0;
    for (const auto& s : issue.steps) out << "  " << ++step << ". " << s << "\n";
    if (!issue.detail.empty()) out << "  Detail: " << issue.detail << "\n";
  }
}

void print_check(std::ostream& out, const std::vector<voucher::Transaction>& statement, const jobs::ImportOutcome& checked) {
  const jobs::ImportPlan plan = checked.plan.value_or(jobs::ImportPlan{});
  const auto invalid = std::count_if(statement.begin(), statement.end(), [](const auto& row) { return !row.valid; });
  out << "Company:     " << (plan.company.empty() ? "(none open)" : plan.company) << "\n"
      << "Rows:        " << statement.size() << "\n"
      << "To send:     " << plan.to_import << "\n"
      << "Duplicates:  " << plan.duplicates_skipped << "  (in TallyPrime " << plan.duplicates_from.in_tally
      << ", sent before " << plan.duplicates_from.sent_before << ", repeated in the statement "
      << plan.duplicates_from.in_statement << ")\n"
      << "Invalid:     " << invalid << "\n";
  if (checked.plan && !plan.dedupe_checked && !plan.dedupe_note.empty())
    out << "Note:        " << plan.dedupe_note << "\n";
  print_names(out, "Ledgers to create:", names_to_create(plan));
  print_invalid(out, plan.invalid);
  print_issues(out, checked.issues);
  out << "\n" << answers::import_message(checked) << "\n";
}

void print_import(std::ostream& out, const jobs::ImportOutcome& outcome) {
  out << answers::import_message(outcome) << "\n";
  const bool blocked = outcome.end == jobs::ImportEnd::blocked;
  const jobs::SendSummary sent = outcome.send.value_or(jobs::SendSummary{});
  if (!blocked) {
    const size_t duplicates = outcome.plan ? outcome.plan->duplicates_skipped : 0;
    out << "Created " << sent.created << " of " << util::count_of(sent.expected, "voucher", "vouchers") << "; skipped "
        << util::count_of(duplicates, "duplicate", "duplicates") << " and "
        << util::count_of(invalid_of(outcome).size(), "invalid row", "invalid rows") << ".\n";
    if (sent.landed == jobs::Landed::unconfirmed)
      out << util::count_of(sent.unconfirmed, "voucher", "vouchers")
          << " not confirmed yet \u2014 the connector checks before sending anything again.\n";
    print_names(out, "Ledgers created:", sent.ledgers_created);
  }
  print_invalid(out, invalid_of(outcome));
  print_issues(out, outcome.issues);
  // What was sent is kept for support whenever the books may not hold it all.
  const bool settled_whole = outcome.end == jobs::ImportEnd::nothing_to_send || (outcome.send && sent.reconciled);
  if (!settled_whole) out << "\nCopies of what was sent: " << outcome.diagnostics.string() << "\n";
}

void print_status(std::ostream& out, const StatusReport& status) {
  out << "TallyPrime:  " << (status.tally.reachable ? "reachable" : "not reachable") << " at "
      << (status.tally.address.empty() ? "(not asked)" : status.tally.address) << "\n"
      << "Open company: "
      << (status.tally.company_unread.empty() ? status.tally.company.value_or("(none)")
                                               : "unknown. " + status.tally.company_unread)
      << "\n"
      << "Chosen company: " << (status.selected_company.empty() ? "(none: the open one)" : status.selected_company)
      << "\n"
      << "State file:  " << status.state_file << "\n";
  if (!status.store_error.empty()) out << "Store error: " << status.store_error << "\n";
  if (status.companies.empty()) {
    out << "Nothing recorded yet.\n";
    return;
  }
  for (const auto& c : status.companies)
    out << "  " << (c.name.empty() ? "(unnamed)" : c.name) << ": "
        << util::count_of(c.vouchers, "voucher record", "voucher records") << ", "
        << util::count_of(c.fingerprints, "imported row", "imported rows") << ", "
        << util::count_of(c.parked, "voucher", "vouchers") << " parked\n";
}

std::string settle_message(const jobs::SettleOutcome& outcome) {
  if (!outcome.reachable) return "Tally could not be used.";
  const size_t before = outcome.parked_before, after = outcome.parked_after;
  if (before == 0) return "Nothing was parked: nothing to settle.";
  if (after == 0) return "Settled " + util::count_of(before, "parked voucher", "parked vouchers") + ".";
  return std::to_string(after) + " of " + util::count_of(before, "parked voucher", "parked vouchers") +
         " could not be settled yet.";
}

void print_settle(std::ostream& out, const jobs::SettleOutcome& outcome) {
  out << settle_message(outcome) << "\n";
  print_issues(out, outcome.issues);
}

}  // namespace ov::cli
