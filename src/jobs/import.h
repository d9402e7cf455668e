#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/store.h"
#include "diagnosis/diagnose.h"
#include "pipeline/data_checks.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/mapping_edits.h"
#include "pipeline/progress.h"
#include "pipeline/send.h"
#include "tally/outcome.h"
#include "tally/records.h"
#include "tally/tally_client.h"
#include "util/clock.h"
#include "voucher/envelopes.h"
#include "voucher/transaction.h"

namespace ov::jobs {

// What an import reads besides TallyPrime's answers, and whom it tells what it changed: the
// window keeps cached master lists and views of the books that a send makes stale.
class ImportSurroundings {
 public:
  virtual ~ImportSurroundings() = default;
  virtual tally::Outcome<std::vector<tally::LedgerEntry>> ledgers(tally::TallyClient& client) = 0;
  virtual tally::Outcome<std::vector<tally::VoucherTypeEntry>> voucher_types(tally::TallyClient& client) = 0;
  // TallyPrime answered the connection check; `company` is the one in front, if any.
  virtual void tally_reached(const tally::TallyClient& client, const std::optional<std::string>& company) = 0;
  // A send asked TallyPrime to create ledgers: a list read before may lack them.
  virtual void ledgers_changed() = 0;
  // A send may have put vouchers into the books.
  virtual void books_changed() = 0;
};

// What the import is given: the statement and the user's choices.
struct ImportInput {
  std::vector<voucher::Transaction> rows;  // the statement as normalized, rows that failed included
  std::string bank_ledger;
  std::string contra_ledger;  // where a row goes whose ledger is not known
  std::optional<pipeline::DateRange> period;  // the statement's own, else its rows' dates count
  std::string account_holder;
  pipeline::MappingEdits edits;  // the grid's, by row index
  bool create_ledgers = true;  // ledgers the rows name that TallyPrime lacks are created first
  pipeline::LedgerGroups ledger_groups;  // where those go, by name
  bool skip_duplicates = true;
  // The user chose to send although TallyPrime did not answer the Day Book read.
  bool send_without_daybook_check = false;
};

// Whatever the import runs with: TallyPrime, the records, the run's clock and application-data
// folder, and the company selected ("" for the one in front). `progress`, when given, is this
// import's own record of how far it has come, for whoever follows it; `hooks` step into this
// import's send only.
struct ImportContext {
  tally::TallyClient& client;
  app::Store& store;
  ImportSurroundings& around;
  const util::Clock& clock;
  std::filesystem::path data_dir;
  std::string selected;
  pipeline::ProgressRecord* progress = nullptr;
  const pipeline::SendHooks* hooks = nullptr;
};

// What is known of the vouchers a send put into TallyPrime.
enum class Landed {
  none,         // none is in the books
  confirmed,    // some are, and none stays unverified
  unconfirmed,  // some stay parked unverified: they may be in the books
};

// Where the rows left out as duplicates were found, each row under the first that applies.
struct DuplicateSources {
  size_t in_tally = 0;      // TallyPrime's Day Book holds it
  size_t sent_before = 0;   // this connector recorded it as sent
  size_t in_statement = 0;  // an earlier row of the statement is the same
};

// What the checks found of the statement, once they ran.
struct ImportPlan {
  std::string company;  // the import's company; "" when neither selected nor in front
  size_t to_import = 0;
  size_t duplicates_skipped = 0;
  DuplicateSources duplicates_from;
  std::vector<voucher::Transaction> invalid;  // the rows that could not be read, in order
  std::vector<voucher::LedgerToCreate> ledgers_to_create;  // as the data checks named them
  bool dedupe_checked = false;  // the Day Book covered the statement's dates
  bool dedupe_skipped = false;  // the Day Book did not answer, and duplicates were to be skipped
  std::string dedupe_note;  // why the check did not cover the statement; "" when it did
};

// What a send did.
struct SendSummary {
  int expected = 0;  // vouchers to send
  int created = 0;   // confirmed in the books
  int unconfirmed = 0;
  Landed landed = Landed::none;
  bool stopped = false;     // a failure stopped it
  bool reconciled = false;  // every voucher confirmed and no blocker
  std::vector<std::string> ledgers_created;
  std::vector<int> sent_rows;  // the statement indices of the confirmed rows
  int batches = 0;
  int batches_total = 0;
};

// How an import ended.
enum class ImportEnd {
  blocked,          // stopped before sending: the issues hold a blocker
  checked,          // a check only: nothing was sent
  nothing_to_send,  // every row was a duplicate or could not be read
  sent,
};

struct ImportOutcome {
  ImportEnd end = ImportEnd::blocked;
  bool reachable = false;  // TallyPrime answered the connection check
  std::optional<ImportPlan> plan;  // from the data checks on
  std::optional<SendSummary> send;  // when it ended sent
  std::vector<diagnosis::Issue> issues;  // gathered, in order
  std::filesystem::path diagnostics;  // where the copies of what went to TallyPrime are kept
};

// Checks the connection and the company, settles what an interrupted send left parked, reads
// the masters, maps and keys the rows and runs the data checks; sends nothing. The caller
// holds the busy lock around it; the context's progress is inactive again when it returns.
ImportOutcome check_statement(const ImportContext& context, const ImportInput& input);

// The check, then, unless blocked, the send in parked batches; what TallyPrime confirmed is
// recorded and the user's choices for those rows are learned for the company.
ImportOutcome import_statement(const ImportContext& context, const ImportInput& input);

}  // namespace ov::jobs
