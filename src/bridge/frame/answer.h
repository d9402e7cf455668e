#pragma once

#include "bridge/frame/reply.h"
#include "bridge/frame/request.h"

namespace ov::bridge {

class BridgeState;
class Routes;

// The whole road of one request, whatever HTTP server read it: the preflight answer, the
// local-key gate for paths under "/api/", the route (routes win over files), else the UI
// file or 404; then the security and cross-origin headers on everything but the preflight
// answer and the gate's refusal.
Reply answer_request(const Request& req, const Routes& routes, BridgeState& state);

// True when the reply is the gate's refusal or a preflight answer, which the HTTP layer
// sends as it is (no security or cross-origin headers).
bool refused_at_gate(const Request& req);

}  // namespace ov::bridge
