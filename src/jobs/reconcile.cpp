#include "jobs/reconcile.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "books/dates.h"
#include "books/recon_edits.h"
#include "util/text.h"

namespace ov::jobs {
namespace {

const std::vector<std::string> kBaseVoucherTypes = {"Payment", "Receipt", "Contra", "Journal"};

template <class Entry>
std::vector<std::string> names_of(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// A snapshot that says why its lines are unknown; shown once, never kept.
std::shared_ptr<const ReconSnapshot> unknown_lines(ReconSnapshot snapshot, std::string why) {
  snapshot.note = std::move(why);
  if (snapshot.voucher_types.empty()) snapshot.voucher_types = kBaseVoucherTypes;
  snapshot.lines = std::make_shared<const books::ReconLines>(std::vector<tally::ReconLine>{});
  return std::make_shared<const ReconSnapshot>(std::move(snapshot));
}

// Reads what the grid needs from TallyPrime: bank ledgers, and unless a fresh snapshot of the
// same bank set is held, the register and the lists. A ledger list without an answer leaves
// the bank set unknown, so the lines are unknown too: an empty set would read as a company
// without banks. Throws TallyError.
std::shared_ptr<const ReconSnapshot> read_snapshot(const ReconContext& context, const std::string& company,
                                                   bool force) {
  tally::TallyClient client = context.books.client_for(company);
  const std::uint64_t generation = context.cache.generation();
  ReconSnapshot snapshot;
  snapshot.company = company;
  snapshot.generation = generation;
  const tally::Outcome<std::vector<tally::LedgerEntry>> ledgers = context.lists.ledgers(client);
  if (!ledgers.answered()) return unknown_lines(std::move(snapshot), tally::no_answer_text(ledgers));
  snapshot.banks = books::bank_ledgers(ledgers.answer(), context.cache.group_parents(client));
  if (!force)
    if (auto held = context.cache.fresh(company, snapshot.banks)) return held;

  tally::Outcome<std::vector<tally::ReconLine>> rows =
      client.recon_rows(tally::BankNames(std::set<std::string>(snapshot.banks.begin(), snapshot.banks.end())));
  // The lists only inform the grid's pickers: the four base types stand in for a list not read.
  snapshot.voucher_types = names_of(context.lists.voucher_types(client).answer_or_empty());
  if (snapshot.voucher_types.empty()) snapshot.voucher_types = kBaseVoucherTypes;
  snapshot.ledgers = names_of(ledgers.answer());
  for (const tally::LedgerEntry& l : ledgers.answer())
    if (std::find(snapshot.banks.begin(), snapshot.banks.end(), l.name) != snapshot.banks.end())
      snapshot.opening_balances[l.name] = l.opening_balance;
  if (!rows.answered()) return unknown_lines(std::move(snapshot), tally::no_answer_text(rows));
  snapshot.lines = std::make_shared<const books::ReconLines>(std::move(rows).answer());
  return context.cache.keep(std::move(snapshot));
}

// The cached lines of every voucher the run read back replaced by TallyPrime's own: a
// voucher changed by hand in TallyPrime since the grid was read shows those changes too.
void patch_from_read_back(books::ReconLines& lines, const std::vector<books::EditResult>& results) {
  std::unordered_map<std::string, const std::vector<tally::ReconLine>*> after;
  for (const books::EditResult& r : results)
    if (!r.lines_after.empty()) after[r.lines_after.front().remoteId] = &r.lines_after;
  if (after.empty()) return;
  for (size_t i = 0; i < lines.lines.size(); ++i) {
    auto it = after.find(lines.lines[i].remoteId);
    if (it == after.end()) continue;
    for (const tally::ReconLine& now : *it->second) {
      if (now.bank != lines.lines[i].bank) continue;
      lines.lines[i] = now;
      lines.refresh(i);
      break;
    }
  }
}

// The bankers' dates a write changed and verified, with what each line held before.
std::vector<RunLine> dates_set(const std::vector<books::ReconEdit>& queued, const books::ReconRun& run) {
  std::vector<RunLine> lines;
  for (size_t q = 0; q < queued.size(); ++q) {
    const books::EditResult& r = run.results[q];
    if (!r.ok || !queued[q].bankers_date || *queued[q].bankers_date == r.bankers_date_before) continue;
    lines.push_back({queued[q].remote_id, queued[q].bank, queued[q].date, r.bankers_date_before, *queued[q].bankers_date});
  }
  return lines;
}

bool still_holds(const books::ReconLines& lines, const RunLine& set) {
  for (const tally::ReconLine& l : lines.lines)
    if (l.remoteId == set.remote_id && l.bank == set.bank) return l.bankersDate == set.after;
  return false;
}

// The bankers' date an edit asks for, YYYYMMDD or "" for a clear; false when its date could
// not be read (the result then says so).
bool read_wanted(const LineEdit& edit, LineEditResult& result) {
  if (!edit.bank_date) return true;
  if (util::trim(*edit.bank_date).empty()) {
    result.wanted = "";
    return true;
  }
  result.wanted = books::to_tally_date(*edit.bank_date);
  if (result.wanted) return true;
  result.error = books::unreadable_date_message(*edit.bank_date);
  return false;
}

// A failure after something was posted, without a reading of the voucher after it, leaves
// TallyPrime's books unknown here.
EditFate fate_of(const books::EditResult& r) {
  if (r.ok) return EditFate::made;
  return r.posted && r.lines_after.empty() ? EditFate::unknown : EditFate::not_made;
}

bool books_uncertain(const books::ReconRun& run) {
  return run.gateway_error || std::any_of(run.results.begin(), run.results.end(), [](const books::EditResult& r) {
           return fate_of(r) == EditFate::unknown;
         });
}

}  // namespace

ReconResult<std::shared_ptr<const ReconSnapshot>> reconciliation_lines(const ReconContext& context, bool refresh) {
  if (!refresh) {
    const std::string company = context.lists.known_company();
    if (!company.empty())
      if (auto held = context.cache.fresh(company)) return held;
  }
  ReconResult<std::shared_ptr<const ReconSnapshot>> got = ReconRefused{ReconRefusal::not_reachable, "", ""};
  context.books.holding_tally([&] {
    const std::optional<std::string> company = context.books.reach();
    if (!company) return;
    try {
      got = read_snapshot(context, *company, refresh);
    } catch (const tally::TallyError& error) {
      got = ReconRefused{ReconRefusal::gateway_failed, error.what(), *company};
    }
  });
  return got;
}

ReconResult<EditsOutcome> edit_lines(const ReconContext& context, const std::vector<LineEdit>& edits) {
  if (edits.empty()) return ReconRefused{ReconRefusal::nothing_selected, "", ""};

  EditsOutcome outcome;
  std::vector<books::ReconEdit> queued;
  std::vector<size_t> queued_from;
  for (size_t i = 0; i < edits.size(); ++i) {
    const LineEdit& e = edits[i];
    LineEditResult& result = outcome.results.emplace_back(LineEditResult{e.remote_id, e.bank, std::nullopt, EditFate::not_made, ""});
    if (!read_wanted(e, result)) continue;
    queued.push_back({e.remote_id, e.date, e.bank, result.wanted, e.narration, e.voucher_type, e.ledger});
    queued_from.push_back(i);
  }

  std::string company;
  books::ReconRun run;
  if (!queued.empty()) {
    bool reachable = false;
    context.books.holding_tally([&] {
      const std::optional<std::string> reached = context.books.reach();
      if (!reached) return;
      reachable = true;
      company = *reached;
      tally::TallyClient client = context.books.client_for(company);
      run = books::alter_recon_rows(client, queued);
    });
    if (!reachable) return ReconRefused{ReconRefusal::not_reachable, "", ""};
    for (size_t q = 0; q < queued.size(); ++q) {
      LineEditResult& result = outcome.results[queued_from[q]];
      result.fate = fate_of(run.results[q]);
      if (!result.made()) result.error = run.results[q].error;
    }
    if (books_uncertain(run)) {
      context.cache.mark_stale();
      context.books.books_changed();  // and whatever else the window shows of the books
    }
  }

  for (const LineEditResult& r : outcome.results) {
    if (r.made()) {
      ++outcome.applied;
    } else if (outcome.first_error.empty()) {
      outcome.first_error = r.error;
    }
  }
  if (!run.results.empty())
    context.cache.patch(company, [&](books::ReconLines& lines) { patch_from_read_back(lines, run.results); });
  outcome.run_id = context.statements.record_run(company, dates_set(queued, run));
  return outcome;
}

ReconResult<ReconUndoOutcome> undo_reconciliation(const ReconContext& context, int run_id) {
  const std::string company = context.lists.known_company();
  const std::optional<ReconRunRecord> run = context.statements.run(company, run_id);
  if (!run) return ReconRefused{ReconRefusal::run_gone, "", company};
  if (run->undone) return ReconRefused{ReconRefusal::run_undone, "", company};
  // A line whose date was changed since keeps that change.
  const std::shared_ptr<const ReconSnapshot> held = context.cache.fresh(company);
  std::vector<LineEdit> restore;
  for (const RunLine& line : run->lines) {
    if (held && !still_holds(*held->lines, line)) continue;
    restore.push_back({line.remote_id, line.bank, line.date, line.before, std::nullopt, std::nullopt, std::nullopt});
  }
  if (restore.empty()) return ReconRefused{ReconRefusal::run_changed, "", company};
  ReconResult<EditsOutcome> edited = edit_lines(context, restore);
  if (auto* refused = std::get_if<ReconRefused>(&edited)) return std::move(*refused);
  ReconUndoOutcome undone{std::move(restore), std::get<EditsOutcome>(std::move(edited))};
  if (undone.edited.applied > 0) context.statements.mark_undone(run->id);
  return undone;
}

std::optional<ReconRefused> reject_pair(const ReconContext& context, const std::string& row_key, const std::string& line_key) {
  const std::string company = context.lists.known_company();
  if (row_key.empty() || line_key.empty()) return ReconRefused{ReconRefusal::nothing_selected, "", company};
  if (std::optional<std::string> failure = context.statements.reject(company, row_key, line_key))
    return ReconRefused{ReconRefusal::not_kept, *failure, company};
  return std::nullopt;
}

}  // namespace ov::jobs
