#pragma once

#include <optional>

#include "bridge/frame/reply.h"
#include "bridge/frame/request.h"
#include "bridge/frame/router.h"

namespace ov::app {
struct Environment;
}
namespace ov::bridge {

class BridgeState;

// The road of one request, whatever HTTP server read it, up to the busy lock: the preflight
// answer, the local-key gate for paths under "/api/", the route (routes win over files), else
// the UI file or 404. Gives either the answer (with the security and cross-origin headers on
// everything but the preflight answer and the gate's refusal), or the request's route ready
// to run, whose reply then goes through finish_answer(). Never waits for the busy lock.
struct Answer {
  std::optional<Reply> reply;
  std::optional<RouteRun> route;
};
Answer begin_answer(const Request& req, const Routes& routes, BridgeState& state);
// Adds the security and cross-origin headers to a route's reply.
void finish_answer(const Request& req, const app::Environment& env, Reply& reply);

// True when the reply is the gate's refusal or a preflight answer, which the HTTP layer
// sends as it is (no security or cross-origin headers).
bool refused_at_gate(const Request& req, const app::Environment& env);

}  // namespace ov::bridge
