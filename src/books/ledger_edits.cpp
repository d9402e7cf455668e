#include "books/ledger_edits.h"

#include <unordered_set>

#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::books {
namespace {

std::string lower(std::string_view text) { return util::to_lower_ascii(util::trim(text)); }

const tally::LedgerEntry* find_ledger(const std::vector<tally::LedgerEntry>& ledgers, const std::string& name) {
  for (const auto& l : ledgers)
    if (lower(l.name) == lower(name)) return &l;
  return nullptr;
}

}  // namespace

LedgerBulkRun edit_ledgers(tally::TallyClient& client, const std::vector<tally::LedgerEntry>& ledgers,
                           const LedgerBulkEdit& edit) {
  LedgerBulkRun run;
  std::unordered_set<std::string> seen;
  for (const std::string& raw : edit.names) {
    const std::string name(util::trim(raw));
    if (name.empty() || !seen.insert(lower(name)).second) continue;
    ++run.requested;
    const tally::LedgerEntry* present = find_ledger(ledgers, name);
    if (!present) {
      run.failed.push_back({name, "Tally has no ledger named " + name + " any more."});
      continue;
    }
    const std::string new_name = edit.prefix + present->name + edit.suffix;
    const std::string parent = edit.parent ? *edit.parent : present->parent;
    try {
      const tally::MasterResult result =
          client.save_ledger(present->name, parent, new_name != present->name ? new_name : "");
      if (result.errors == 0 && result.created + result.altered > 0) {
        ++run.updated;
        if (new_name != present->name) run.renamed[present->name] = new_name;
      } else {
        run.failed.push_back({name, result.line_errors.empty() ? "Tally did not accept the change." : result.line_errors.front()});
      }
    } catch (const tally::TallyError& error) {
      run.failed.push_back({name, error.what()});
    }
  }
  return run;
}

}  // namespace ov::books
