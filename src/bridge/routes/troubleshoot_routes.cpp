#include <chrono>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/routes/route_helpers.h"
#include "bridge/routes/route_table.h"
#include "bridge/routes/troubleshoot_context.h"
#include "diagnosis/tally_health.h"
#include "pipeline/diagnostics_files.h"
#include "pipeline/send.h"
#include "platform/desktop.h"
#include "repair/checks.h"
#include "repair/fixes.h"
#include "repair/library.h"
#include "service/remote_config.h"
#include "util/path_text.h"

namespace ov::bridge {
namespace {

// How long the checks and the fixes wait for a send (or another fix) to finish.
constexpr std::chrono::seconds TROUBLESHOOT_BUSY_WAIT{20};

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

// Is TallyPrime usable now for the connector's company, and if not why. Settles what an
// interrupted send left parked for that company, as a send would before posting anything.
Reply diagnose(Call& call) {
  BridgeState& state = call.state();
  tally::TallyClient client = state.client();
  const pipeline::ConnectionCheck connection = pipeline::connection_check(client);
  state.set_tally_status(TallyStatus{connection.ok, connection.company, client.base_url()});
  if (!connection.ok) {
    const diagnosis::ProbeSnapshot snap = diagnosis::probe(state.tally_host(), state.tally_port(), false);
    return Reply::with_json(Json{{"ok", false}, {"issues", issues_json(connection.issues)}, {"probe", snap.to_json()}});
  }
  const pipeline::CompanyCheck company = pipeline::company_checks(client, state.selected_company(), connection.company);
  std::vector<Issue> issues = company.issues;
  const std::vector<Issue> settled = settle_checked_company(client, state.store(), company);
  issues.insert(issues.end(), settled.begin(), settled.end());
  return Reply::with_json(Json{{"ok", !diagnosis::has_blocker(issues)},
                               {"issues", issues_json(issues)},
                               {"company", company.company},
                               {"pending", state.store().pending_imports(company.company).size()}});
}

Reply open_diagnostics() {
  const std::filesystem::path folder = pipeline::diagnostics_dir();
  if (!platform::shell_open(util::path_to_utf8(folder)))
    return Reply::failure(500, "The diagnostics folder couldn't be opened.");
  return Reply::ok();
}

Reply run_checks(Call& call) {
  repair::LocalSystem system;
  repair::Context ctx = troubleshoot_context(call.state());
  Json report = repair::run_checks(system, ctx).to_json();
  Json answer{{"ok", true}};
  for (const auto& [key, value] : report.items()) answer[key] = value;
  return Reply::with_json(std::move(answer));
}

Reply fix(Call& call, const FixRequest& body) {
  BridgeState& state = call.state();
  repair::LocalSystem system;
  repair::Context ctx = troubleshoot_context(state);
  const repair::FixResult result = repair::apply_fix(system, ctx, body.id, body.params);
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
  routes.post("/api/diagnostics/open", {.busy = Busy::never()}, [](Call&) { return open_diagnostics(); });

  // Checks and fixes start, close and reconfigure TallyPrime: the connector's own window only.
  routes.post("/api/troubleshoot/run",
              {.window_only = true,
               .busy = Busy::tries(TROUBLESHOOT_BUSY_WAIT,
                                   Reply::with_json(Json{{"ok", false},
                                                         {"busy", true},
                                                         {"error", "A send to TallyPrime is running. Run the checks when it finishes."}}))},
              run_checks);
  routes.post<FixRequest>(
      "/api/troubleshoot/fix",
      {.window_only = true,
       .busy = Busy::tries(TROUBLESHOOT_BUSY_WAIT,
                           Reply::with_json(Json{{"ok", false},
                                                 {"busy", true},
                                                 {"message", "A send to TallyPrime is running. Try again when it finishes."}}))},
      fix);

  // Bringing TallyPrime to the front talks to its window, not its gateway: it runs beside a
  // send, which is when a message on TallyPrime's screen holds the send up.
  routes.post("/api/tally/show", {.window_only = true, .busy = Busy::never()}, [](Call& call) {
    repair::LocalSystem system;
    repair::Context ctx = troubleshoot_context(call.state());
    return Reply::with_json(repair::apply_fix(system, ctx, "show_tally", Json::object()).to_json());
  });

  routes.get("/api/troubleshoot/library", {.busy = Busy::never()}, [](Call& call) {
    return Reply::ok(Json{{"groups", repair::library_json(call.state().tally_port())}});
  });
}

}  // namespace ov::bridge
