#pragma once

#include <optional>
#include <string>
#include <vector>

#include "books/book_vouchers.h"
#include "books/ledger_edits.h"
#include "bridge/frame/body_schema.h"
#include "jobs/bulk_edit.h"
#include "jobs/reconcile.h"
#include "util/json.h"

namespace ov::bridge {

// The bodies of the reconciliation, bulk-edit and undo routes, each beside its schema.

// One edit as sent: `bank_date` none leaves the date, "" clears it, else the text as typed.
using ReconSetEdit = jobs::LineEdit;

// POST /api/tally/recon/set: {"edits": [{"remoteId", "bank", "date", "bankDate", "narration",
// "voucherType", "ledger"}]}. `edits` keeps those with both a remote id and a bank (trimmed).
struct ReconSetRequest {
  std::vector<ReconSetEdit> edits;

  static const Body& schema();
  static ReconSetRequest read(const Json& checked);
};

// POST /api/tally/vouchers/bulk-edit: {"remoteIds", "ledger", "narration", "voucherType",
// "date", "findText", "replaceText", "preview"}. An empty text counts as absent; the ids and
// `date` as sent (the job trims and checks them).
struct VoucherBulkRequest {
  jobs::VoucherEditInput input;

  static const Body& schema();
  static VoucherBulkRequest read(const Json& checked);
};

// POST /api/tally/ledgers/bulk-edit: {"names", "parent", "prefix", "suffix"}.
struct LedgerBulkRequest {
  books::LedgerBulkEdit edit;

  static const Body& schema();
  static LedgerBulkRequest read(const Json& checked);
};

// POST /api/tally/imports/undo: {"stamp", "dryRun", "deleteLedgers"}: the ledgers the
// import created that the user chose to have deleted (none when absent).
struct UndoRequest {
  std::string stamp;
  bool dry_run = false;
  std::vector<std::string> delete_ledgers;

  static const Body& schema();
  static UndoRequest read(const Json& checked);
};

// POST /api/tally/recon/undo: {"runId"}, the id a write answered with.
struct ReconUndoRequest {
  int run_id = 0;

  static const Body& schema();
  static ReconUndoRequest read(const Json& checked);
};

// POST /api/tally/recon/match: {"bank", "smartData"}. The statement is not copied: it stays in
// the checked body.
struct ReconMatchRequest {
  std::string bank;
  const Json* smart_data = nullptr;

  static const Body& schema();
  static ReconMatchRequest read(const Json& checked);
};

// POST /api/tally/recon/reject: {"rowKey", "lineKey"}, as the match answered them.
struct ReconRejectRequest {
  std::string row_key;
  std::string line_key;

  static const Body& schema();
  static ReconRejectRequest read(const Json& checked);
};

// POST /api/tally/recon/brs/export: {"bank", "asOf", "fileName"}; `asOf` as typed.
struct BrsExportRequest {
  std::string bank;
  std::string as_of;
  std::string file_name;

  static const Body& schema();
  static BrsExportRequest read(const Json& checked);
};

}  // namespace ov::bridge
