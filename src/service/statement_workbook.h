#pragma once

#include <string>

#include "service/workbook.h"
#include "util/json.h"

namespace ov::service {

// The kind of a statement column, by its header: a date column when a word of it is "date" or
// "dt" (or it holds "date": "Txn Date", "Value Dt", "ValueDate"), else a money column when it
// holds "withdraw", "deposit", "debit", "credit", "balance" or "amount", else text.
ColumnKind statement_column_kind(std::string_view header);

// Adds a statement's sheets to `book`: "Smart Data" from `smart` (headers and rows), "Raw
// Data" from `raw` when it has headers and differs from `smart`, and "Account Information"
// from `metadata` with the row count and `exported_at` (local "DD-MM-YYYY HH:MM"). Each row
// has one cell per header. Throws WorkbookError (rows without headers).
void write_statement(Workbook& book, const Json& smart, const Json& raw, const Json& metadata,
                     const std::string& exported_at);

}  // namespace ov::service
