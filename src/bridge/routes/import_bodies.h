#pragma once

#include <optional>
#include <string>

#include "bridge/frame/body_schema.h"
#include "pipeline/dedupe_context.h"
#include "util/json.h"

namespace ov::bridge {

// The body of /api/prepare and /api/preview: smartData {headers, rows}, bankLedger,
// contraLedger ("Suspense"), fromDate and toDate (YYYYMMDD or null).
const Body& STATEMENT_BODY();
// The body of /api/import: STATEMENT_BODY and accountHolder ("Account Holder"),
// autoCreateLedgers (true), skipDuplicates (true), mapping (object or null), dryRun (false).
const Body& IMPORT_BODY();

// A statement as the review and import routes receive it, read from a checked body.
struct StatementRequest {
  const Json* smart_data = nullptr;  // inside the body read, which must outlive the request
  std::string bank_ledger;
  std::string contra_ledger;
  std::optional<pipeline::DateRange> period;  // fromDate and toDate, only when both are non-empty
};

// What /api/import adds to the statement.
struct ImportRequest {
  StatementRequest statement;
  std::string account_holder;
  bool auto_create_ledgers = true;
  bool skip_duplicates = true;
  Json mapping;  // the grid's edits, or null
  bool dry_run = false;
};

// Reads a body already checked against STATEMENT_BODY (or IMPORT_BODY); the Smart Data is
// not copied, so `body` must outlive the request.
StatementRequest statement_request(const Json& body);
// Reads a body already checked against IMPORT_BODY.
ImportRequest import_request(const Json& body);

}  // namespace ov::bridge
