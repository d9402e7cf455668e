#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/store.h"
#include "jobs/books_surroundings.h"
#include "jobs/recon_cache.h"
#include "jobs/recon_statements.h"
#include "tally/outcome.h"
#include "tally/records.h"
#include "tally/tally_client.h"

namespace ov::jobs {

// What a reconciliation shows beside the lines: the window's cached master lists, and the
// company of the books as last seen.
class ReconLists {
 public:
  virtual ~ReconLists() = default;
  // The company of the books as last seen, without asking TallyPrime; "" when none is known.
  virtual std::string known_company() = 0;
  virtual tally::Outcome<std::vector<tally::LedgerEntry>> ledgers(tally::TallyClient& client) = 0;
  virtual tally::Outcome<std::vector<tally::VoucherTypeEntry>> voucher_types(tally::TallyClient& client) = 0;
};

// Whatever a reconciliation runs with. The cache and the statements outlive it; TallyPrime is
// asked only inside `books.holding_tally`.
struct ReconContext {
  BooksSurroundings& books;
  ReconLists& lists;
  ReconCache& cache;
  ReconStatements& statements;
  app::Store& store;
};

// Why a reconciliation did not do what it was asked.
enum class ReconRefusal {
  not_reachable,     // TallyPrime did not answer the check before the work
  gateway_failed,    // a read failed on the way: `words` are the failure's
  lines_unknown,     // TallyPrime gave no answer for the ledgers or the register: `words` say why
  nothing_selected,  // no edit, or an empty key
  no_bank,           // no bank ledger chosen
  not_a_bank,        // the ledger chosen (`words`) is no bank ledger of the company
  no_rows,           // the statement has no row with a date and an amount
  unreadable_date,   // `words` are the date as typed
  run_gone,          // the run is no longer kept
  run_undone,        // the run was undone already
  run_changed,       // every bankers' date of the run was changed since
  not_kept,          // a choice could not be written down: `words` are the system's
};

struct ReconRefused {
  ReconRefusal why;
  std::string words;
  std::string company;  // the company it concerns, where one is known
};

template <typename T>
using ReconResult = std::variant<T, ReconRefused>;

// The company's reconciliation lines: a fresh snapshot from the cache without the busy lock,
// else (or when `refresh`), holding it, TallyPrime checked and the register read once. A
// snapshot whose lines are unknown (see ReconSnapshot::note) is answered once and not kept.
ReconResult<std::shared_ptr<const ReconSnapshot>> reconciliation_lines(const ReconContext& context, bool refresh);

// One line's edit: its bankers' date (none leaves it, "" clears it, else the date as typed),
// particulars, voucher type and other-side ledger (none or "" leaves them).
struct LineEdit {
  std::string remote_id;
  std::string bank;
  std::string date;  // the voucher's, YYYYMMDD
  std::optional<std::string> bank_date;
  std::optional<std::string> narration;
  std::optional<std::string> voucher_type;
  std::optional<std::string> ledger;
};

// What is known of a line after its edit.
enum class EditFate {
  made,      // TallyPrime's read-back shows the edit
  not_made,  // the line holds what it held: the edit was refused, or the read-back shows it unchanged
  unknown,   // something was posted and the voucher could not be read back: it may have changed
};

// What became of one edit.
struct LineEditResult {
  std::string remote_id;
  std::string bank;
  // The bankers' date asked for, YYYYMMDD ("" clears); none when the edit leaves the date or
  // its date could not be read.
  std::optional<std::string> wanted;
  EditFate fate = EditFate::not_made;
  std::string error;  // unless made

  bool made() const { return fate == EditFate::made; }
};

struct EditsOutcome {
  std::vector<LineEditResult> results;  // one per edit, in order
  int applied = 0;
  std::string first_error;  // the first failed edit's error, "" when none failed
  int run_id = 0;           // the run that can undo the bankers' dates set; 0 when none was
};

// Makes the edits and verifies them by reading the vouchers back (holding the busy lock); the
// cached lines take what TallyPrime shows after. ReconRefused when there is no edit or TallyPrime
// does not answer; an outcome with nothing applied is the caller's failure to report.
ReconResult<EditsOutcome> edit_lines(const ReconContext& context, const std::vector<LineEdit>& edits);

// What undoing a run did: the edits that put the earlier dates back, and what became of them.
struct ReconUndoOutcome {
  std::vector<LineEdit> edits;
  EditsOutcome edited;
};

// Puts back the bankers' dates the run `run_id` set, on the lines that still hold them, and
// marks the run undone when any was put back.
ReconResult<ReconUndoOutcome> undo_reconciliation(const ReconContext& context, int run_id);

// The pair of a statement row and a line is not proposed again.
std::optional<ReconRefused> reject_pair(const ReconContext& context, const std::string& row_key, const std::string& line_key);

}  // namespace ov::jobs
