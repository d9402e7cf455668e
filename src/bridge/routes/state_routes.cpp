#include <string>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/frame/static_files.h"
#include "bridge/routes/route_table.h"
#include "service/remote_config.h"
#include "tally/exchange_watch.h"

namespace ov::bridge {
namespace {

Json member_or(const Json& config, const char* name, const Json& fallback) {
  auto it = config.find(name);
  return it == config.end() ? fallback : *it;
}

std::string version_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return "";
}

// The configuration members the window reads, with their defaults for a missing member.
Json window_config(const Json& config) {
  return Json{{"enabled", member_or(config, "enabled", true)},
              {"requireLogin", member_or(config, "requireLogin", true)},
              {"minVersion", member_or(config, "minVersion", "1.0.0")},
              {"latestVersion", member_or(config, "latestVersion", std::string(app::VERSION))},
              {"downloadUrl", member_or(config, "downloadUrl", "/tally-connector")},
              {"message", member_or(config, "message", "")},
              {"apiBase", member_or(config, "effectiveApiBase", "")}};
}

// Reads memory only: never the network, TallyPrime, the busy lock or a file.
// The body of /api/state/notice/dismiss: the notice as the window showed it, so a newer one
// is not dismissed unseen.
struct NoticeBody {
  std::string notice;

  static const Body& schema() {
    static const Body body{required("notice", Type::text())};
    return body;
  }
  static NoticeBody read(const Json& checked) { return {checked["notice"].get<std::string>()}; }
};

Reply state_reply(BridgeState& state) {
  Json config = state.config_snapshot();
  if (!config.is_object() || config.empty()) config = service::DEFAULT_STATE_CONFIG();

  app::SessionView session = state.store().session_view();
  const std::optional<Json>& user = session.user;
  bool has_user = user && !user->is_null() && !(user->is_object() && user->empty());
  bool logged_in = session.has_token && has_user;

  const BridgeState::ProbedStatus probe = state.probed_tally_status();
  Json tally = probe.status.to_json();
  tally["checking"] = !probe.probed;
  tally["working"] = state.busy().held();
  // Held up mid-exchange: the last probe's "reachable" no longer tells the truth.
  tally["stalled"] = tally::exchange_stalled();
  tally["selected"] = state.selected_company();

  return Reply::with_json(Json{{"version", std::string(app::VERSION)},
                               {"brand", std::string(app::BRAND_NAME)},
                               {"config", window_config(config)},
                               {"updateRequired", service::update_required(version_text(member_or(config, "minVersion", "1.0.0")))},
                               {"loggedIn", logged_in},
                               {"user", user ? *user : Json()},
                               {"tally", tally},
                               // A failing save, for as long as saves fail; a damaged file
                               // found at the start, until the user has read it.
                               {"storeError", session.save_error},
                               {"storeNotice", state.store_notice()}});
}

}  // namespace

void add_state_routes(Routes& routes) {
  routes.get("/api/state", {.busy = Busy::never()}, [](Call& call) { return state_reply(call.state()); });

  // The damaged-file notice read: told once.
  routes.post<NoticeBody>("/api/state/notice/dismiss", {.busy = Busy::never()}, [](Call& call, const NoticeBody& body) {
    call.state().dismiss_store_notice(body.notice);
    return Reply::ok();
  });

  // Outside /api/ on purpose: a second copy of the program, which cannot know this copy's
  // key, uses it to raise the running window. It exposes nothing.
  routes.get("/show", {.busy = Busy::never()}, [](Call& call) {
    call.state().show();
    return Reply::ok();
  });

  routes.get("/", {.busy = Busy::never()}, [](Call& call) {
    BridgeState& state = call.state();
    return index_page(state.webui_dir(), std::string(app::VERSION) + "-" + state.asset_stamp());
  });
}

}  // namespace ov::bridge
