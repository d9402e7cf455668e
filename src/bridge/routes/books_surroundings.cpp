#include "bridge/routes/books_surroundings.h"

#include "bridge/bridge_state.h"

namespace ov::bridge {

BridgeBooksSurroundings::BridgeBooksSurroundings(BridgeState& state, BusySection holding)
    : state_(state), holding_(std::move(holding)) {}

std::optional<std::string> BridgeBooksSurroundings::reach() {
  const TallyStatus status = state_.tally_state(true);
  if (!status.reachable) return std::nullopt;
  return state_.books_company(status);
}

tally::TallyClient BridgeBooksSurroundings::client_for(const std::string& company) { return state_.client_for(company); }

tally::Outcome<std::vector<tally::LedgerEntry>> BridgeBooksSurroundings::ledgers_now(tally::TallyClient& client) {
  return state_.lists().ledgers(client, true);
}

void BridgeBooksSurroundings::ledgers_changed() { state_.lists().invalidate_ledgers(); }

void BridgeBooksSurroundings::books_changed() { state_.recon_cache_stale(); }

void BridgeBooksSurroundings::holding_tally(const std::function<void()>& work) {
  if (holding_)
    holding_(work);
  else
    work();
}

}  // namespace ov::bridge
