#include "bridge/routes/recon_job.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "books/dates.h"
#include "books/recon_edits.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/json_text.h"
#include "bridge/routes/route_helpers.h"
#include "tally/tally_client.h"
#include "tally/xml_escape.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

const std::vector<std::string> kBaseVoucherTypes = {"Payment", "Receipt", "Contra", "Journal"};

template <class Entry>
std::vector<std::string> names_of(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// Reads what the grid needs from TallyPrime: bank ledgers, and unless a fresh snapshot of the
// same bank set is held, the register and the lists. Throws TallyError.
std::shared_ptr<const ReconSnapshot> read_snapshot(BridgeState& state, const std::string& company, bool force) {
  tally::TallyClient client = state.client_for(company);
  const std::vector<std::string> banks =
      books::bank_ledgers(state.lists().ledgers(client).answer_or_empty(), state.recon().group_parents(client));
  const std::uint64_t generation = state.recon_generation();
  if (!force)
    if (auto held = state.recon().fresh(company, generation, banks)) return held;
  ReconSnapshot snapshot;
  snapshot.company = company;
  snapshot.banks = banks;
  snapshot.generation = generation;
  tally::Outcome<std::vector<tally::ReconLine>> rows =
      client.recon_rows(tally::BankNames(std::set<std::string>(banks.begin(), banks.end())));
  snapshot.note = tally::no_answer_text(rows);
  snapshot.lines = std::make_shared<const books::ReconLines>(std::move(rows).answer_or_empty());
  snapshot.voucher_types = names_of(state.lists().vtypes(client).answer_or_empty());
  if (snapshot.voucher_types.empty()) snapshot.voucher_types = kBaseVoucherTypes;
  const std::vector<tally::LedgerEntry> ledgers = state.lists().ledgers(client).answer_or_empty();
  snapshot.ledgers = names_of(ledgers);
  for (const tally::LedgerEntry& l : ledgers)
    if (std::find(banks.begin(), banks.end(), l.name) != banks.end()) snapshot.opening_balances[l.name] = l.opening_balance;
  // Shown once with its note, never kept: the next look asks TallyPrime again.
  if (!snapshot.note.empty()) return std::make_shared<const ReconSnapshot>(std::move(snapshot));
  return state.recon().keep(std::move(snapshot));
}

// The rows are written as text into the answer; the rest goes through the JSON writer.
Reply lines_answer(const ReconSnapshot& snapshot, const books::ReconQuery& query) {
  const books::ReconView view = books::view_of(*snapshot.lines, query);
  const Json head{{"ok", true},
                  {"available", true},
                  {"company", snapshot.company},
                  {"banks", snapshot.banks},
                  {"voucherTypes", snapshot.voucher_types},
                  {"ledgers", snapshot.ledgers},
                  {"note", snapshot.note}};
  const Json tail{{"matched", view.matched},
                  {"truncated", view.matched > books::RECON_MAX_ROWS},
                  {"total", view.total},
                  {"reconciled", view.reconciled},
                  {"unreconciled", view.unreconciled},
                  {"editable", view.editable}};
  std::string text = dump_json(head);
  text.back() = ',';
  text += "\"rows\":" + books::lines_json_text(*snapshot.lines, view.rows) + ",";
  text += dump_json(tail).substr(1);
  return Reply::page(std::move(text), "application/json");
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

std::string set_message(const std::vector<ReconSetEdit>& edits, int applied, const std::string& first_error) {
  bool any_date = false, any_set = false;
  for (const auto& e : edits) {
    if (!e.bank_date) continue;
    any_date = true;
    any_set = any_set || !util::trim(*e.bank_date).empty();
  }
  std::string message = !any_date ? "Updated" : any_set ? "Reconciled" : "Cleared";
  message += " " + std::to_string(applied) + " of " + util::count_of(static_cast<long long>(edits.size()), "row", "rows") + ".";
  if (!first_error.empty()) message += " " + first_error;
  return message;
}

bool still_holds(const books::ReconLines& lines, const RunLine& set) {
  for (const tally::ReconLine& l : lines.lines)
    if (l.remoteId == set.remote_id && l.bank == set.bank) return l.bankersDate == set.after;
  return false;
}

}  // namespace

bool refresh_asked(const std::string& value) {
  const std::string v = util::to_lower_ascii(util::trim(value));
  return v == "1" || v == "true" || v == "yes";
}

std::variant<std::shared_ptr<const ReconSnapshot>, Reply> recon_snapshot(Call& call, bool refresh) {
  BridgeState& state = call.state();
  if (!refresh) {
    const std::string company = state.books_company(state.tally_status());
    if (!company.empty())
      if (auto held = state.recon().fresh(company, state.recon_generation())) return held;
  }
  std::shared_ptr<const ReconSnapshot> snapshot;
  const std::optional<Reply> refused = call.holding_busy([&]() -> std::optional<Reply> {
    const std::optional<TallyStatus> status = probe_reachable(state);
    if (!status) return not_reachable();
    try {
      snapshot = read_snapshot(state, state.books_company(*status), refresh);
    } catch (const tally::TallyError& error) {
      return Reply::failure(503, error.what());
    }
    return std::nullopt;
  });
  if (refused) return *refused;
  return snapshot;
}

Reply recon_lines_reply(Call& call, const books::ReconQuery& query, bool refresh) {
  auto got = recon_snapshot(call, refresh);
  if (auto* refused = std::get_if<Reply>(&got)) return *refused;
  return lines_answer(*std::get<std::shared_ptr<const ReconSnapshot>>(got), query);
}

Reply recon_undo_reply(Call& call, const ReconUndoRequest& request) {
  BridgeState& state = call.state();
  const std::string company = state.books_company(state.tally_status());
  const std::optional<ReconRunRecord> run = state.recon_statements().run(company, request.run_id);
  if (!run) return Reply::failure(404, "That reconciliation can no longer be undone.");
  if (run->undone) return Reply::failure(400, "That reconciliation was undone already.");
  // A line whose date was changed since keeps that change.
  std::shared_ptr<const ReconSnapshot> held = state.recon().fresh(company, state.recon_generation());
  ReconSetRequest restore;
  for (const RunLine& line : run->lines) {
    if (held && !still_holds(*held->lines, line)) continue;
    restore.edits.push_back({line.remote_id, line.bank, line.date, line.before, std::nullopt, std::nullopt, std::nullopt});
  }
  if (restore.edits.empty()) return Reply::failure(409, "Every bank date of that reconciliation was changed since.");
  Reply reply = recon_set_reply(call, restore);
  if (reply.status == 200) state.recon_statements().mark_undone(run->id);
  return reply;
}

Reply recon_set_reply(Call& call, const ReconSetRequest& request) {
  BridgeState& state = call.state();
  const std::vector<ReconSetEdit>& edits = request.edits;
  if (edits.empty()) return Reply::failure(400, "Nothing selected.");

  std::vector<Json> results(edits.size());
  std::vector<std::optional<std::string>> wanted(edits.size());
  std::vector<books::ReconEdit> queued;
  std::vector<size_t> queued_from;
  for (size_t i = 0; i < edits.size(); ++i) {
    const ReconSetEdit& e = edits[i];
    results[i] = Json{{"remoteId", e.remote_id}, {"bank", e.bank}, {"wanted", nullptr}, {"ok", false}};
    if (e.bank_date && !util::trim(*e.bank_date).empty()) {
      wanted[i] = books::to_tally_date(*e.bank_date);
      if (!wanted[i]) {
        results[i]["error"] = books::unreadable_date_message(*e.bank_date);
        continue;
      }
    } else if (e.bank_date) {
      wanted[i] = "";
    }
    results[i]["wanted"] = wanted[i] ? Json(*wanted[i]) : Json();
    queued.push_back({e.remote_id, e.date, e.bank, wanted[i], e.narration, e.voucher_type, e.ledger});
    queued_from.push_back(i);
  }

  std::string company;
  books::ReconRun run;
  if (!queued.empty()) {
    const bool reachable = call.holding_busy([&] {
      const std::optional<TallyStatus> status = probe_reachable(state);
      if (!status) return false;
      company = state.books_company(*status);
      tally::TallyClient client = state.client_for(company);
      run = books::alter_recon_rows(client, queued);
      return true;
    });
    if (!reachable) return not_reachable();
    bool uncertain = run.gateway_error.has_value();
    for (size_t q = 0; q < queued.size(); ++q) {
      Json& result = results[queued_from[q]];
      result["ok"] = run.results[q].ok;
      if (!run.results[q].ok) result["error"] = run.results[q].error;
      uncertain = uncertain || (!run.results[q].ok && run.results[q].posted && run.results[q].lines_after.empty());
    }
    // A failure after something was posted, without a reading of the voucher after it, leaves
    // TallyPrime's state unknown here.
    if (uncertain) state.recon_cache_stale();
  }

  int applied = 0;
  std::string first_error;
  for (size_t i = 0; i < edits.size(); ++i) {
    if (results[i]["ok"].get<bool>()) {
      ++applied;
    } else if (first_error.empty()) {
      first_error = results[i].value("error", "");
    }
  }
  if (!run.results.empty())
    state.recon().patch(company, [&](books::ReconLines& lines) { patch_from_read_back(lines, run.results); });
  Json out{{"applied", applied}, {"requested", edits.size()}, {"results", results}};
  if (const int id = state.recon_statements().record_run(company, dates_set(queued, run))) out["runId"] = id;
  if (applied == 0) return Reply::failure(502, first_error, out);
  out["message"] = set_message(edits, applied, first_error);
  return Reply::ok(out);
}

}  // namespace ov::bridge
