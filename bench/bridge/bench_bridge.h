#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/server.h"
#include "tools/portable/temp_folder.h"
#include "tools/service_sim/service_sim.h"
#include "tools/tally_sim/tally_sim.h"
#include "util/json.h"

namespace ov::bench {

// Seconds on the steady clock since `start`.
double seconds_since(std::chrono::steady_clock::time_point start);

// The environment of every benchmark's bridge, read once.
const app::Environment& environment();

// A real bridge for the benchmarks: the gateway simulator on `fixture`, the service simulator
// asking for no sign-in, and the store in a new temporary folder that is also the
// application-data folder, so nothing reaches the real one. Everything stops and the folder
// goes when it is destroyed.
class BenchBridge {
 public:
  // `name` names the temporary folder ("ov-NAME-XXXXXX").
  BenchBridge(const char* name, const Json& fixture);
  ~BenchBridge();
  BenchBridge(const BenchBridge&) = delete;
  BenchBridge& operator=(const BenchBridge&) = delete;

  // The bridge's state, made on first use from the store as it is then.
  bridge::BridgeState& state();
  // Serves the state on a free loopback port; returns the port.
  int serve(bridge::ServerOptions options);
  // Options without the refresher, whose probes would mix with the measured calls.
  static bridge::ServerOptions without_refresher();

  int port() const { return port_; }
  // The bridge, once serve() has run.
  bridge::BridgeServer& server() { return *server_; }
  sim::TallySimulator& tally() { return tally_; }
  sim::ServiceSimulator& service() { return service_; }
  app::Store& store() { return *store_; }

 private:
  portable::TempFolder dir_;  // also the application-data folder
  sim::TallySimulator tally_;
  sim::ServiceSimulator service_;
  std::unique_ptr<app::Store> store_;
  std::unique_ptr<bridge::BridgeState> state_;
  std::unique_ptr<bridge::BridgeServer> server_;
  int port_ = 0;
};

}  // namespace ov::bench
