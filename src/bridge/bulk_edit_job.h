#pragma once

#include "bridge/reply.h"
#include "util/json.h"

namespace ov::bridge {

class BridgeState;

// GET /api/tally/my-vouchers: the company's voucher records, newest first (at most 1000), and
// the imports they came from.
Reply my_vouchers_reply(BridgeState& state);
// POST /api/tally/vouchers/bulk-edit (VOUCHER_BULK_BODY).
Reply voucher_bulk_edit_reply(BridgeState& state, const Json& body);
// POST /api/tally/ledgers/bulk-edit (LEDGER_BULK_BODY).
Reply ledger_bulk_edit_reply(BridgeState& state, const Json& body);
// POST /api/tally/imports/undo (UNDO_BODY).
Reply import_undo_reply(BridgeState& state, const Json& body);

}  // namespace ov::bridge
