#include "demo/demo_session.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/config.h"
#include "app/resources.h"
#include "app/store.h"
#include "bridge/frame/log.h"
#include "bridge/frame/router.h"
#include "ov/build_config.h"
#include "platform/environment.h"
#include "service/account.h"
#include "tools/service_sim/service_sim.h"
#include "tools/tally_sim/tally_sim.h"
#include "util/path_text.h"

namespace ov::demo {
namespace {

using bridge::Busy;
using bridge::Call;
using bridge::Reply;

constexpr const char* DEMO_FOLDER = "OrdovanTallyConnector-demo";

// The simulated books start afresh at every start, so everything an earlier demo kept (the
// records of what it sent, what it left parked, its copies) must go too, or every row would
// show as sent already. Returns why the folder could not be cleared; nothing when it is empty.
std::optional<std::string> clear_earlier_demo(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) return std::nullopt;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code removing;
    std::filesystem::remove_all(entry.path(), removing);
    if (removing) return entry.path().string() + ": " + removing.message();
  }
  if (ec) return folder.string() + ": " + ec.message();
  return std::nullopt;
}

// An installed program keeps the demo's files in "demo" beside itself.
std::filesystem::path sample_statement_path() {
  return app::resource_path("demo/statement.json", std::filesystem::path(build::SOURCE_DIR) / "samples" / "statement.json");
}
std::filesystem::path trading_fixture_path() { return app::resource_path("demo/trading.json", sim::TallySimulator::fixture_path("trading")); }

Json demo_config(const std::string& service_base) {
  Json config = sim::ServiceSimulator::default_config();
  config["apiBase"] = service_base;
  config["requireLogin"] = false;
  config["message"] = "Demo: this connector is talking to a simulated TallyPrime.";
  return config;
}

std::filesystem::path demo_state_file() {
  // Before anything reads the application-data folder: the demo never touches the real one.
  if (!platform::set_environment_variable("LOCALAPPDATA", util::path_to_utf8(demo_data_root())))
    throw std::runtime_error("cannot keep the demo apart from the real settings");
  std::filesystem::path state_file = demo_data_root() / app::APP_DATA_FOLDER / app::STATE_FILE_NAME;
  if (std::optional<std::string> failure = clear_earlier_demo(state_file.parent_path()))
    throw std::runtime_error("the demo starts only on a fresh folder, and the earlier demo's records cannot be removed (" +
                             *failure + "). Close any other copy of the demo, or remove that folder by hand.");
  return state_file;
}

// The demo's TallyPrime folder beside its state: a stand-in tally.exe (never run: the
// TallyPrime the demo talks to is the simulator) and a tally.ini with the connection on at the
// simulated gateway's port, laid out afresh at every start, so the troubleshooter's checks and
// fixes of tally.ini work on real files. Returns the stand-in's path.
std::filesystem::path lay_out_demo_tally(int port) {
  const std::filesystem::path folder = demo_data_root() / "TallyPrime";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream(folder / "tally.exe", std::ios::binary | std::ios::trunc) << "The demo's stand-in for TallyPrime's program.\r\n";
  std::ofstream(folder / "tally.ini", std::ios::binary | std::ios::trunc)
      << "; The demo's stand-in for TallyPrime's settings\r\n[Tally]\r\nUser TDL = Yes\r\nClient Server = Both\r\n"
      << "ServerPort = " << port << "\r\n";
  if (!std::filesystem::is_regular_file(folder / "tally.ini", ec))
    throw std::runtime_error("the demo cannot lay out its TallyPrime folder in " + folder.string());
  return folder / "tally.exe";
}

}  // namespace

struct DemoSession::Peers {
  std::filesystem::path state_file = demo_state_file();
  sim::TallySimulator tally;
  sim::ServiceSimulator service;
  std::unique_ptr<app::Store> store;
};

