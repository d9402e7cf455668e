#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tally/records.h"

namespace ov::tally {
class TallyClient;
}

namespace ov::books {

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
  int updated = 0;
  int requested = 0;  // distinct, non-empty names
  std::vector<LedgerFailure> failed;
  std::map<std::string, std::string> renamed;  // old name -> new name, for accepted renames
};

// Saves each ledger through `client`, one request each, never stopping at a failure. The
// present group comes from `ledgers`, a list just read from TallyPrime: a ledger missing from
// it is reported, never saved under a guessed group. Names repeated in any letter case and
// empty names are dropped.
LedgerBulkRun edit_ledgers(tally::TallyClient& client, const std::vector<tally::LedgerEntry>& ledgers,
                           const LedgerBulkEdit& edit);

}  // namespace ov::books
