#include <chrono>
#include <optional>
#include <string>

#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/routes/route_helpers.h"
#include "bridge/routes/route_table.h"
#include "bridge/routes/troubleshoot_context.h"
#include "pipeline/diagnostics_files.h"
#include "platform/desktop.h"
#include "repair/library.h"
#include "service/remote_config.h"
#include "util/path_text.h"

namespace ov::bridge {
namespace {

// How long the checks and the fixes wait for a send (or another fix) to finish.
constexpr std::chrono::seconds TROUBLESHOOT_BUSY_WAIT{20};

// The busy policy of the checks and the fixes: wait for the send, else answer
// {"ok": false, "busy": true} with `text` as the reply's `key`.
Busy behind_a_send(const char* key, const char* text) {
  return Busy::tries(TROUBLESHOOT_BUSY_WAIT, Reply::with_json(Json{{"ok", false}, {"busy", true}, {key, text}}));
}

using diagnosis::Issue;

// The body of /api/troubleshoot/fix: the fix's id and its parameters.
struct FixRequest {
  std::string id;
  Json params;

  static const Body& schema() {
    static const Body body{required("id", Type::text()), optional("params", Type::object(), Json::object())};
    return body;
  }
  static FixRequest read(const Json& checked) { return {checked["id"].get<std::string>(), checked["params"]}; }
};

Json issues_json(const std::vector<Issue>& issues) {
  Json out = Json::array();
  for (const auto& i : issues) out.push_back(i.to_json());
  return out;
}

// Is TallyPrime usable now for the connector's company, and if not why.
Reply diagnose(Call& call) {
  const TroubleshootCall troubleshoot(call.state());
  const jobs::DiagnoseOutcome outcome = jobs::diagnose(troubleshoot.context());
  if (!outcome.reachable)
    return Reply::with_json(Json{{"ok", false}, {"issues", issues_json(outcome.issues)}, {"probe", outcome.probe->to_json()}});
  return Reply::with_json(Json{{"ok", outcome.usable()},
                               {"issues", issues_json(outcome.issues)},
                               {"company", outcome.company},
                               {"pending", outcome.pending}});
}

// The computer as the troubleshooter reaches it, with the run's folders and clock.
repair::LocalSystem local_system(const BridgeState& state) {
  return repair::LocalSystem(state.environment().data_dir, state.clock());
}

Reply open_diagnostics(const BridgeState& state) {
  const std::filesystem::path folder = pipeline::diagnostics_dir(state.environment().data_dir);
  if (!platform::shell_open(util::path_to_utf8(folder)))
    return Reply::failure(500, "The diagnostics folder couldn't be opened.");
  return Reply::ok();
}

Reply run_checks(Call& call) {
  repair::LocalSystem system = local_system(call.state());
  const TroubleshootCall troubleshoot(call.state());
  Json report = jobs::run_troubleshooting(system, troubleshoot.context()).to_json();
  Json answer{{"ok", true}};
  for (const auto& [key, value] : report.items()) answer[key] = value;
  return Reply::with_json(std::move(answer));
}

Reply fix(Call& call, const FixRequest& body) {
  BridgeState& state = call.state();
  repair::LocalSystem system = local_system(state);
  const TroubleshootCall troubleshoot(state);
  const repair::FixResult result = jobs::apply_troubleshooting_fix(system, troubleshoot.context(), body.id, body.params);
  // The status bar shows what the fix did at once, not at the refresher's next pass.
  try {
    state.tally_state(true);
  } catch (...) {
  }
  return Reply::with_json(result.to_json());
}

}  // namespace

void add_troubleshoot_routes(Routes& routes) {
  routes.post("/api/tally/diagnose", guarded_job(), diagnose);
  routes.post("/api/diagnostics/open", {.busy = Busy::never()}, [](Call& call) { return open_diagnostics(call.state()); });

  // Checks and fixes start, close and reconfigure TallyPrime: the connector's own window only.
  routes.post("/api/troubleshoot/run",
              {.window_only = true,
               .busy = behind_a_send("error", "A send to TallyPrime is running. Run the checks when it finishes.")},
              run_checks);
  routes.post<FixRequest>(
      "/api/troubleshoot/fix",
      {.window_only = true, .busy = behind_a_send("message", "A send to TallyPrime is running. Try again when it finishes.")},
      fix);

  // Bringing TallyPrime to the front talks to its window, not its gateway: it runs beside a
  // send, which is when a message on TallyPrime's screen holds the send up.
  routes.post("/api/tally/show", {.window_only = true, .busy = Busy::never()}, [](Call& call) {
    repair::LocalSystem system = local_system(call.state());
    const TroubleshootCall troubleshoot(call.state());
    return Reply::with_json(
        jobs::apply_troubleshooting_fix(system, troubleshoot.context(), "show_tally", Json::object()).to_json());
  });

  routes.get("/api/troubleshoot/library", {.busy = Busy::never()}, [](Call& call) {
    return Reply::ok(Json{{"groups", repair::library_json(call.state().tally_port())}});
  });
}

}  // namespace ov::bridge
