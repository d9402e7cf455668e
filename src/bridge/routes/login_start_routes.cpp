#include <string>

#include "bridge/frame/router.h"
#include "bridge/login_start.h"
#include "bridge/routes/route_table.h"

namespace ov::bridge {
namespace {

// The body of POST /api/start-at-login.
struct LoginStartRequest {
  bool enabled = false;

  static const Body& schema() {
    static const Body body{required("enabled", Type::boolean())};
    return body;
  }
  static LoginStartRequest read(const Json& checked) { return {checked["enabled"].get<bool>()}; }
};

Reply login_start_state() {
  return Reply::ok(Json{{"enabled", platform::starts_at_login(connector_login_item())}, {"label", login_start_label()}});
}

Reply set_login_start(const LoginStartRequest& body) {
  if (!platform::set_start_at_login(connector_login_item(), body.enabled))
    return Reply::failure(500, "The connector couldn't change whether it starts when you log in.");
  return login_start_state();
}

}  // namespace

void add_login_start_routes(Routes& routes) {
  routes.get("/api/start-at-login", {.busy = Busy::never()}, [](Call&) { return login_start_state(); });
  // A web site may not make the connector start with the computer: the window alone.
  routes.post<LoginStartRequest>("/api/start-at-login", {.window_only = true, .busy = Busy::never()},
                                 [](Call&, const LoginStartRequest& body) { return set_login_start(body); });
}

}  // namespace ov::bridge
