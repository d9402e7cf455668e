#include "bridge/routes/recon_replies.h"

#include "books/dates.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/json_text.h"
#include "bridge/routes/route_helpers.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

using Snapshot = std::shared_ptr<const jobs::ReconSnapshot>;

// The rows are written as text into the answer; the rest goes through the JSON writer.
Reply lines_answer(const jobs::ReconSnapshot& snapshot, const books::ReconQuery& query) {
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

std::string set_message(const std::vector<jobs::LineEdit>& edits, int applied, const std::string& first_error) {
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

Json result_json(const jobs::LineEditResult& r) {
  Json out{{"remoteId", r.remote_id}, {"bank", r.bank}, {"wanted", r.wanted ? Json(*r.wanted) : Json()}, {"ok", r.made()}};
  if (!r.made()) out["error"] = r.error;
  return out;
}

// What edits came to: 200 with the message when any was applied, else 502 with the first
// failure.
Reply edits_reply(const std::vector<jobs::LineEdit>& edits, const jobs::EditsOutcome& outcome) {
  Json results = Json::array();
  for (const jobs::LineEditResult& r : outcome.results) results.push_back(result_json(r));
  Json out{{"applied", outcome.applied}, {"requested", edits.size()}, {"results", results}};
  if (outcome.run_id != 0) out["runId"] = outcome.run_id;
  if (outcome.applied == 0) return Reply::failure(502, outcome.first_error, out);
  out["message"] = set_message(edits, outcome.applied, outcome.first_error);
  return Reply::ok(out);
}

}  // namespace

std::string BridgeReconLists::known_company() { return state_.books_company(state_.tally_status()); }

tally::Outcome<std::vector<tally::LedgerEntry>> BridgeReconLists::ledgers(tally::TallyClient& client) {
  return state_.lists().ledgers(client);
}

tally::Outcome<std::vector<tally::VoucherTypeEntry>> BridgeReconLists::voucher_types(tally::TallyClient& client) {
  return state_.lists().vtypes(client);
}

ReconCall::ReconCall(Call& call)
    : books_(call.state(), call.busy_section()),
      lists_(call.state()),
      context_{books_, lists_, call.state().recon(), call.state().recon_statements(), call.state().store()} {}

Reply refusal_reply(const jobs::ReconRefused& refused) {
  using jobs::ReconRefusal;
  switch (refused.why) {
    case ReconRefusal::not_reachable: return not_reachable();
    case ReconRefusal::gateway_failed: return Reply::failure(503, refused.words);
    case ReconRefusal::lines_unknown: return Reply::failure(502, refused.words);
    case ReconRefusal::nothing_selected: return Reply::failure(400, "Nothing selected.");
    case ReconRefusal::no_bank: return Reply::failure(400, "Choose the bank ledger the statement is of.");
    case ReconRefusal::not_a_bank:
      return Reply::failure(400, "\u201c" + refused.words + "\u201d is not a bank ledger of " + refused.company + ".");
    case ReconRefusal::no_rows: return Reply::failure(400, "This statement has no rows with a date and an amount.");
    case ReconRefusal::unreadable_date: return Reply::failure(400, books::unreadable_date_message(refused.words));
    case ReconRefusal::run_gone: return Reply::failure(404, "That reconciliation can no longer be undone.");
    case ReconRefusal::run_undone: return Reply::failure(400, "That reconciliation was undone already.");
    case ReconRefusal::run_changed: return Reply::failure(409, "Every bank date of that reconciliation was changed since.");
    case ReconRefusal::not_kept:
      return Reply::failure(500, "The connector could not keep that choice for later: " + refused.words);
  }
  return Reply::failure(500, refused.words);
}

bool refresh_asked(const std::string& value) {
  const std::string v = util::to_lower_ascii(util::trim(value));
  return v == "1" || v == "true" || v == "yes";
}

Reply recon_lines_reply(Call& call, const books::ReconQuery& query, bool refresh) {
  const ReconCall recon(call);
  const jobs::ReconResult<Snapshot> got = jobs::reconciliation_lines(recon.context(), refresh);
  if (const auto* refused = std::get_if<jobs::ReconRefused>(&got)) return refusal_reply(*refused);
  return lines_answer(*std::get<Snapshot>(got), query);
}

Reply recon_set_reply(Call& call, const ReconSetRequest& request) {
  const ReconCall recon(call);
  const jobs::ReconResult<jobs::EditsOutcome> got = jobs::edit_lines(recon.context(), request.edits);
  if (const auto* refused = std::get_if<jobs::ReconRefused>(&got)) return refusal_reply(*refused);
  return edits_reply(request.edits, std::get<jobs::EditsOutcome>(got));
}

Reply recon_undo_reply(Call& call, const ReconUndoRequest& request) {
  const ReconCall recon(call);
  const jobs::ReconResult<jobs::ReconUndoOutcome> got = jobs::undo_reconciliation(recon.context(), request.run_id);
  if (const auto* refused = std::get_if<jobs::ReconRefused>(&got)) return refusal_reply(*refused);
  const jobs::ReconUndoOutcome& undone = std::get<jobs::ReconUndoOutcome>(got);
  return edits_reply(undone.edits, undone.edited);
}

Reply recon_reject_reply(Call& call, const ReconRejectRequest& request) {
  const ReconCall recon(call);
  if (const std::optional<jobs::ReconRefused> refused = jobs::reject_pair(recon.context(), request.row_key, request.line_key))
    return refusal_reply(*refused);
  return Reply::ok();
}

}  // namespace ov::bridge
