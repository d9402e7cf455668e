#include "bench_bridge.h"

#include <cstdlib>
#include <string>

namespace ov::bench {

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
    options.api_base = service_.base_url();
    state_ = std::make_unique<bridge::BridgeState>(*store_, options);
  }
  return *state_;
}

int BenchBridge::serve(bridge::ServerOptions options) {
  server_ = std::make_unique<bridge::BridgeServer>(state(), options);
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
