#include "bench_bridge.h"
#include "bridge/routes/route_table.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace ov::bench {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Json one_company(const std::string& name, Json ledgers, Json vouchers) {
  return {{"current", name},
          {"companies",
           {{{"name", name},
             {"booksFrom", "20240401"},
             {"startingFrom", "20240401"},
             {"period", {{"from", "20240401"}, {"to", "20250331"}}},
             {"ledgers", std::move(ledgers)},
             {"vouchers", std::move(vouchers)}}}}};
}

BenchBridge::BenchBridge(const char* name, const Json& fixture) {
  std::string dir = (std::filesystem::temp_directory_path() / ("ov-" + std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(dir.data())) std::abort();
  dir_ = dir;
  setenv("LOCALAPPDATA", dir_.c_str(), 1);
  tally_.load_fixture(fixture);
  tally_.start(0);
  Json config = sim::ServiceSimulator::default_config();
  config["requireLogin"] = false;
  service_.set_config(config);
  service_.start(0);
  store_ = std::make_unique<app::Store>(dir_ / "state.json");
  if (!store_->set_tally_port(tally_.port())) std::abort();
}

const app::Environment& environment() {
  static const app::Environment read = app::read_environment();
  return read;
}

BenchBridge::~BenchBridge() {
  if (server_) server_->stop();
  tally_.stop();
  service_.stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bridge::BridgeState& BenchBridge::state() {
  if (!state_) {
    bridge::BridgeOptions options;
    options.environment = environment();
    options.api_base = service_.base_url();
    state_ = std::make_unique<bridge::BridgeState>(*store_, options);
  }
  return *state_;
}

int BenchBridge::serve(bridge::ServerOptions options) {
  server_ = std::make_unique<bridge::BridgeServer>(state(), options);
  bridge::install_routes(*server_);
  port_ = server_->bind("127.0.0.1", 0);
  server_->start();
  return port_;
}

bridge::ServerOptions BenchBridge::without_refresher() {
  bridge::ServerOptions options;
  options.refresher = false;
  return options;
}

}  // namespace ov::bench
