#include "jobs/import.h"

#include <algorithm>
#include <unordered_set>

#include "books/book_vouchers.h"
#include "diagnosis/tally_health.h"
#include "pipeline/diagnostics_files.h"
#include "pipeline/known_ledgers.h"
#include "pipeline/learned_ledgers.h"
#include "pipeline/mapping.h"
#include "pipeline/records_check.h"
#include "pipeline/send_records.h"
#include "pipeline/text_fold.h"
#include "platform/local_clock.h"

namespace ov::jobs {
namespace {

using diagnosis::Issue;

void append(std::vector<Issue>& to, const std::vector<Issue>& more) { to.insert(to.end(), more.begin(), more.end()); }

bool has_code(const std::vector<Issue>& issues, std::string_view code) {
  return std::any_of(issues.begin(), issues.end(), [&](const Issue& i) { return i.code == code; });
}

// TallyPrime's ledger names ignore letter case, so "Acme" and "ACME" are one ledger: a masters
// request naming both would have the second refused as existing and stop the whole send.
std::vector<voucher::LedgerToCreate> once_regardless_of_case(const std::vector<voucher::LedgerToCreate>& ledgers) {
  std::vector<voucher::LedgerToCreate> out;
  std::unordered_set<std::string> seen;
  for (const auto& ledger : ledgers)
    if (seen.insert(pipeline::name_key(ledger.first)).second) out.push_back(ledger);
  return out;
}

Landed landed_state(const pipeline::SendResult& result) {
  if (result.unconfirmed > 0) return Landed::unconfirmed;
  return result.created > 0 ? Landed::confirmed : Landed::none;
}

// Where the duplicates among `rows` were found, each row counted once.
DuplicateSources duplicate_sources(const std::vector<voucher::Transaction>& rows, const pipeline::KeySet& daybook,
                                   const app::ImportedKeys& local) {
  DuplicateSources from;
  for (const pipeline::DuplicateMark& mark : pipeline::duplicate_marks(rows, daybook, local)) {
    if (mark.source == pipeline::FOUND_IN_TALLY) ++from.in_tally;
    else if (mark.source == pipeline::FOUND_SENT_BEFORE) ++from.sent_before;
    else if (mark.source == pipeline::FOUND_IN_STATEMENT) ++from.in_statement;
  }
  return from;
}

// The computer's date on `clock`, YYYYMMDD.
std::string today(const util::Clock& clock) {
  return util::time_text(platform::local_time(clock.wall_time()), "%Y%m%d");
}

// Every path out of an import leaves its progress inactive, an unexpected failure included.
struct ProgressEnd {
  pipeline::ProgressRecord* progress;
  ~ProgressEnd() {
    if (progress) progress->end();
  }
};

// What the import reads of the company.
struct Masters {
  std::vector<tally::LedgerEntry> ledgers;
  std::vector<tally::VoucherTypeEntry> voucher_types;
  tally::GroupParents group_parents;
  tally::CompanyInfo company;

  std::vector<std::string> voucher_type_names() const {
    std::vector<std::string> names;
    for (const auto& t : voucher_types) names.push_back(t.name);
    return names;
  }
  pipeline::VoucherTypes voucher_type_table() const { return pipeline::VoucherTypes(voucher_types); }
};

// The rows an import will send, and what it found on the way.
struct Plan {
  std::vector<voucher::Transaction> statement;  // the statement's valid rows as read
  std::vector<voucher::Transaction> to_import;
  std::vector<voucher::LedgerToCreate> ledgers_to_create;  // each name once, any letter case
  pipeline::KnownLedgers known;
  pipeline::LearnedLedgers learned;
};

// The rows of `sent` whose remote id is among `ids`, in order.
std::vector<voucher::Transaction> confirmed_rows(const std::vector<voucher::Transaction>& sent,
                                                 const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> confirmed(ids.begin(), ids.end());
  std::vector<voucher::Transaction> rows;
  for (const auto& row : sent)
    if (confirmed.count(row.remote_id)) rows.push_back(row);
  return rows;
}

// While a statement is sent, every fingerprint of its dates stays recorded, past the cap if
// need be, so a statement larger than the cap imported again is still recognised whole.
class FingerprintsKept {
 public:
  FingerprintsKept(app::Store& store, std::string company, const std::optional<pipeline::DateRange>& span)
      : store_(store), company_(std::move(company)) {
    if (span) store_.keep_fingerprints(company_, app::Store::DateSpan{span->from, span->to});
  }
  ~FingerprintsKept() { store_.keep_fingerprints(company_, std::nullopt); }
  FingerprintsKept(const FingerprintsKept&) = delete;
  FingerprintsKept& operator=(const FingerprintsKept&) = delete;

