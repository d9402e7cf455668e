#pragma once

#include <map>
#include <optional>
#include <string>

#include "books/voucher_changes.h"
#include "tally/exported_voucher.h"

namespace ov::books {

// The comparisons behind apply_changes, apart from its reads and posts: each looks at one
// voucher as TallyPrime exported it and returns the text the window shows, or none.

// True when the voucher's date, bank amount, direction or other ledger no longer match what the
// connector recorded: it was changed by hand in TallyPrime.
bool differs_from_record(const tally::ExportedVoucher& voucher, const RecordedShape& recorded);

// What the first reading decides of a change before anything is posted.
struct ChangeTarget {
  std::string date;                           // where the voucher is to stand, YYYYMMDD
  std::map<std::string, std::string> before;  // the bankers' dates of the first reading
  std::optional<std::string> narration;       // the particulars wanted, cleaned as TallyPrime keeps them
};

// The target of `change` on `voucher` as first read.
ChangeTarget change_target(const tally::ExportedVoucher& voucher, const VoucherChange& change);

// Why `change` cannot be made on `voucher` (a missing bank line, a bankers' date before the
// voucher's date, no single line to re-point, a new date after a bankers' date); none when it can.
std::optional<std::string> field_problem(const tally::ExportedVoucher& voucher, const VoucherChange& change,
                                         const ChangeTarget& target);

// Why the voucher read back does not hold what `change` wanted (every bankers' date, the date,
// the particulars, the voucher type, the other ledger); none when it holds all of it. Both sides
// are read the same way, so an untouched value never differs from itself.
std::optional<std::string> mismatch(const tally::ExportedVoucher& read_back, const VoucherChange& change,
                                    const ChangeTarget& target);

}  // namespace ov::books
