#pragma once

#include "bridge/frame/router.h"
#include "jobs/books_surroundings.h"

namespace ov::bridge {

class BridgeState;

// The books jobs' surroundings in the bridge: the forced probe that the status bar shows, the
// company books edits work on, the cached ledger list, and the reconciliation cache that an
// edit makes stale. `holding` runs the job's TallyPrime part under the busy lock; none means
// the route already holds it for its whole length.
class BridgeBooksSurroundings final : public jobs::BooksSurroundings {
 public:
  BridgeBooksSurroundings(BridgeState& state, BusySection holding = nullptr);
  std::optional<std::string> reach() override;
  tally::TallyClient client_for(const std::string& company) override;
  tally::Outcome<std::vector<tally::LedgerEntry>> ledgers_now(tally::TallyClient& client) override;
  void ledgers_changed() override;
  void books_changed() override;
  void holding_tally(const std::function<void()>& work) override;

 private:
  BridgeState& state_;
  BusySection holding_;
};

}  // namespace ov::bridge