 private:
  app::Store& store_;
  const std::string company_;
};

class ImportJob {
 public:
  ImportJob(const ImportContext& context, const ImportInput& input)
      : context_(context), input_(input), client_(context.client), store_(context.store) {
    outcome_.diagnostics = pipeline::diagnostics_dir(context.data_dir);
  }

  ImportOutcome run(bool send_too) {
    report(pipeline::STAGE_CHECKING_TALLY);
    const pipeline::ConnectionCheck connection = pipeline::connection_check(client_, context_.clock);
    if (!connection.ok) return blocked(connection.issues);
    outcome_.reachable = true;
    context_.around.tally_reached(client_, connection.company);

    pipeline::CompanyCheck company =
        pipeline::company_checks(client_, context_.selected, connection.in_front, context_.clock);
    append(issues(), std::move(company.issues));
    if (diagnosis::has_blocker(issues())) return blocked();

    // Records are kept under TallyPrime's own spelling, so a selection typed another way
    // still finds what an interrupted send left parked.
    company_ = company.company;
    const std::vector<Issue> settled =
        pipeline::settle_pending(client_, store_, company_, context_.clock, context_.progress);
    append(issues(), settled);
    // Vouchers still parked may already be in the books without their fingerprints recorded,
    // so nothing new goes until they are verified: sending now could post them a second time.
    if (diagnosis::has_blocker(issues()) || has_code(settled, "IMPORT_UNVERIFIED")) return blocked();
    // Records that did not load whole may lack vouchers that are in the books: rebuilt from the
    // register before the duplicate check relies on them.
    append(issues(), pipeline::check_records_in_books(client_, store_, company_, context_.clock, context_.progress));
    if (diagnosis::has_blocker(issues())) return blocked();

    report(pipeline::STAGE_READING_MASTERS);
    Masters masters;
    try {
      if (std::optional<Issue> refused = read_masters(masters)) return blocked({*refused});
    } catch (const tally::TallyError& error) {
      return blocked({pipeline::explain_failure(error, context_.clock, false, std::nullopt, client_.port())});
    }

    Plan plan = plan_import(masters);
    if (diagnosis::has_blocker(issues())) return blocked();
    if (!send_too) return ended(ImportEnd::checked);
    if (plan.to_import.empty()) return ended(ImportEnd::nothing_to_send);
    return send(std::move(plan));
  }

 private:
  std::vector<Issue>& issues() { return outcome_.issues; }
  void report(std::string_view stage) { pipeline::report(context_.progress, stage); }
  void end_progress() {
    if (context_.progress) context_.progress->end();
  }

  // Reads the masters into `m`; the blocker when TallyPrime refused a list or its reply could
  // not be read, since a list that is not there would read as "no such ledger" and plan to
  // create what exists.
  std::optional<Issue> read_masters(Masters& m) {
    if (auto failed = take(context_.around.ledgers(client_), m.ledgers, "ledgers")) return failed;
    if (auto failed = take(context_.around.voucher_types(client_), m.voucher_types, "voucher types")) return failed;
    if (auto failed = take(client_.group_parents(), m.group_parents, "groups")) return failed;
    // The books' first date decides which rows may go: an unread reply is not "no such date".
    tally::Outcome<tally::CompanyInfo> company = client_.company_info();
    if (!company.answered()) return pipeline::companies_not_read(company);
    m.company = std::move(company).answer();
    return std::nullopt;
  }

  template <typename T>
  static std::optional<Issue> take(tally::Outcome<T> read, T& into, const char* list) {
    switch (read.kind()) {
      case tally::ReplyKind::answer:
        into = std::move(read).answer();
        return std::nullopt;
      case tally::ReplyKind::refused:
      case tally::ReplyKind::unreadable:
        return diagnosis::issue("MASTERS_NOT_READ", {.params = {{"list", list}}, .detail = tally::tally_words(read)});
    }
    return std::nullopt;
  }

