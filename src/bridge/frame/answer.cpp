#include "bridge/frame/answer.h"

#include "bridge/bridge_state.h"
#include "bridge/frame/gate.h"
#include "bridge/frame/static_files.h"

namespace ov::bridge {
namespace {

Reply file_or_refusal(const Request& req, BridgeState& state) {
  const bool reads = req.method == "GET" || req.method == "HEAD";
  if (reads && !is_gated(req.path)) return static_file(state.webui_dir(), req.path);
  if (reads || req.method == "POST") return Reply::failure(404, "Not found.");
  return Reply::failure(405, "Method not allowed.");
}

}  // namespace

bool refused_at_gate(const Request& req, const app::Environment& env) {
  return is_preflight(req) || (is_gated(req.path) && !admitted(req, env));
}

void finish_answer(const Request& req, const app::Environment& env, Reply& reply) {
  add_security_headers(reply);
  add_cross_origin_headers(req, env, reply);
}

Answer begin_answer(const Request& req, const Routes& routes, BridgeState& state) {
  const app::Environment& env = state.environment();
  if (is_preflight(req)) return {preflight_reply(req, env), std::nullopt};
  if (is_gated(req.path) && !admitted(req, env)) return {unadmitted_reply(), std::nullopt};
  std::optional<std::variant<Reply, RouteRun>> prepared = routes.prepare(req, state);
  if (prepared)
    if (RouteRun* route = std::get_if<RouteRun>(&*prepared)) return {std::nullopt, std::move(*route)};
  Reply reply = prepared ? std::get<Reply>(std::move(*prepared)) : file_or_refusal(req, state);
  finish_answer(req, env, reply);
  return {std::move(reply), std::nullopt};
}

}  // namespace ov::bridge
