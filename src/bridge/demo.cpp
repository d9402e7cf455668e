#include "bridge/demo.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/log.h"
#include "bridge/frame/router.h"
#include "bridge/frame/server.h"
#include "ov/build_config.h"
#include "platform/environment.h"
#include "service/account.h"
#include "tools/service_sim/service_sim.h"
#include "tools/tally_sim/tally_sim.h"
#include "util/path_text.h"

namespace ov::bridge {
namespace {

constexpr const char* DEMO_FOLDER = "OrdovanTallyConnector-demo";
constexpr const char* DEMO_FIXTURE = "trading";

// The simulated books start afresh at every start, so the records of what an earlier demo
// sent (and what it left parked) must go too, or every row would show as sent already.
void forget_earlier_demo_state(const std::filesystem::path& state_file) {
  std::error_code ec;
  std::filesystem::remove(state_file, ec);
  std::filesystem::remove(std::filesystem::path(state_file).concat(".tmp"), ec);
}

std::filesystem::path sample_statement_path() {
  return std::filesystem::path(ov::build::SOURCE_DIR) / "samples" / "statement.json";
}

// GET /api/demo/statement: the sample statement's Smart Data, for the window to load in a demo.
void add_demo_routes(Routes& routes) {
  routes.get("/api/demo/statement", {.busy = Busy::never()}, [](Call&) {
    std::ifstream in(sample_statement_path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && text.empty()) return Reply::failure(404, "The sample statement is not there.");
    return Reply::page(std::move(text), "application/json");
  });
}

Json demo_config(const std::string& service_base) {
  Json config = sim::ServiceSimulator::default_config();
  config["apiBase"] = service_base;
  config["requireLogin"] = false;
  config["message"] = "Demo: this connector is talking to a simulated TallyPrime.";
  return config;
}

void print_banner(const sim::TallySimulator& tally, const std::filesystem::path& data_dir, const std::string& root) {
  std::cout << "DEMO MODE: this connector talks to a simulated TallyPrime, not to a real one.\n"
            << "  simulated TallyPrime gateway  " << tally.base_url() << "  (company \u201c"
            << tally.current_company() << "\u201d)\n"
            << "  gateway faults               " << tally.control_base_url() << "/faults\n"
            << "  demo state and copies        " << data_dir.string() << "\n"
            << "  sample statement             " << sample_statement_path().string() << "  (GET /api/demo/statement)\n"
            << "Open the connector's window in a browser:\n"
            << root << "?k=" << app::LOCAL_KEY() << std::endl;
}

}  // namespace

std::filesystem::path demo_data_root() {
  if (auto cache = platform::environment_path("XDG_CACHE_HOME")) return *cache / DEMO_FOLDER;
  if (auto home = platform::environment_path("HOME")) return *home / ".cache" / DEMO_FOLDER;
  return std::filesystem::temp_directory_path() / DEMO_FOLDER;
}

int run_demo(const DemoOptions& options) {
  set_log_level(LogLevel::info);
  // Before anything reads the application-data folder: the demo never touches the real one.
  const std::filesystem::path root = demo_data_root();
  if (!platform::set_environment_variable("LOCALAPPDATA", util::path_to_utf8(root))) {
    std::cerr << app::APP_NAME << ": cannot keep the demo apart from the real settings.\n";
    return 1;
  }
  const std::filesystem::path state_file = app::state_file();
  forget_earlier_demo_state(state_file);

  sim::TallySimulator tally;
  sim::ServiceSimulator service;
  try {
    tally.load_fixture_file(sim::TallySimulator::fixture_path(DEMO_FIXTURE));
    tally.start(0, 0);
    service.start(0);
  } catch (const std::exception& e) {
    std::cerr << app::APP_NAME << ": the simulated peers did not start: " << e.what() << "\n";
    return 1;
  }
  service.set_config(demo_config(service.base_url()));
  service.add_converted_sample("KCB-statement-Jul-Sep-2024.pdf");

  app::Store store(state_file);
  if (!store.set_tally_port(tally.port())) {
    std::cerr << app::APP_NAME << ": the demo cannot save its state: " << store.save_error() << "\n";
    return 1;
  }
  BridgeOptions bridge_options;
  bridge_options.api_base = service.base_url();
  BridgeState state(store, bridge_options);
  // Signed in as the simulated service's demo user, so that the history offers the sample.
  if (auto refused = state.account().login(sim::ServiceSimulator::DEMO_EMAIL, sim::ServiceSimulator::DEMO_PASSWORD))
    log_warning("the demo could not sign in to the simulated service: " + *refused);
  BridgeServer server(state);
  add_demo_routes(server.routes());
  const std::string host(app::BRIDGE_HOST);
  const int port = options.port > 0 ? options.port : app::BRIDGE_PORT;
  try {
    server.bind(host, port);
  } catch (const std::exception& e) {
    std::cerr << app::APP_NAME << ": " << e.what() << " (is another copy running? try --port N)\n";
    return 1;
  }
  const std::string address = "http://" + host + ":" + std::to_string(server.port()) + "/";
  log_info("demo bridge listening on " + address + ", UI files from " + state.webui_dir().string());
  print_banner(tally, state_file.parent_path(), address);
  server.run();
  return 0;
}

}  // namespace ov::bridge
