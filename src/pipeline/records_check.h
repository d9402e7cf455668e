#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/store.h"
#include "diagnosis/diagnose.h"
#include "pipeline/progress.h"
#include "tally/exported_voucher.h"
#include "tally/tally_client.h"
#include "util/clock.h"

namespace ov::pipeline {

// The record of one of the connector's vouchers as TallyPrime's register exported it: its
// remote id, date, narration, voucher type, bank ledger (the party ledger), the other line's
// ledger, the bank line's amount and direction, and the fingerprint of its duplicate key.
// Nothing for a voucher without a remote id or a date.
std::optional<app::ParkedRecord> record_from_books(const tally::ExportedVoucher& voucher);

// When the store's records of what was sent to `company` may lack vouchers (it did not load
// whole: Store::unverified_since), reads TallyPrime's register for the connector's vouchers
// stamped since then and records those the records lack, so that nothing in the books is sent
// a second time. Must run before anything new is sent to the company. No issue when the
// records are whole; "RECORDS_REBUILT" once checked; "RECORDS_UNVERIFIED" (a blocker) when the
// register could not be read or gave no answer (a refusal, an unreadable reply), and the
// records stay unverified until it answers. What it records is stamped on `clock`; `progress`,
// when given, is told when it reads.
std::vector<diagnosis::Issue> check_records_in_books(tally::TallyClient& client, app::Store& store,
                                                     const std::string& company, const util::Clock& clock,
                                                     ProgressRecord* progress = nullptr);

}  // namespace ov::pipeline
