#pragma once

#include <optional>
#include <string>
#include <vector>

#include "books/book_vouchers.h"
#include "books/ledger_edits.h"
#include "bridge/body_schema.h"
#include "util/json.h"

namespace ov::bridge {

// The bodies of the reconciliation, bulk-edit and undo routes, and their typed forms.

// {"edits": [{"remoteId", "bank", "date", "bankDate", "narration", "voucherType", "ledger"}]}.
const Body& RECON_SET_BODY();
// {"remoteIds", "ledger", "narration", "voucherType", "date", "findText", "replaceText"}.
const Body& VOUCHER_BULK_BODY();
// {"names", "parent", "prefix", "suffix"}.
const Body& LEDGER_BULK_BODY();
// {"stamp", "dryRun"}.
const Body& UNDO_BODY();

// One edit as sent: `bank_date` none leaves the date, "" clears it, else the text as typed.
struct ReconSetEdit {
  std::string remote_id;
  std::string bank;
  std::string date;
  std::optional<std::string> bank_date;
  std::optional<std::string> narration;
  std::optional<std::string> voucher_type;
  std::optional<std::string> ledger;
};
// The edits with both a remote id and a bank (trimmed), in order.
std::vector<ReconSetEdit> recon_set_edits(const Json& body);

// The body's ids trimmed, without empty or repeated ones, in order; the other fields with an
// empty text counted as absent. `date` is as typed (checked by the route).
struct VoucherBulkRequest {
  std::vector<std::string> remote_ids;
  std::optional<std::string> date;
  books::VoucherBulkEdit edit;  // date left for the route to fill
};
VoucherBulkRequest voucher_bulk_request(const Json& body);

books::LedgerBulkEdit ledger_bulk_edit(const Json& body);

}  // namespace ov::bridge
