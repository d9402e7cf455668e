#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "books/brs.h"
#include "books/statement_match.h"
#include "books/statement_rows.h"
#include "jobs/reconcile.h"
#include "service/export_file.h"

namespace ov::jobs {

// A bank statement held against the bank's lines in the books.
struct StatementMatch {
  std::string company;
  std::string bank;
  std::shared_ptr<const books::Statement> statement;
  std::vector<tally::ReconLine> lines;  // the bank's lines, in the cache's order
  books::MatchResult match;             // indices into statement->rows and lines
  std::string from;                     // the statement's first and last dates, YYYYMMDD
  std::string to;
};

// Matches `statement` against the bank's lines of the line cache (read first when it is not
// fresh) and keeps it for that bank's reconciliation statement. Nothing is written: the
// chosen dates go through edit_lines. ReconRefused when the lines are unknown (a match against
// them would call every row missing from the books), the ledger is no bank of the company, or
// the statement has no usable row.
ReconResult<StatementMatch> match_bank_statement(const ReconContext& context, const std::string& bank,
                                               std::shared_ptr<const books::Statement> statement);

// A Bank Reconciliation Statement, and what it was worked out from.
struct ReconciliationStatement {
  books::Brs brs;
  bool with_statement = false;  // a statement of the bank was matched before
  std::string statement_to;     // that statement's last date, YYYYMMDD
};

// The Bank Reconciliation Statement of `bank` as of the date typed, from the line cache and
// the statement last matched for the bank.
ReconResult<ReconciliationStatement> reconciliation_statement(const ReconContext& context, const std::string& bank,
                                                            const std::string& as_of_typed);

// Where and how an exported workbook is written.
struct WorkbookTarget {
  std::filesystem::path folder;
  std::string file_name;    // "" makes one from the bank and `stamp`
  std::string exported_at;  // local "DD-MM-YYYY HH:MM"
  std::string stamp;
};

// The same statement as a workbook in `target.folder`.
ReconResult<service::ExportOutcome> export_reconciliation_statement(const ReconContext& context, const std::string& bank,
                                                                  const std::string& as_of_typed,
                                                                  const WorkbookTarget& target);

}  // namespace ov::jobs