std::filesystem::path demo_data_root() {
  if (auto cache = platform::environment_path("XDG_CACHE_HOME")) return *cache / DEMO_FOLDER;
  if (auto home = platform::environment_path("HOME")) return *home / ".cache" / DEMO_FOLDER;
  return std::filesystem::temp_directory_path() / DEMO_FOLDER;
}

DemoSession::DemoSession() : peers_(std::make_unique<Peers>()) {
  try {
    peers_->tally.load_fixture_file(trading_fixture_path().string());
    peers_->tally.start(0, 0);
    peers_->service.start(0);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the simulated peers did not start: ") + e.what());
  }
  peers_->service.set_config(demo_config(peers_->service.base_url()));
  peers_->service.add_converted_sample("KCB-statement-Jul-Sep-2024.pdf");
  peers_->store = std::make_unique<app::Store>(peers_->state_file);
  app::SaveStatus saved = peers_->store->set_tally_port(peers_->tally.port());
  if (saved) saved = peers_->store->set_tally_exe(util::path_to_utf8(lay_out_demo_tally(peers_->tally.port())));
  if (!saved) throw std::runtime_error("the demo cannot save its state: " + saved.error());
}

DemoSession::~DemoSession() = default;

app::Store& DemoSession::store() { return *peers_->store; }

std::filesystem::path DemoSession::data_dir() const { return peers_->state_file.parent_path(); }

bridge::BridgeOptions DemoSession::bridge_options() const {
  bridge::BridgeOptions options;
  options.api_base = peers_->service.base_url();
  return options;
}

void DemoSession::sign_in(bridge::BridgeState& state) const {
  if (auto refused = state.account().login(sim::ServiceSimulator::DEMO_EMAIL, sim::ServiceSimulator::DEMO_PASSWORD))
    bridge::log_warning("the demo could not sign in to the simulated service: " + *refused);
}

void DemoSession::add_routes(bridge::Routes& routes) const {
  routes.get("/api/demo/statement", {.busy = Busy::never()}, [](Call&) {
    std::ifstream in(sample_statement_path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && text.empty()) return Reply::failure(404, "The sample statement is not there.");
    return Reply::page(std::move(text), "application/json");
  });
}

void DemoSession::print_banner(const std::string& window_address) const {
  const sim::TallySimulator& tally = peers_->tally;
  std::cout << "DEMO MODE: this connector talks to a simulated TallyPrime, not to a real one.\n"
            << "  simulated TallyPrime gateway  " << tally.base_url() << "  (company \u201c"
            << tally.current_company() << "\u201d)\n"
            << "  gateway faults               " << tally.control_base_url() << "/faults\n"
            << "  simulated service            " << peers_->service.base_url() << "  (control under /_sim/)\n"
            << "  demo state and copies        " << peers_->state_file.parent_path().string() << "\n"
            << "  TallyPrime folder (stand-in)  " << (demo_data_root() / "TallyPrime").string() << "\n"
            << "  sample statement             " << sample_statement_path().string() << "  (GET /api/demo/statement)\n";
  if (!window_address.empty())
    std::cout << "Open the connector's window in a browser:\n" << window_address << "\n";
  std::cout << std::flush;
}

bridge::DemoMaker demo_maker() {
  return []() -> std::unique_ptr<bridge::DemoRun> { return std::make_unique<DemoSession>(); };
}

cli::DemoGatewayMaker demo_gateway_maker() {
  return []() -> std::unique_ptr<cli::DemoGateway> { return std::make_unique<DemoGateway>(); };
}

struct DemoGateway::Simulator {
  sim::TallySimulator tally;
};

DemoGateway::DemoGateway() : simulator_(std::make_unique<Simulator>()) {
  simulator_->tally.load_fixture_file(trading_fixture_path().string());
  simulator_->tally.start(0, -1);
}

DemoGateway::~DemoGateway() = default;

int DemoGateway::port() const { return simulator_->tally.port(); }

}  // namespace ov::demo
