#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tally/outcome.h"
#include "tally/records.h"

namespace ov::tally {
class TallyClient;
}

namespace ov::books {

// One ledger to save: created under `parent`, or found by `name` and given `parent` and, when
// not empty, `new_name`.
struct LedgerSave {
  std::string name;
  std::string parent;
  std::string new_name;
  bool create = false;
};

// How one save ended. `saved` only when the ledger list read back after it shows the ledger
// under its new name and group (and no longer under an old name it gave up).
struct LedgerSaved {
  tally::MasterResult result;  // TallyPrime's answer to the save (all zero when none came)
  bool saved = false;
  bool refused = false;  // TallyPrime refused it, or answered without taking it
  bool cut_off = false;  // the gateway failed before TallyPrime answered the save
  std::string error;     // why not saved, for the user: TallyPrime's words or the read-back's
};

// Reads TallyPrime's ledger list now; may throw the client's TallyError.
using LedgerReadBack = std::function<tally::Outcome<std::vector<tally::LedgerEntry>>()>;

// Posts each save through `client`, one request each, never stopping at a failure, then reads
// the ledger list once through `read_back` and confirms every save TallyPrime did not refuse
// (an unreadable answer included). A read-back that does not answer confirms none. Results in
// the order of `saves`.
std::vector<LedgerSaved> save_ledgers(tally::TallyClient& client, const std::vector<LedgerSave>& saves,
                                      const LedgerReadBack& read_back);

// The words of a refused master write for the user: TallyPrime's first line error with its
// character references resolved (it writes apostrophes as "&apos;"), or `fallback` with what
// TallyPrime's answer lacked.
std::string refusal_text(const tally::MasterResult& result, const std::string& fallback);

// Renames (prefix + name + suffix) and/or moves (to `parent`) every named ledger.
struct LedgerBulkEdit {
  std::vector<std::string> names;
  std::optional<std::string> parent;
  std::string prefix;
  std::string suffix;
};

struct LedgerFailure {
  std::string name;
  std::string error;
};

struct LedgerBulkRun {
  int updated = 0;    // saves confirmed by the read-back
  int requested = 0;  // distinct, non-empty names
  std::vector<LedgerFailure> failed;  // in the order of the names
  std::map<std::string, std::string> renamed;  // old name -> new name, for confirmed renames
};

// Saves each named ledger (save_ledgers). The present group comes from `ledgers`, a list just
// read from TallyPrime: a ledger missing from it is reported, never saved under a guessed
// group. Names repeated in any letter case and empty names are dropped.
LedgerBulkRun edit_ledgers(tally::TallyClient& client, const std::vector<tally::LedgerEntry>& ledgers,
                           const LedgerBulkEdit& edit, const LedgerReadBack& read_back);

}  // namespace ov::books
