#pragma once

#include <optional>
#include <string>
#include <utility>

#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "pipeline/local_time.h"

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

// Local "DD-MM-YYYY HH:MM" and "YYYY-MM-DD_HHMMSS" of now: when an export was made, and the
// stamp of a file name made up for it.
inline std::pair<std::string, std::string> export_times() {
  const pipeline::LocalTime t = pipeline::local_time();
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return {two(t.day) + "-" + two(t.month) + "-" + std::to_string(t.year) + " " + two(t.hour) + ":" + two(t.minute),
          std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day) + "_" + two(t.hour) + two(t.minute) +
              two(t.second)};
}

}  // namespace ov::bridge
