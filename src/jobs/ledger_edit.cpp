#include "jobs/ledger_edit.h"

#include <algorithm>

#include "books/book_vouchers.h"
#include "util/text.h"

namespace ov::jobs {
namespace {

struct RecordsRenamed {
  int changed = 0;
  app::SaveStatus saved;
};

// The company's voucher records follow the confirmed renames, so that they still match what
// TallyPrime holds when they are edited or undone later; so do the ledgers its imports created.
RecordsRenamed rename_in_records(app::Store& store, const std::string& company,
                                 const std::map<std::string, std::string>& renamed) {
  RecordsRenamed out;
  if (renamed.empty()) return out;
  // The ledgers imports created keep their names too, for the undo of those imports.
  out.saved = store.rename_created_ledgers(company, renamed);
  const auto patches = books::rename_patches(store.vouchers(company), renamed);
  if (patches.empty()) return out;
  app::Store::VoucherUpdate update = store.update_vouchers(company, patches);
  out.changed = update.changed;
  if (out.saved) out.saved = std::move(update.saved);
  return out;
}

books::LedgerReadBack read_back(BooksSurroundings& around, tally::TallyClient& client) {
  return [&around, &client] { return around.ledgers_now(client); };
}

}  // namespace

LedgerSaveOutcome save_ledger(app::Store& store, BooksSurroundings& around, const books::LedgerSave& save) {
  LedgerSaveOutcome outcome;
  around.holding_tally([&] {
    const std::optional<std::string> company = around.reach();
    if (!company) return;
    outcome.reachable = true;
    outcome.company = *company;
    tally::TallyClient client = around.client_for(*company);
    // The list goes stale before it is read back: a read the change overtook must not stay.
    around.ledgers_changed();
    outcome.saved = books::save_ledgers(client, {save}, read_back(around, client)).front();
  });
  if (!outcome.reachable) return outcome;
  std::map<std::string, std::string> renamed;
  if (outcome.saved.saved && !save.new_name.empty()) renamed[save.name] = save.new_name;
  RecordsRenamed records = rename_in_records(store, outcome.company, renamed);
  outcome.records_renamed = records.changed;
  outcome.store_saved = std::move(records.saved);
  // A rename or a move changes what the reconciliation lines show.
  around.books_changed();
  return outcome;
}

LedgerEditOutcome edit_ledgers(app::Store& store, BooksSurroundings& around, const books::LedgerBulkEdit& edit) {
  LedgerEditOutcome outcome;
  if (std::none_of(edit.names.begin(), edit.names.end(), [](const auto& n) { return !util::trim(n).empty(); })) {
    outcome.refused = LedgerEditRefusal::nothing_selected;
    return outcome;
  }
  around.holding_tally([&] {
    const std::optional<std::string> company = around.reach();
    if (!company) {
      outcome.refused = LedgerEditRefusal::unreachable;
      return;
    }
    outcome.company = *company;
    tally::TallyClient client = around.client_for(*company);
    std::vector<tally::LedgerEntry> ledgers;
    try {
      // Fresh: a cached list that lacks a ledger or holds its old group would move it.
      tally::Outcome<std::vector<tally::LedgerEntry>> read = around.ledgers_now(client);
      if (!read.answered()) {
        outcome.refused = LedgerEditRefusal::ledgers_unread;
        outcome.detail = tally::no_answer_text(read);
        return;
      }
      ledgers = std::move(read).answer();
    } catch (const tally::TallyError& error) {
      outcome.refused = LedgerEditRefusal::ledgers_unread;
      outcome.detail = error.what();
      return;
    }
    around.ledgers_changed();
    outcome.run = books::edit_ledgers(client, ledgers, edit, read_back(around, client));
  });
  if (outcome.refused) return outcome;
  RecordsRenamed records = rename_in_records(store, outcome.company, outcome.run.renamed);
  outcome.records_renamed = records.changed;
  outcome.store_saved = std::move(records.saved);
  around.books_changed();
  return outcome;
}

}  // namespace ov::jobs
