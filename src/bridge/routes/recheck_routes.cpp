#include "bridge/bridge_state.h"
#include "bridge/routes/route_table.h"
#include "bridge/frame/router.h"

namespace ov::bridge {

void add_recheck_routes(Routes& routes) {
  // The window's Re-check button: probe at once, and when TallyPrime answers, read the ledger
  // list afresh next time (the user may have just created ledgers there).
  routes.post("/api/recheck", {.busy = Busy::waits()}, [](Call& call) {
    BridgeState& state = call.state();
    TallyStatus status = state.tally_state(true);
    if (status.reachable) state.lists().invalidate_ledgers();
    return Reply::ok(Json{{"tally", status.to_json()}});
  });
}

}  // namespace ov::bridge
