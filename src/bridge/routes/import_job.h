#pragma once

#include "bridge/routes/import_bodies.h"
#include "jobs/import.h"
#include "pipeline/progress.h"
#include "pipeline/send.h"
#include "util/json.h"

namespace ov::bridge {

class BridgeState;

// The import job's surroundings in the bridge: the cached master lists, the status the window
// shows of TallyPrime, and the reconciliation cache a send makes stale.
class BridgeSurroundings final : public jobs::ImportSurroundings {
 public:
  explicit BridgeSurroundings(BridgeState& state);
  tally::Outcome<std::vector<tally::LedgerEntry>> ledgers(tally::TallyClient& client) override;
  tally::Outcome<std::vector<tally::VoucherTypeEntry>> voucher_types(tally::TallyClient& client) override;
  void tally_reached(const tally::TallyClient& client, const std::optional<std::string>& company) override;
  void ledgers_changed() override;
  void books_changed() override;

 private:
  BridgeState& state_;
};

// The job's input from a body of /api/import: the Smart Data normalized, the grid's edits read.
jobs::ImportInput import_input(const ImportRequest& request);

// The check (dryRun) or the import of `request` on the bridge's state, reporting to
// `progress` (the route's own), with the bridge's send hooks; the caller holds the busy lock
// for the whole call.
jobs::ImportOutcome run_import_job(BridgeState& state, const ImportRequest& request, pipeline::ProgressRecord& progress);

// /api/import after the sign-in guard: run_import_job answered by answers::import_answer.
// `progress` is inactive again when it returns, whichever way it returns.
Json run_import(BridgeState& state, const ImportRequest& request, pipeline::ProgressRecord& progress);

}  // namespace ov::bridge
