#pragma once

#include <optional>

#include "bridge/frame/reply.h"
#include "bridge/frame/request.h"

namespace ov::app {
struct Environment;
}
namespace ov::bridge {

class BridgeState;

// The sign-in guard: nothing when the caller may proceed; else the refusal, 401 with `ok`
// false, `code` "login_required" and `message`. Reads the configuration through get_config:
// sign-in is required unless its requireLogin is false, and then the store must hold a token.
std::optional<Reply> access_error(BridgeState& state);

// The window-only guard: nothing when the request carries the per-run local key (an admitted
// origin is not enough); else 403 with `ok` false and `error`.
std::optional<Reply> window_only(const Request& req, const app::Environment& env);

}  // namespace ov::bridge
