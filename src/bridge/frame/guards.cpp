#include "bridge/frame/guards.h"

#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/gate.h"
#include "service/remote_config.h"

namespace ov::bridge {

std::optional<Reply> access_error(BridgeState& state) {
  if (!service::requires_login(state.get_config()) || !state.store().token().empty()) return std::nullopt;
  return Reply::with_json(
      Json{{"ok", false}, {"code", "login_required"}, {"message", "Please sign in to the Rovuv Ozuriveva."}}, 401);
}

std::optional<Reply> window_only(const Request& req, const app::Environment& env) {
  if (has_local_key(req, env)) return std::nullopt;
  return Reply::failure(403, "Only the connector window can do this.");
}

}  // namespace ov::bridge
