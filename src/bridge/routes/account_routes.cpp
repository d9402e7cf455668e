#include <string>

#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/refresher.h"
#include "bridge/routes/route_table.h"
#include "service/account.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

// The body of /api/login; the e-mail is trimmed, the password kept as typed.
struct LoginRequest {
  std::string email;
  std::string password;

  static const Body& schema() {
    static const Body body{required("email", Type::text()), required("password", Type::text())};
    return body;
  }
  static LoginRequest read(const Json& checked) {
    return {std::string(util::trim(checked["email"].get<std::string>())), checked["password"].get<std::string>()};
  }
};

int status_of(service::BrowserStart::Outcome outcome) {
  using Outcome = service::BrowserStart::Outcome;
  switch (outcome) {
    case Outcome::started: return 200;
    case Outcome::unreachable: return 502;
    case Outcome::unsupported: return 501;
    case Outcome::browser_failed: return 500;
  }
  return 500;
}

// The page the user's browser shows at the end of a browser sign-in. Only the connector's own
// texts go into it.
std::string landing_page(const std::string& heading, const std::string& paragraph) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Ordovan</title></head>"
         "<body style=\"font-family:Segoe UI,system-ui,sans-serif;display:grid;place-content:center;"
         "min-height:100vh;margin:0;text-align:center;color:#0f172a;background:#f1f5f9\"><div><h1>" +
         heading + "</h1><p>" + paragraph + "</p></div></body></html>";
}

Reply landing_reply(const service::BrowserFinish& finish) {
  if (finish.signed_in)
    return Reply::page(landing_page("You're signed in", "Return to the Ordovan Connector &mdash; this tab can be closed."),
                       "text/html; charset=utf-8");
  return Reply::page(landing_page("Sign-in failed", finish.explanation), "text/html; charset=utf-8", 400);
}

}  // namespace

void add_account_refresh(Refresher& refresher) {
  BridgeState& state = refresher.state();
  refresher.set_content_step([&state] { state.account().refresh_content(); });
  refresher.set_session_step([&state] { state.account().recheck_session(); });
}

// None of these takes the busy lock: they talk to the service, never to TallyPrime.
void add_account_routes(Routes& routes) {
  routes.post<LoginRequest>("/api/login", {.busy = Busy::never()}, [](Call& call, const LoginRequest& body) {
    auto error = call.state().account().login(body.email, body.password);
    return error ? Reply::failure(401, *error) : Reply::ok();
  });

  routes.post("/api/logout", {.busy = Busy::never()}, [](Call& call) {
    call.state().account().logout();
    return Reply::ok();
  });

  routes.post("/api/login/google/start", {.busy = Busy::never()}, [](Call& call) {
    service::BrowserStart start = call.state().account().start_browser_sign_in();
    if (start.outcome == service::BrowserStart::Outcome::started) return Reply::ok(Json{{"url", start.url}});
    Json extra = Json::object();
    if (start.outcome == service::BrowserStart::Outcome::unsupported) extra["code"] = "google_unsupported";
    return Reply::failure(status_of(start.outcome), start.error, extra);
  });

  // Outside /api/ and without the key: the user's browser, not the window, lands here. The
  // code is worth nothing without the verifier this process holds.
  routes.get("/auth/connector", {.busy = Busy::never()}, [](Call& call) {
    return landing_reply(call.state().account().finish_browser_sign_in(call.query("code")));
  });

  // From memory: the refresher keeps the content warm.
  routes.get("/api/content", {.busy = Busy::never()}, [](Call& call) { return Reply::with_json(call.state().account().content()); });
}

}  // namespace ov::bridge
