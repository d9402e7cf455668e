#include "bridge/routes/import_job.h"

#include <mutex>

#include "bridge/bridge_state.h"
#include "bridge/routes/review_grid.h"
#include "pipeline/diagnostics_files.h"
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

const char* landed_text(jobs::Landed landed) {
  switch (landed) {
    case jobs::Landed::confirmed: return "confirmed";
    case jobs::Landed::unconfirmed: return "unconfirmed";
    case jobs::Landed::none: break;
  }
  return "none";
}

// What the data checks found, as every answer from them on carries it.
Json plan_json(const std::optional<jobs::ImportPlan>& plan) {
  if (!plan) return Json::object();
  Json to_create = Json::array();
  Json to_create_groups = Json::array();
  for (const auto& [name, group] : plan->ledgers_to_create) {
    to_create.push_back(name);
    to_create_groups.push_back(Json{{"name", name}, {"group", group}});
  }
  const Json invalid = invalid_rows(plan->invalid);
  return Json{{"toImport", plan->to_import},
              {"duplicatesSkipped", plan->duplicates_skipped},
              {"invalidSkipped", invalid.size()},
              {"invalid", invalid},
              {"ledgersToCreate", to_create},
              {"ledgersToCreateGroups", to_create_groups},
              {"dedupeChecked", plan->dedupe_checked},
              {"dedupeSkipped", plan->dedupe_skipped},
              {"company", plan->company.empty() ? Json() : Json(plan->company)}};
}

std::string send_message(const jobs::SendSummary& sent) {
  const std::string of = "Imported " + std::to_string(sent.created) + " of " + vouchers(sent.expected);
  if (sent.reconciled) return "Imported " + vouchers(sent.created) + " into Tally.";
  if (sent.unconfirmed > 0)
    return of + "; " + std::to_string(sent.unconfirmed) +
           " not confirmed yet \u2014 the connector checks before sending anything again.";
  return of + " — see below.";
}

Json sent_answer(const jobs::ImportOutcome& outcome) {
  const jobs::SendSummary& sent = *outcome.send;
  Json answer{{"ok", !sent.stopped || sent.created > 0},
              {"reconciled", sent.reconciled},
              {"expected", sent.expected},
              {"created", sent.created},
              {"landed", landed_text(sent.landed)},
              {"unconfirmed", sent.unconfirmed},
              {"ledgersCreated", sent.ledgers_created},
              {"sentRows", sent.sent_rows},
              {"batches", sent.batches},
              {"batchesTotal", sent.batches_total},
              {"issues", issues_json(outcome.issues)},
              {"diagnosticsDir", pipeline::diagnostics_dir().string()}};
  merge(answer, plan_json(outcome.plan));
  answer["message"] = send_message(sent);
  return answer;
}

Json checked_answer(const jobs::ImportOutcome& outcome) {
  const int count = outcome.plan ? static_cast<int>(outcome.plan->to_import) : 0;
  Json answer{{"ok", true}, {"dryRun", true}, {"issues", issues_json(outcome.issues)}};
  merge(answer, plan_json(outcome.plan));
  answer["message"] = count > 0 ? "Ready to send " + vouchers(count) + "." : "Nothing new to send.";
  return answer;
}

Json nothing_to_send_answer(const jobs::ImportOutcome& outcome) {
  Json answer{{"ok", true}, {"created", 0}, {"expected", 0}, {"reconciled", true}, {"issues", issues_json(outcome.issues)}};
  merge(answer, plan_json(outcome.plan));
  answer["message"] = "Nothing new to import (all rows were duplicates or invalid).";
  return answer;
}

Json blocked_answer(const jobs::ImportOutcome& outcome) {
  Json answer{{"ok", false},
              {"blocked", true},
              {"issues", issues_json(outcome.issues)},
              {"error", blocked_error(outcome.issues)},
              {"diagnosticsDir", pipeline::diagnostics_dir().string()}};
  merge(answer, plan_json(outcome.plan));
  return answer;
}

}  // namespace

BridgeSurroundings::BridgeSurroundings(BridgeState& state) : state_(state) {}

tally::Outcome<std::vector<tally::LedgerEntry>> BridgeSurroundings::ledgers(tally::TallyClient& client) {
  return state_.lists().ledgers(client);
}

tally::Outcome<std::vector<tally::VoucherTypeEntry>> BridgeSurroundings::voucher_types(tally::TallyClient& client) {
  return state_.lists().vtypes(client);
}

void BridgeSurroundings::tally_reached(const tally::TallyClient& client, const std::optional<std::string>& company) {
  state_.set_tally_status(TallyStatus{true, company, client.base_url()});
}

void BridgeSurroundings::ledgers_changed() { state_.lists().invalidate_ledgers(); }

void BridgeSurroundings::books_changed() { state_.recon_cache_stale(); }

jobs::ImportInput import_input(const ImportRequest& request) {
  const StatementRequest& statement = request.statement;
  jobs::ImportInput input;
  input.rows = voucher::normalize_transactions(*statement.smart_data);
  input.bank_ledger = statement.bank_ledger;
  input.contra_ledger = statement.contra_ledger;
  input.period = statement.period;
  input.account_holder = request.account_holder;
  input.edits = pipeline::mapping_edits_from_json(request.mapping);
  input.create_ledgers = request.auto_create_ledgers;
  input.ledger_groups = request.ledger_groups;
  input.skip_duplicates = request.skip_duplicates;
  input.send_without_daybook_check = request.send_without_daybook_check;
  return input;
}

jobs::ImportOutcome run_import_job(BridgeState& state, const ImportRequest& request) {
  BridgeSurroundings around(state);
  tally::TallyClient client = state.client();
  const std::shared_ptr<const pipeline::SendHooks> hooks = send_hooks();
  const jobs::ImportContext context{client, state.store(), around, state.selected_company(), hooks.get()};
  const jobs::ImportInput input = import_input(request);
  return request.dry_run ? jobs::check_statement(context, input) : jobs::import_statement(context, input);
}

Json import_answer(const jobs::ImportOutcome& outcome) {
  switch (outcome.end) {
    case jobs::ImportEnd::checked: return checked_answer(outcome);
    case jobs::ImportEnd::nothing_to_send: return nothing_to_send_answer(outcome);
    case jobs::ImportEnd::sent: return sent_answer(outcome);
    case jobs::ImportEnd::blocked: break;
  }
  return blocked_answer(outcome);
}

Json run_import(BridgeState& state, const ImportRequest& request) {
  return import_answer(run_import_job(state, request));
}

void set_send_hooks(std::shared_ptr<const pipeline::SendHooks> hooks) {
  std::lock_guard<std::mutex> lock(hooks_mutex);
  installed_hooks = std::move(hooks);
}

}  // namespace ov::bridge
