#pragma once

#include <optional>
#include <string>

#include "bridge/frame/router.h"
#include "bridge/routes/import_bodies.h"
#include "util/json.h"

namespace ov::bridge {

class BridgeState;

// /api/prepare after the sign-in guard: the review grid of the statement. Talks to TallyPrime
// only inside `holding_busy`, which holds the busy lock (waiting for it). A TallyPrime that
// fails or is closed never fails it: the lists come back empty and dedupeChecked is false.
Json prepare_statement(BridgeState& state, const StatementRequest& request, const BusySection& holding_busy);

// /api/preview after the sign-in guard: a short summary of what would be imported. Takes no
// busy lock and reads no local import record.
Json preview_statement(BridgeState& state, const StatementRequest& request);

}  // namespace ov::bridge
