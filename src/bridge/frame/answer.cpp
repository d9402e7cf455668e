#include "bridge/frame/answer.h"

#include "bridge/bridge_state.h"
#include "bridge/frame/gate.h"
#include "bridge/frame/router.h"
#include "bridge/frame/static_files.h"

namespace ov::bridge {
namespace {

Reply route_or_file(const Request& req, const Routes& routes, BridgeState& state) {
  if (std::optional<Reply> reply = routes.dispatch(req, state)) return std::move(*reply);
  const bool reads = req.method == "GET" || req.method == "HEAD";
  if (reads && !is_gated(req.path)) return static_file(state.webui_dir(), req.path);
  if (reads || req.method == "POST") return Reply::failure(404, "Not found.");
  return Reply::failure(405, "Method not allowed.");
}

}  // namespace

bool refused_at_gate(const Request& req) { return is_preflight(req) || (is_gated(req.path) && !admitted(req)); }

Reply answer_request(const Request& req, const Routes& routes, BridgeState& state) {
  if (is_preflight(req)) return preflight_reply(req);
  if (is_gated(req.path) && !admitted(req)) return unadmitted_reply();
  Reply reply = route_or_file(req, routes, state);
  add_security_headers(reply);
  add_cross_origin_headers(req, reply);
  return reply;
}

}  // namespace ov::bridge
