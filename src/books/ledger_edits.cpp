#include "books/ledger_edits.h"

#include <algorithm>
#include <unordered_set>

#include "tally/html_entities.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::books {
namespace {

const std::string kNotAccepted = "Tally did not accept the change.";
const std::string kNotConfirmed =
    "The change is not confirmed yet: look at the ledger in TallyPrime, or try again once Tally answers.";

std::string lower(std::string_view text) { return util::to_lower_ascii(util::trim(text)); }

const tally::LedgerEntry* find_ledger(const std::vector<tally::LedgerEntry>& ledgers, const std::string& name) {
  for (const auto& l : ledgers)
    if (lower(l.name) == lower(name)) return &l;
  return nullptr;
}

// TallyPrime took the save, or its answer could not be read and only the list can tell.
bool may_have_taken(const tally::MasterResult& result) {
  return tally::master_write_succeeded(result, 1) || result.reply == tally::ReplyKind::unreadable;
}

// Why `after` does not show `save` carried out; "" when it does.
std::string not_shown(const std::vector<tally::LedgerEntry>& after, const LedgerSave& save) {
  const std::string& name = save.new_name.empty() ? save.name : save.new_name;
  const tally::LedgerEntry* found = find_ledger(after, name);
  if (!found) return "Tally answered, but its ledger list does not show " + name + ".";
  if (!util::trim(save.parent).empty() && lower(found->parent) != lower(save.parent))
    return "Tally answered, but its ledger list shows " + found->name + " under " + found->parent + ", not " +
           std::string(util::trim(save.parent)) + ".";
  if (lower(name) != lower(save.name) && find_ledger(after, save.name))
    return "Tally answered, but its ledger list still shows " + save.name + ".";
  return "";
}

LedgerSaved post_save(tally::TallyClient& client, const LedgerSave& save) {
  LedgerSaved saved;
  try {
    saved.result = save.create ? client.create_ledger(save.name, save.parent)
                               : client.save_ledger(save.name, save.parent, save.new_name);
    if (!may_have_taken(saved.result)) {
      saved.refused = true;
      saved.error = refusal_text(saved.result, kNotAccepted);
    }
  } catch (const tally::TallyError& error) {
    // The save may have reached TallyPrime all the same: the read-back tells.
    saved.cut_off = true;
    saved.error = error.what();
  }
  return saved;
}

// Confirms every save not refused against the list read back, or fails them all with why
// there is no list.
void confirm(std::vector<LedgerSaved>& results, const std::vector<LedgerSave>& saves, const LedgerReadBack& read_back) {
  std::string no_list;
  std::vector<tally::LedgerEntry> after;
  try {
    tally::Outcome<std::vector<tally::LedgerEntry>> read = read_back();
    if (read.answered())
      after = std::move(read).answer();
    else
      no_list = tally::no_answer_text(read) + " " + kNotConfirmed;
  } catch (const tally::TallyError& error) {
    no_list = std::string(error.what()) + " " + kNotConfirmed;
  }
  for (size_t i = 0; i < saves.size(); ++i) {
    LedgerSaved& r = results[i];
    if (r.refused) continue;
    const std::string problem = no_list.empty() ? not_shown(after, saves[i]) : no_list;
    r.saved = problem.empty();
    // A save the gateway cut off keeps its own message when the list does not show it.
    if (r.saved)
      r.error.clear();
    else if (r.error.empty())
      r.error = problem;
  }
}

}  // namespace

std::string refusal_text(const tally::MasterResult& result, const std::string& fallback) {
  if (!result.line_errors.empty()) return tally::resolve_html_references(result.line_errors.front());
  if (result.reply == tally::ReplyKind::refused && !result.reason.empty()) return result.reason;
  if (result.reply == tally::ReplyKind::unreadable) return fallback + " " + tally::unreadable_text({result.reason});
  return fallback + " " + std::string(tally::TALLY_GAVE_NO_REASON);
}

std::vector<LedgerSaved> save_ledgers(tally::TallyClient& client, const std::vector<LedgerSave>& saves,
                                      const LedgerReadBack& read_back) {
  std::vector<LedgerSaved> results;
  for (const LedgerSave& save : saves) results.push_back(post_save(client, save));
  if (std::any_of(results.begin(), results.end(), [](const LedgerSaved& r) { return !r.refused; }))
    confirm(results, saves, read_back);
  return results;
}

LedgerBulkRun edit_ledgers(tally::TallyClient& client, const std::vector<tally::LedgerEntry>& ledgers,
                           const LedgerBulkEdit& edit, const LedgerReadBack& read_back) {
  LedgerBulkRun run;
  // Each distinct name in order: its failure before saving, or the index of its save.
  struct Named {
    std::string name;
    std::string missing;
    size_t save = 0;
  };
  std::vector<Named> named;
  std::vector<LedgerSave> saves;
  std::unordered_set<std::string> seen;
  for (const std::string& raw : edit.names) {
    const std::string name(util::trim(raw));
    if (name.empty() || !seen.insert(lower(name)).second) continue;
    ++run.requested;
    const tally::LedgerEntry* present = find_ledger(ledgers, name);
    if (!present) {
      named.push_back({name, "Tally has no ledger named " + name + " any more.", 0});
      continue;
    }
    const std::string new_name = edit.prefix + present->name + edit.suffix;
    named.push_back({name, "", saves.size()});
    saves.push_back({present->name, edit.parent ? *edit.parent : present->parent,
                     new_name != present->name ? new_name : "", false});
  }
  const std::vector<LedgerSaved> results = save_ledgers(client, saves, read_back);
  for (const Named& n : named) {
    if (!n.missing.empty()) {
      run.failed.push_back({n.name, n.missing});
      continue;
    }
    const LedgerSave& save = saves[n.save];
    const LedgerSaved& saved = results[n.save];
    if (!saved.saved) {
      run.failed.push_back({n.name, saved.error});
      continue;
    }
    ++run.updated;
    if (!save.new_name.empty()) run.renamed[save.name] = save.new_name;
  }
  return run;
}

}  // namespace ov::books