  // Normalized rows are mapped with the grid's edits, duplicates left out, the data checked.
  Plan plan_import(const Masters& masters) {
    ImportPlan summary;
    Plan plan;
    for (const auto& row : input_.rows) (row.valid ? plan.statement : summary.invalid).push_back(row);
    plan.known = pipeline::KnownLedgers(masters.ledgers, masters.group_parents);
    plan.learned = pipeline::LearnedLedgers(pipeline::company_lessons(store_, company_), plan.known,
                                            masters.voucher_type_names());
    const std::vector<voucher::Transaction> mapped =
        pipeline::apply_mapping(plan.statement, input_.edits, plan.known, input_.contra_ledger,
                                masters.voucher_type_table(), &plan.learned);

    const std::optional<pipeline::DateRange> period = input_.period ? input_.period : pipeline::date_range(mapped);
    report(pipeline::STAGE_CHECKING_DUPLICATES);
    const pipeline::DedupeCoverage coverage =
        pipeline::dedupe_context(client_, period, pipeline::own_record_covers(store_, company_, period));
    const app::ImportedKeys local = pipeline::local_imported(store_, company_);
    const pipeline::KeySet known = pipeline::import_known_keys(mapped, coverage.keys, local, input_.skip_duplicates);
    pipeline::NewAndDuplicate split = pipeline::split_new_and_duplicate(mapped, known);
    add_coverage_issue(coverage);

    pipeline::DataCheckResult checks =
        pipeline::data_checks(split.new_rows, input_.bank_ledger, masters.ledgers, masters.group_parents,
                              masters.voucher_type_names(), masters.company.books_from, input_.create_ledgers,
                              input_.ledger_groups, pipeline::latest_row_date(today(context_.clock)));
    append(issues(), checks.issues);

    summary.company = company_;
    summary.to_import = split.new_rows.size();
    summary.duplicates_skipped = split.duplicates.size();
    summary.duplicates_from = input_.skip_duplicates ? duplicate_sources(mapped, coverage.keys, local)
                                                     : DuplicateSources{.in_statement = split.duplicates.size()};
    summary.ledgers_to_create = checks.ledgers_to_create;
    summary.dedupe_checked = coverage.covered;
    summary.dedupe_skipped = !coverage.answered && input_.skip_duplicates;
    summary.dedupe_note = coverage.note;
    outcome_.plan = std::move(summary);
    plan.to_import = std::move(split.new_rows);
    plan.ledgers_to_create = once_regardless_of_case(checks.ledgers_to_create);
    return plan;
  }

  // What the Day Book check leaves the user to know. A Day Book that did not answer blocks the
  // send (rows already in the books would go as new) unless the user chose to send without it.
  void add_coverage_issue(const pipeline::DedupeCoverage& coverage) {
    if (!coverage.answered && input_.skip_duplicates) {
      if (input_.send_without_daybook_check) {
        issues().push_back(diagnosis::issue("DAYBOOK_CHECK_SKIPPED", {.detail = coverage.failure}));
      } else {
        const Json choice{{"type", "sendWithoutDayBookCheck"}, {"label", "Send without the Day Book check"}};
        issues().push_back(diagnosis::issue("DAYBOOK_NOT_CHECKED", {.detail = coverage.failure, .action = choice}));
      }
    } else if (!coverage.covered && !coverage.note.empty()) {
      issues().push_back(diagnosis::issue("PERIOD_HIDES_DUPLICATES", {.params = {{"note", coverage.note}}}));
    }
  }

