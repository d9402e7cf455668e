#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tally/recon_lines.h"

namespace ov::tally {
class TallyClient;
}

namespace ov::books {

// What the connector recorded of a voucher it sent. A voucher whose date, amount, direction or
// ledgers in TallyPrime no longer match it was changed by hand there, and is left alone.
struct RecordedShape {
  std::string date;  // YYYYMMDD
  double amount = 0.0;
  bool is_debit = false;
  std::string bank_ledger;
  std::string ledger;  // "" accepts any single other ledger
};

// The bankers' date wanted on the voucher's line for `bank`: "" clears it.
struct BankDate {
  std::string bank;
  std::string target;
};

// Everything one call changes on one voucher, found by its remote id on `date`. Absent
// members are left as TallyPrime holds them.
struct VoucherChange {
  std::string remote_id;
  std::string date;  // where the voucher stands now, YYYYMMDD
  std::vector<BankDate> bankers_dates;  // at most one per bank
  std::vector<std::string> bank_lines;  // banks whose lines the change is about: they must exist
  std::optional<std::string> narration;
  // Text replaced in the narration as TallyPrime holds it (when `narration` is absent).
  std::optional<std::string> find_text;
  std::string replace_text;
  std::optional<std::string> voucher_type;
  std::optional<std::string> ledger;  // re-points the one line other than `ledger_bank`
  std::string ledger_bank;
  std::optional<std::string> new_date;  // YYYYMMDD
  std::optional<RecordedShape> recorded;
  bool remove = false;  // delete the voucher (nothing else applies)
};

// How one change ended. `ok` only when the last reading shows exactly one voucher with the
// remote id holding every wanted value (or, for a removal, none).
struct ChangeOutcome {
  bool ok = false;
  std::string error;
  bool not_found = false;  // the voucher was not on its date in the first reading
  bool posted = false;     // something was sent to TallyPrime for it
  int copies_removed = 0;  // copies TallyPrime made of it instead of altering, deleted again
  // Every ledger line of the voucher as the last reading shows it (whatever the outcome), so a
  // caller's copies show what TallyPrime holds; empty when that reading did not show it once.
  std::vector<tally::ReconLine> lines_after;
  // The bankers' date of every dated bank line as the first reading showed it, by bank, so a
  // caller can put them back.
  std::map<std::string, std::string> bankers_dates_before;
  // The values verified, for patching the caller's copies.
  std::string narration;
  std::string voucher_type;
  std::string date;
};

struct ChangeRun {
  std::vector<ChangeOutcome> outcomes;  // one per change, in order
  int copies_left = 0;                  // vouchers TallyPrime created instead of altering, still there
  int copies_removed = 0;               // such copies found and deleted again
  int errors = 0;                       // TallyPrime's ERRORS over the posts
  std::vector<std::string> line_errors;
  std::optional<std::string> gateway_error;  // the TallyError that ended the call early
};

// Days of a span read in one register request: a longer span costs the gateway more than a
// second request would save.
inline constexpr long MAX_SPAN_DAYS = 31;

// Applies the changes to any voucher by its remote id (TallyPrime's importer knows a voucher
// entered by hand by its GUID, which it exports as REMOTEID), through `client`, whose company
// also goes into every envelope, so reads, alterations and deletions reach the same books. Remote ids must be distinct. Works span by
// span of dates, each read once before, altered in at most two posts (clearing bankers' dates
// and changing fields, then setting dates), read after, rid of copies the call made, and
// verified against the last reading. A gateway failure ends the call: that span's changes and
// all later ones fail with its message (the first with the old bankers' date they may have
// lost), earlier spans keep their results. `dry_run` only reads and tests.
ChangeRun apply_changes(tally::TallyClient& client, const std::vector<VoucherChange>& changes, bool dry_run = false);

}  // namespace ov::books
