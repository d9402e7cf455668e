#include "bridge/routes/import_job.h"

#include "answers/import_answer.h"
#include "bridge/bridge_state.h"
#include "util/thread_annotations.h"
#include "voucher/normalize.h"

namespace ov::bridge {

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

jobs::ImportOutcome run_import_job(BridgeState& state, const ImportRequest& request, pipeline::ProgressRecord& progress) {
  BridgeSurroundings around(state);
  tally::TallyClient client = state.client();
  const std::shared_ptr<const pipeline::SendHooks> hooks = state.send_hooks();
  const jobs::ImportContext context{client,
                                    state.store(),
                                    around,
                                    state.clock(),
                                    state.environment().data_dir,
                                    state.selected_company(),
                                    &progress,
                                    hooks.get()};
  const jobs::ImportInput input = import_input(request);
  jobs::ImportOutcome outcome =
      request.dry_run ? jobs::check_statement(context, input) : jobs::import_statement(context, input);
  // The status bar says what this connection check found, not what the last probe saw.
  if (!outcome.reachable) state.set_tally_status(TallyStatus{false, std::nullopt, client.base_url()});
  return outcome;
}

Json run_import(BridgeState& state, const ImportRequest& request, pipeline::ProgressRecord& progress) {
  return answers::import_answer(run_import_job(state, request, progress));
}

}  // namespace ov::bridge
