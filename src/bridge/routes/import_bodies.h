#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/records.h"
#include "bridge/frame/body_schema.h"
#include "pipeline/data_checks.h"
#include "pipeline/dedupe_context.h"
#include "util/json.h"

namespace ov::bridge {

// A statement as the review and import routes receive it: the body of /api/prepare and
// /api/preview, smartData {headers, rows}, bankLedger, contraLedger ("Suspense"), fromDate
// and toDate (YYYYMMDD or null).
struct StatementRequest {
  const Json* smart_data = nullptr;  // inside the body read, which must outlive the request
  std::string bank_ledger;
  std::string contra_ledger;
  std::optional<pipeline::DateRange> period;  // fromDate and toDate, only when both are non-empty

  static const Body& schema();
  // Reads a body already checked against schema() (or ImportRequest's); the Smart Data is not
  // copied, so `checked` must outlive the request.
  static StatementRequest read(const Json& checked);
};

// The body of /api/import: the statement's fields and accountHolder ("Account Holder"),
// autoCreateLedgers (true), skipDuplicates (true), sendWithoutDayBookCheck (false), mapping
// (null, or the grid's edits by row index: include, narration, date, amount, ledger,
// voucherType, each of its type), dryRun (false), ledgerGroups ({ledger name: group} for the
// ledgers to create; those not named go under "Suspense A/c").
struct ImportRequest {
  StatementRequest statement;
  std::string account_holder;
  bool auto_create_ledgers = true;
  bool skip_duplicates = true;
  // The user chose to send although TallyPrime did not answer the Day Book read: the rows are
  // still checked against what this connector sent, and the answer says the check was skipped.
  bool send_without_daybook_check = false;
  Json mapping;  // the grid's edits, or null
  bool dry_run = false;
  pipeline::LedgerGroups ledger_groups;

  static const Body& schema();
  static ImportRequest read(const Json& checked);
};

// The body of /api/learned/forget: company ("" for the import's company) and lessons, a list
// of {core, isDebit}.
struct ForgetLessonsRequest {
  std::string company;
  std::vector<app::LessonKey> lessons;

  static const Body& schema();
  static ForgetLessonsRequest read(const Json& checked);
};

}  // namespace ov::bridge
