#include "cli/text_report.h"

#include <map>
#include <string>
#include <string_view>

#include "util/text.h"

namespace ov::cli {
namespace {

std::string text(const Json& value, const std::string& fallback = "") {
  return value.is_string() ? value.get<std::string>() : fallback;
}

long long count(const Json& value) {
  if (value.is_number()) return value.get<long long>();
  if (value.is_array()) return static_cast<long long>(value.size());
  return 0;
}

// A count from the answer with the noun that agrees with it.
std::string counted(const Json& value, std::string_view one, std::string_view many) {
  return util::count_of(count(value), one, many);
}

const Json& member(const Json& object, const char* name) {
  static const Json none;
  if (!object.is_object()) return none;
  auto it = object.find(name);
  return it == object.end() ? none : *it;
}

void print_invalid(std::ostream& out, const Json& invalid) {
  if (!invalid.is_array() || invalid.empty()) return;
  out << "\nInvalid rows (left out):\n";
  for (const auto& row : invalid) {
    const long long index = member(row, "index").is_number() ? member(row, "index").get<long long>() : -1;
    out << "  row " << index + 1 << "  " << text(member(row, "date"), "-") << "  " << text(member(row, "narration"))
        << "\n      " << text(member(row, "reason")) << "\n";
  }
}

}  // namespace

void print_issues(std::ostream& out, const Json& issues) {
  if (!issues.is_array()) return;
  for (const auto& issue : issues) {
    out << "\n[" << text(member(issue, "severity"), "info") << "] " << text(member(issue, "title")) << "  ("
        << text(member(issue, "code")) << ")\n";
    if (std::string why = text(member(issue, "why")); !why.empty()) out << "  " << why << "\n";
    int step = 0;
    for (const auto& s : member(issue, "steps")) out << "  " << ++step << ". " << text(s) << "\n";
    if (std::string detail = text(member(issue, "detail")); !detail.empty()) out << "  Detail: " << detail << "\n";
  }
}

void print_check(std::ostream& out, const Json& grid, const Json& checked) {
  std::map<std::string, long long> by_source;
  for (const auto& row : member(grid, "rows"))
    if (member(row, "duplicate") == true) ++by_source[text(member(row, "dupSource"))];
  const Json& summary = member(grid, "summary");
  out << "Company:     " << text(member(checked, "company"), text(member(grid, "company"), "(none open)")) << "\n"
      << "Rows:        " << count(member(summary, "total")) << "\n"
      << "To send:     " << count(member(checked, "toImport")) << "\n"
      << "Duplicates:  " << count(member(summary, "duplicates")) << "  (in TallyPrime " << by_source["tally"]
      << ", sent before " << by_source["local"] << ", repeated in the statement " << by_source["batch"] << ")\n"
      << "Invalid:     " << count(member(summary, "invalid")) << "\n";
  if (!member(grid, "dedupeChecked").get<bool>() && member(grid, "dedupeNote").is_string())
    out << "Note:        " << text(member(grid, "dedupeNote")) << "\n";
  if (const Json& create = member(checked, "ledgersToCreate"); create.is_array() && !create.empty()) {
    out << "Ledgers to create:";
    for (const auto& name : create) out << " \"" << text(name) << "\"";
    out << "\n";
  }
  print_invalid(out, member(checked, "invalid").is_array() ? member(checked, "invalid") : Json());
  print_issues(out, member(checked, "issues"));
  out << "\n" << text(member(checked, "message"), text(member(checked, "error"))) << "\n";
}

void print_import(std::ostream& out, const Json& answer) {
  out << text(member(answer, "message"), text(member(answer, "error"))) << "\n";
  if (member(answer, "blocked") != true) {
    out << "Created " << count(member(answer, "created")) << " of " << counted(member(answer, "expected"), "voucher", "vouchers")
        << "; skipped " << counted(member(answer, "duplicatesSkipped"), "duplicate", "duplicates") << " and "
        << counted(member(answer, "invalidSkipped"), "invalid row", "invalid rows") << ".\n";
    if (member(answer, "landed") == "unconfirmed")
      out << counted(member(answer, "unconfirmed"), "voucher", "vouchers")
          << " not confirmed yet \u2014 the connector checks before sending anything again.\n";
    if (const Json& ledgers = member(answer, "ledgersCreated"); ledgers.is_array() && !ledgers.empty()) {
      out << "Ledgers created:";
      for (const auto& name : ledgers) out << " \"" << text(name) << "\"";
      out << "\n";
    }
  }
  print_invalid(out, member(answer, "invalid"));
  print_issues(out, member(answer, "issues"));
  if (std::string dir = text(member(answer, "diagnosticsDir")); !dir.empty() && member(answer, "reconciled") != true)
    out << "\nCopies of what was sent: " << dir << "\n";
}

void print_status(std::ostream& out, const Json& status) {
  const Json& tally = member(status, "tally");
  out << "TallyPrime:  " << (member(tally, "reachable") == true ? "reachable" : "not reachable") << " at "
      << text(member(tally, "port"), "(not asked)") << "\n"
      << "Open company: " << text(member(tally, "company"), "(none)") << "\n"
      << "Chosen company: " << text(member(status, "selectedCompany"), "(none: the open one)") << "\n"
      << "State file:  " << text(member(status, "stateFile")) << "\n";
  if (std::string error = text(member(status, "storeError")); !error.empty()) out << "Store error: " << error << "\n";
  const Json& companies = member(status, "companies");
  if (!companies.is_array() || companies.empty()) {
    out << "Nothing recorded yet.\n";
    return;
  }
  for (const auto& c : companies)
    out << "  " << text(member(c, "name"), "(unnamed)") << ": "
        << counted(member(c, "vouchers"), "voucher record", "voucher records") << ", "
        << counted(member(c, "fingerprints"), "imported row", "imported rows") << ", "
        << counted(member(c, "parked"), "voucher", "vouchers") << " parked\n";
}

void print_settle(std::ostream& out, const Json& answer) {
  out << text(member(answer, "message"), text(member(answer, "error"))) << "\n";
  print_issues(out, member(answer, "issues"));
}

}  // namespace ov::cli
