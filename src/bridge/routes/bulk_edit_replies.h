#pragma once

#include "bridge/frame/router.h"
#include "bridge/routes/books_bodies.h"

namespace ov::bridge {

// The bulk-edit routes, adapters of the bulk-edit jobs to JSON; those that talk to TallyPrime
// are declared Busy::waits_for_part, and the jobs hold the busy lock only while they do.

// GET /api/tally/my-vouchers: the company's voucher records, newest first (at most 1000), and
// the imports they came from. Reads memory only.
Reply my_vouchers_reply(Call& call);
// POST /api/tally/vouchers/bulk-edit.
Reply voucher_bulk_edit_reply(Call& call, const VoucherBulkRequest& request);
// POST /api/tally/ledgers/bulk-edit.
Reply ledger_bulk_edit_reply(Call& call, const LedgerBulkRequest& request);

}  // namespace ov::bridge
