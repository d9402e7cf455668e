#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store.h"
#include "util/clock.h"
#include "util/json.h"
#include "voucher/transaction.h"

namespace ov::pipeline {

// The local time on `clock` as fourteen digits, YYYYMMDDHHMMSS: the one stamp of an import's
// remote ids.
std::string remote_id_stamp(const util::Clock& clock);

// "OVC-" + stamp + "-" + eight lower-case hex digits from four bytes of the system's
// cryptographic random source (a new draw on each call) + "-" + the 1-based `position`.
std::string make_remote_id(std::string_view stamp, int position);

// The stamp of a remote id made by make_remote_id ("OVC-", fourteen digits, "-", ...): its
// fourteen digits; nothing for an id of another form.
std::optional<std::string> remote_id_stamp_of(std::string_view remote_id);

// Gives every row a new remote id: one stamp for all, positions 1, 2, ... in order. The stamp is
// later than any this process used before (the next second when the clock has not moved on).
void stamp_remote_ids(std::vector<voucher::Transaction>& rows, const util::Clock& clock);

// The parked record of a row about to be sent: its remote id, date, narration, amount (2
// decimals), direction, ledger, voucher type ("Payment"/"Receipt" by direction when the row has
// none), `bank_ledger`, `account_holder` and the fingerprint of the row's duplicate key.
app::ParkedRecord book_row(const voucher::Transaction& row, std::string_view bank_ledger,
                           std::string_view account_holder);

// The local time on `clock` as DD-MM-YYYY HH:MM, as records of what was sent carry it.
std::string recorded_time_text(const util::Clock& clock);

}  // namespace ov::pipeline