  ImportOutcome send(Plan plan) {
    const std::string& bank = input_.bank_ledger;
    const std::string& contra = input_.contra_ledger;
    const std::string& holder = input_.account_holder;

    pipeline::stamp_remote_ids(plan.to_import, context_.clock);
    std::optional<pipeline::MastersRequest> masters;
    if (!plan.ledgers_to_create.empty())
      masters = pipeline::MastersRequest{
          voucher::build_import_envelope({}, client_.company(), bank, contra, holder, plan.ledgers_to_create),
          static_cast<int>(plan.ledgers_to_create.size())};
    const std::vector<std::uint32_t> pids_before =
        diagnosis::probe(context_.clock, diagnosis::PROBE_HOST, client_.port(), false).pids;

    const pipeline::BuildBatch build = [&](const std::vector<voucher::Transaction>& rows) {
      return voucher::build_import_envelope(rows, client_.company(), bank, contra, holder);
    };
    const pipeline::BookRow park = [&](const voucher::Transaction& row) { return pipeline::book_row(row, bank, holder); };
    pipeline::SendResult result;
    {
      const FingerprintsKept keep(store_, company_, pipeline::date_range(plan.statement));
      const pipeline::SendSetting setting{context_.clock, outcome_.diagnostics};
      result = pipeline::send_in_batches(client_, store_, company_, setting, plan.to_import, masters, build, park, pids_before,
                                         pipeline::BATCH_SIZE, context_.hooks, context_.progress);
    }

    // Ledgers may exist now even when a later batch stopped the send; a list that still lacked
    // them would have the next import try to create them again and fail.
    if (masters) {
      context_.around.ledgers_changed();
      record_created_ledgers(plan, *masters, result);
    }
    context_.around.books_changed();
    // The send's changes went to the journal one by one; folded now, state.json (what an older
    // version reads) holds the import whole. A failure here is the next save's to report.
    (void)store_.compact();
    end_progress();
    const std::vector<voucher::Transaction> confirmed = confirmed_rows(plan.to_import, result.confirmed_ids);
    learn_from(plan, confirmed);

    // Once made, the ledgers are told as made, no longer as to be made.
    if (result.ledgers_created > 0)
      std::erase_if(issues(), [](const Issue& i) { return i.code == "LEDGER_WILL_BE_CREATED"; });
    append(issues(), result.issues);

    SendSummary sent;
    sent.expected = static_cast<int>(plan.to_import.size());
    sent.created = result.created;
    sent.unconfirmed = result.unconfirmed;
    sent.landed = landed_state(result);
    sent.stopped = result.stopped;
    sent.reconciled = result.created == sent.expected && !diagnosis::has_blocker(issues());
    if (result.ledgers_created > 0)
      for (const auto& [name, group] : plan.ledgers_to_create) sent.ledgers_created.push_back(name);
    for (const auto& row : confirmed) sent.sent_rows.push_back(row.index);
    sent.batches = result.batches;
    sent.batches_total = result.batches_total;
    outcome_.send = std::move(sent);
    return ended(ImportEnd::sent);
  }

  // The import's record of the ledgers it made, so that undoing it can offer to delete them;
  // only when TallyPrime created every one asked for, since otherwise which of them it made
  // (and which were there before) is not known.
  void record_created_ledgers(const Plan& plan, const pipeline::MastersRequest& masters,
                              const pipeline::SendResult& result) {
    if (plan.to_import.empty() || result.ledgers_created != masters.ledgers) return;
    std::vector<std::string> names;
    for (const auto& [name, group] : plan.ledgers_to_create) names.push_back(name);
    const std::string stamp = books::import_stamp(plan.to_import.front().remote_id);
    // A failed save keeps the record in memory, and the store's error shows it.
    static_cast<void>(store_.set_created_ledgers(company_, stamp, names));
  }

  // What the user chose for the rows TallyPrime confirmed is remembered for the company's next
  // statements. A failed save keeps the lessons in memory, and the store's error shows it.
  void learn_from(const Plan& plan, const std::vector<voucher::Transaction>& confirmed) {
    const pipeline::Teaching teaching =
        pipeline::lessons_taught(plan.statement, confirmed, input_.edits, plan.known, plan.learned);
    static_cast<void>(pipeline::record_lessons(store_, company_, teaching, pipeline::recorded_time_text(context_.clock)));
  }

  ImportOutcome ended(ImportEnd end) {
    end_progress();
    outcome_.end = end;
    return std::move(outcome_);
  }

  ImportOutcome blocked(const std::vector<Issue>& more = {}) {
    append(issues(), more);
    return ended(ImportEnd::blocked);
  }

  const ImportContext& context_;
  const ImportInput& input_;
  tally::TallyClient& client_;
  app::Store& store_;
  std::string company_;  // the company of this import, once known
  ImportOutcome outcome_;
};

ImportOutcome run_job(const ImportContext& context, const ImportInput& input, bool send_too) {
  ProgressEnd progress_end{context.progress};
  return ImportJob(context, input).run(send_too);
}

}  // namespace

ImportOutcome check_statement(const ImportContext& context, const ImportInput& input) {
  return run_job(context, input, false);
}

ImportOutcome import_statement(const ImportContext& context, const ImportInput& input) {
  return run_job(context, input, true);
}

}  // namespace ov::jobs
