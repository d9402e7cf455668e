#pragma once

#include <optional>
#include <string>

#include "app/save_status.h"
#include "app/store.h"
#include "books/ledger_edits.h"
#include "jobs/books_surroundings.h"

namespace ov::jobs {

// How saving one ledger ended.
struct LedgerSaveOutcome {
  bool reachable = false;  // false: the connection check failed and nothing was asked
  std::string company;     // the company whose ledger it is
  books::LedgerSaved saved;
  int records_renamed = 0;  // voucher records that now name the ledger by its new name
  app::SaveStatus store_saved;
};

// Creates a ledger or changes its group and name, and confirms it by reading the ledger list
// back; a confirmed rename reaches the connector's voucher records that name the ledger. Takes
// the busy lock for its exchanges with TallyPrime only (around.holding_tally).
LedgerSaveOutcome save_ledger(app::Store& store, BooksSurroundings& around, const books::LedgerSave& save);

// Why a bulk edit of ledgers was refused before anything was saved.
enum class LedgerEditRefusal {
  nothing_selected,  // no name that is not blank
  unreachable,       // the connection check found TallyPrime not answering
  ledgers_unread,    // TallyPrime did not give its ledger list (`detail`: why)
};

struct LedgerEditOutcome {
  std::optional<LedgerEditRefusal> refused;  // when set, nothing below was done
  std::string detail;                        // of a refusal: TallyPrime's or the gateway's words
  std::string company;
  books::LedgerBulkRun run;
  int records_renamed = 0;  // voucher records that now name a ledger by its new name
  app::SaveStatus store_saved;
};

// Renames and/or moves many ledgers (books::edit_ledgers) against TallyPrime's list read just
// before, confirms each by the list read after, and carries the confirmed renames into the
// connector's voucher records. Takes the busy lock for its exchanges with TallyPrime only.
LedgerEditOutcome edit_ledgers(app::Store& store, BooksSurroundings& around, const books::LedgerBulkEdit& edit);

}  // namespace ov::jobs
