#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tally/recon_lines.h"

namespace ov::tally {
class TallyClient;
}

namespace ov::books {

// One line to change on the reconciliation grid. Absent members leave the field; a bankers'
// date of "" clears it, YYYYMMDD sets it; an empty voucher type or ledger leaves it too.
struct ReconEdit {
  std::string remote_id;
  std::string date;  // the voucher's date, YYYYMMDD
  std::string bank;  // the bank ledger whose line is meant
  std::optional<std::string> bankers_date;
  std::optional<std::string> narration;
  std::optional<std::string> voucher_type;
  std::optional<std::string> ledger;
};

struct EditResult {
  bool ok = false;
  std::string error;
  bool posted = false;  // something was sent to TallyPrime for it, so a failure may have changed the books
  int copies_removed = 0;  // copies TallyPrime made instead of altering it, deleted again
  std::vector<tally::ReconLine> lines_after;  // the voucher's lines as TallyPrime shows them after
  std::string bankers_date_before;            // on the edit's bank line, as first read
};

struct ReconRun {
  std::vector<EditResult> results;           // one per edit, in order
  std::optional<std::string> gateway_error;  // the TallyError that stopped the call, if any
};

// Makes the edits through `client` (whose company is also named in the envelopes) and reads
// every voucher back: an edit is ok only when TallyPrime shows it. Several edits of one voucher
// (both bank lines of a transfer) are made together on one copy of it.
ReconRun alter_recon_rows(tally::TallyClient& client, const std::vector<ReconEdit>& edits);

// One edit, made through alter_recon_rows.
EditResult alter_recon_row(tally::TallyClient& client, const ReconEdit& edit);

}  // namespace ov::books
