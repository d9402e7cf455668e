#include "bench_bridge.h"
#include "bridge/routes/route_table.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace ov::bench {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

BenchBridge::BenchBridge(const char* name, const Json& fixture) : dir_("ov-" + std::string(name) + "-") {
  setenv("LOCALAPPDATA", dir_.path().c_str(), 1);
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
