#pragma once

#include <optional>
#include <string>
#include <utility>

#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "platform/local_clock.h"

namespace ov::bridge {

// What the route groups share.

// A guarded job: the sign-in guard, then the busy lock held for the whole route.
inline RouteOptions guarded_job() { return {.sign_in = true, .busy = Busy::waits()}; }

// The forced probe most TallyPrime routes begin with. Returns the probed status, or nothing
// when TallyPrime did not answer (the caller answers not_reachable()).
inline std::optional<TallyStatus> probe_reachable(BridgeState& state) {
  TallyStatus status = state.tally_state(true);
  if (!status.reachable) return std::nullopt;
  return status;
}

// 503 "Tally is not reachable.".
inline Reply not_reachable() { return Reply::failure(503, "Tally is not reachable."); }

// A company name for JSON: the name, or null when there is none.
inline Json company_json(const std::optional<std::string>& company) { return company ? Json(*company) : Json(); }

// Local "DD-MM-YYYY HH:MM" and "YYYY-MM-DD_HHMMSS" of now on `clock`: when an export was made, and the
// stamp of a file name made up for it.
inline std::pair<std::string, std::string> export_times(const util::Clock& clock) {
  const platform::LocalTime t = platform::local_time(clock.wall_time());
  return {util::time_text(t, "%d-%m-%Y %H:%M"), util::time_text(t, "%Y-%m-%d_%H%M%S")};
}

}  // namespace ov::bridge
