#include "bridge/routes/import_job.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_set>

#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/review_grid.h"
#include "bridge/routes/statement_review.h"
#include "diagnosis/tally_health.h"
#include "pipeline/data_checks.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/records_check.h"
#include "pipeline/diagnostics_files.h"
#include "pipeline/known_ledgers.h"
#include "pipeline/learned_ledgers.h"
#include "pipeline/local_time.h"
#include "pipeline/mapping.h"
#include "pipeline/mapping_edits.h"
#include "pipeline/progress.h"
#include "pipeline/send_records.h"
#include "pipeline/text_fold.h"
#include "tally/tally_client.h"
#include "voucher/envelopes.h"
#include "voucher/normalize.h"

namespace ov::bridge {
namespace {

using diagnosis::Issue;

std::mutex hooks_mutex;
std::shared_ptr<const pipeline::SendHooks> installed_hooks;

std::shared_ptr<const pipeline::SendHooks> send_hooks() {
  std::lock_guard<std::mutex> lock(hooks_mutex);
  return installed_hooks;
}

void append(std::vector<Issue>& to, const std::vector<Issue>& more) { to.insert(to.end(), more.begin(), more.end()); }

bool has_code(const std::vector<Issue>& issues, std::string_view code) {
  return std::any_of(issues.begin(), issues.end(), [&](const Issue& i) { return i.code == code; });
}

Json issues_json(const std::vector<Issue>& issues) {
  Json out = Json::array();
  for (const auto& i : issues) out.push_back(i.to_json());
  return out;
}

// The error line of a blocked answer: what stopped the import, so the first blocker rather
// than a warning that happens to come before it.
std::string blocked_error(const std::vector<Issue>& issues) {
  for (const auto& i : issues)
    if (i.severity == diagnosis::BLOCKER) return i.title;
  return issues.empty() ? "Tally could not be used." : issues.front().title;
}

// "1 voucher", "12 vouchers".
std::string vouchers(int count) { return std::to_string(count) + (count == 1 ? " voucher" : " vouchers"); }

void merge(Json& into, const Json& members) {
  for (const auto& [key, value] : members.items()) into[key] = value;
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

// What is known of the vouchers a send put into TallyPrime: "unconfirmed" when some stay
// parked unverified (they may be in the books), else "confirmed" when some are in the books,
// else "none".
const char* landed_state(const pipeline::SendResult& result) {
  if (result.unconfirmed > 0) return "unconfirmed";
  return result.created > 0 ? "confirmed" : "none";
}

std::string send_message(const pipeline::SendResult& result, int expected, bool reconciled) {
  const std::string of = "Imported " + std::to_string(result.created) + " of " + vouchers(expected);
  if (reconciled) return "Imported " + vouchers(result.created) + " into Tally.";
  if (result.unconfirmed > 0)
    return of + "; " + std::to_string(result.unconfirmed) +
           " not confirmed yet \u2014 the connector checks before sending anything again.";
  return of + " — see below.";
}

// The computer's date, YYYYMMDD.
std::string today() {
  const pipeline::LocalTime t = pipeline::local_time();
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
  return text;
}

// Every path out of an import leaves the progress inactive, an unexpected failure included.
struct ProgressEnd {
  ~ProgressEnd() { pipeline::end_progress(); }
};

// What step 5 reads of the company.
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
  pipeline::MappingEdits edits;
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
  ImportJob(BridgeState& state, const ImportRequest& request)
      : state_(state), request_(request), selected_(state.selected_company()), client_(state.client()) {}

  Json run() {
    pipeline::set_progress(pipeline::STAGE_CHECKING_TALLY);
    const pipeline::ConnectionCheck connection = pipeline::connection_check(client_);
    if (!connection.ok) return blocked(connection.issues);
    state_.set_tally_status(TallyStatus{true, connection.company, client_.base_url()});

    pipeline::CompanyCheck company = pipeline::company_checks(client_, selected_, connection.company);
    append(issues_, std::move(company.issues));
    if (diagnosis::has_blocker(issues_)) return blocked();

    // Records are kept under TallyPrime's own spelling, so a selection typed another way
    // still finds what an interrupted send left parked.
    company_ = company.company;
    const std::vector<Issue> settled = pipeline::settle_pending(client_, state_.store(), company_);
    append(issues_, settled);
    // Vouchers still parked may already be in the books without their fingerprints recorded,
    // so nothing new goes until they are verified: sending now could post them a second time.
    if (diagnosis::has_blocker(issues_) || has_code(settled, "IMPORT_UNVERIFIED")) return blocked();
    // Records that did not load whole may lack vouchers that are in the books: rebuilt from the
    // register before the duplicate check relies on them.
    append(issues_, pipeline::check_records_in_books(client_, state_.store(), company_));
    if (diagnosis::has_blocker(issues_)) return blocked();

    pipeline::set_progress(pipeline::STAGE_READING_MASTERS);
    Masters masters;
    try {
      if (std::optional<Issue> refused = read_masters(masters)) return blocked({*refused});
    } catch (const tally::TallyError& error) {
      return blocked({pipeline::explain_failure(error, false, std::nullopt, client_.port())});
    }

    Plan plan = plan_import(masters);
    if (diagnosis::has_blocker(issues_)) return blocked();
    if (request_.dry_run) return dry_run_answer(plan);
    if (plan.to_import.empty()) return nothing_to_send();
    return send(std::move(plan));
  }

 private:

  // Reads the masters into `m`; the blocker when TallyPrime refused a list or its reply could
  // not be read, since a list that is not there would read as "no such ledger" and plan to
  // create what exists.
  std::optional<Issue> read_masters(Masters& m) {
    if (auto failed = take(state_.lists().ledgers(client_), m.ledgers, "ledgers")) return failed;
    if (auto failed = take(state_.lists().vtypes(client_), m.voucher_types, "voucher types")) return failed;
    if (auto failed = take(client_.group_parents(), m.group_parents, "groups")) return failed;
    m.company = client_.company_info();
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

  // Steps 6 to 10: normalize, map with the grid's edits, leave out duplicates, check the data.
  Plan plan_import(const Masters& masters) {
    const StatementRequest& statement = request_.statement;
    const std::vector<voucher::Transaction> rows = voucher::normalize_transactions(*statement.smart_data);
    const Json invalid = invalid_rows(rows);
    Plan plan;
    plan.statement = valid_rows(rows);
    plan.edits = pipeline::mapping_edits_from_json(request_.mapping);
    plan.known = pipeline::KnownLedgers(masters.ledgers, masters.group_parents);
    plan.learned = pipeline::LearnedLedgers(pipeline::company_lessons(state_.store(), company_), plan.known,
                                            masters.voucher_type_names());
    const std::vector<voucher::Transaction> mapped =
        pipeline::apply_mapping(plan.statement, plan.edits, plan.known, statement.contra_ledger,
                                masters.voucher_type_table(), &plan.learned);

    const std::optional<pipeline::DateRange> period = statement.period ? statement.period : pipeline::date_range(mapped);
    pipeline::set_progress(pipeline::STAGE_CHECKING_DUPLICATES);
    const pipeline::DedupeCoverage coverage =
        pipeline::dedupe_context(client_, period, pipeline::own_record_covers(state_.store(), company_, period));
    const pipeline::KeySet known = pipeline::import_known_keys(
        mapped, coverage.keys, pipeline::local_imported(state_.store(), company_), request_.skip_duplicates);
    pipeline::NewAndDuplicate split = pipeline::split_new_and_duplicate(mapped, known);
    add_coverage_issue(coverage);

    pipeline::DataCheckResult checks =
        pipeline::data_checks(split.new_rows, statement.bank_ledger, masters.ledgers, masters.group_parents,
                              masters.voucher_type_names(), masters.company.books_from, request_.auto_create_ledgers,
                              request_.ledger_groups, pipeline::latest_row_date(today()));
    append(issues_, checks.issues);

    Json to_create = Json::array();
    Json to_create_groups = Json::array();
    for (const auto& [name, group] : checks.ledgers_to_create) {
      to_create.push_back(name);
      to_create_groups.push_back(Json{{"name", name}, {"group", group}});
    }
    summary_ = Json{{"toImport", split.new_rows.size()},
                    {"duplicatesSkipped", split.duplicates.size()},
                    {"invalidSkipped", invalid.size()},
                    {"invalid", invalid},
                    {"ledgersToCreate", to_create},
                    {"ledgersToCreateGroups", to_create_groups},
                    {"dedupeChecked", coverage.covered},
                    {"dedupeSkipped", !coverage.answered && request_.skip_duplicates},
                    {"company", company_.empty() ? Json() : Json(company_)}};
    plan.to_import = std::move(split.new_rows);
    plan.ledgers_to_create = once_regardless_of_case(checks.ledgers_to_create);
    return plan;
  }

  // What the Day Book check leaves the user to know. A Day Book that did not answer blocks the
  // send (rows already in the books would go as new) unless the user chose to send without it.
  void add_coverage_issue(const pipeline::DedupeCoverage& coverage) {
    if (!coverage.answered && request_.skip_duplicates) {
      if (request_.send_without_daybook_check) {
        issues_.push_back(diagnosis::issue("DAYBOOK_CHECK_SKIPPED", {.detail = coverage.failure}));
      } else {
        const Json choice{{"type", "sendWithoutDayBookCheck"}, {"label", "Send without the Day Book check"}};
        issues_.push_back(diagnosis::issue("DAYBOOK_NOT_CHECKED", {.detail = coverage.failure, .action = choice}));
      }
    } else if (!coverage.covered && !coverage.note.empty()) {
      issues_.push_back(diagnosis::issue("PERIOD_HIDES_DUPLICATES", {.params = {{"note", coverage.note}}}));
    }
  }

  Json send(Plan plan) {
    const StatementRequest& statement = request_.statement;
    const std::string& bank = statement.bank_ledger;
    const std::string& contra = statement.contra_ledger;
    const std::string& holder = request_.account_holder;

    pipeline::stamp_remote_ids(plan.to_import);
    std::optional<pipeline::MastersRequest> masters;
    if (!plan.ledgers_to_create.empty())
      masters = pipeline::MastersRequest{voucher::build_import_envelope({}, bank, contra, holder, plan.ledgers_to_create),
                                         static_cast<int>(plan.ledgers_to_create.size())};
    const std::vector<std::uint32_t> pids_before = diagnosis::probe(diagnosis::PROBE_HOST, client_.port(), false).pids;

    const pipeline::BuildBatch build = [&](const std::vector<voucher::Transaction>& rows) {
      return voucher::build_import_envelope(rows, bank, contra, holder);
    };
    const pipeline::BookRow park = [&](const voucher::Transaction& row) { return pipeline::book_row(row, bank, holder); };
    const std::shared_ptr<const pipeline::SendHooks> hooks = send_hooks();
    pipeline::SendResult result;
    {
      const FingerprintsKept keep(state_.store(), company_, pipeline::date_range(plan.statement));
      result = pipeline::send_in_batches(client_, state_.store(), company_, plan.to_import, masters, build, park,
                                         pids_before, pipeline::BATCH_SIZE, hooks.get());
    }

    // Ledgers may exist now even when a later batch stopped the send; a list that still lacked
    // them would have the next import try to create them again and fail.
    if (masters) state_.lists().invalidate_ledgers();
    state_.recon_cache_stale();
    // The send's changes went to the journal one by one; folded now, state.json (what an older
    // version reads) holds the import whole. A failure here is the next save's to report.
    (void)state_.store().compact();
    pipeline::end_progress();
    const std::vector<voucher::Transaction> confirmed = confirmed_rows(plan.to_import, result.confirmed_ids);
    learn_from(plan, confirmed);

    // Once made, the ledgers are told as made ("ledgersCreated"), no longer as to be made.
    if (result.ledgers_created > 0)
      std::erase_if(issues_, [](const Issue& i) { return i.code == "LEDGER_WILL_BE_CREATED"; });
    append(issues_, result.issues);
    const int expected = static_cast<int>(plan.to_import.size());
    const bool reconciled = result.created == expected && !diagnosis::has_blocker(issues_);
    Json created_names = Json::array();
    if (result.ledgers_created > 0)
      for (const auto& [name, group] : plan.ledgers_to_create) created_names.push_back(name);

    Json sent_rows = Json::array();  // the statement rows TallyPrime confirmed, by index
    for (const auto& row : confirmed) sent_rows.push_back(row.index);

    Json answer{{"ok", !result.stopped || result.created > 0},
                {"reconciled", reconciled},
                {"expected", expected},
                {"created", result.created},
                {"landed", landed_state(result)},
                {"unconfirmed", result.unconfirmed},
                {"ledgersCreated", created_names},
                {"sentRows", std::move(sent_rows)},
                {"batches", result.batches},
                {"batchesTotal", result.batches_total},
                {"issues", issues_json(issues_)},
                {"diagnosticsDir", pipeline::diagnostics_dir().string()}};
    merge(answer, summary_);
    answer["message"] = send_message(result, expected, reconciled);
    return answer;
  }

  // What the user chose for the rows TallyPrime confirmed is remembered for the company's next
  // statements. A failed save keeps the lessons in memory, and the store's error shows it.
  void learn_from(const Plan& plan, const std::vector<voucher::Transaction>& confirmed) {
    const pipeline::Teaching teaching =
        pipeline::lessons_taught(plan.statement, confirmed, plan.edits, plan.known, plan.learned);
    static_cast<void>(
        state_.store().record_lessons(company_, teaching.taught, teaching.retracted, pipeline::recorded_time_text()));
  }

  Json dry_run_answer(const Plan& plan) {
    pipeline::end_progress();
    const int count = static_cast<int>(plan.to_import.size());
    Json answer{{"ok", true}, {"dryRun", true}, {"issues", issues_json(issues_)}};
    merge(answer, summary_);
    answer["message"] = count > 0 ? "Ready to send " + vouchers(count) + "." : "Nothing new to send.";
    return answer;
  }

  Json nothing_to_send() {
    pipeline::end_progress();
    Json answer{{"ok", true}, {"created", 0}, {"expected", 0}, {"reconciled", true}, {"issues", issues_json(issues_)}};
    merge(answer, summary_);
    answer["message"] = "Nothing new to import (all rows were duplicates or invalid).";
    return answer;
  }

  Json blocked(const std::vector<Issue>& more = {}) {
    pipeline::end_progress();
    append(issues_, more);
    Json answer{{"ok", false},
                {"blocked", true},
                {"issues", issues_json(issues_)},
                {"error", blocked_error(issues_)},
                {"diagnosticsDir", pipeline::diagnostics_dir().string()}};
    merge(answer, summary_);
    return answer;
  }

  BridgeState& state_;
  const ImportRequest& request_;
  const std::string selected_;  // the selection when the import began
  tally::TallyClient client_;
  std::string company_;         // the company of this import, once known
  std::vector<Issue> issues_;   // gathered so far, in order
  Json summary_ = Json::object();  // from the data checks on
};

}  // namespace

Json run_import(BridgeState& state, const ImportRequest& request) {
  ProgressEnd progress_end;
  return ImportJob(state, request).run();
}

void set_send_hooks(std::shared_ptr<const pipeline::SendHooks> hooks) {
  std::lock_guard<std::mutex> lock(hooks_mutex);
  installed_hooks = std::move(hooks);
}

}  // namespace ov::bridge
