#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bridge/bridge_state.h"

namespace ov::app {
class Store;
}

namespace ov::bridge {

class Routes;

// One run of the demo as the bridge's starts use it: simulated peers and a state of its own.
// The bridge knows no simulator; the demo's composition sits above it (src/demo/), and the
// program's main hands it down.
class DemoRun {
 public:
  virtual ~DemoRun() = default;
  // The demo's store, aimed at the simulated TallyPrime.
  virtual app::Store& store() = 0;
  // The demo's application-data folder, apart from the real one: its state, copies and backups.
  virtual std::filesystem::path data_dir() const = 0;
  // Options that aim a bridge at the simulated service.
  virtual BridgeOptions bridge_options() const = 0;
  // Signs `state` in as the simulated service's demo user; a refusal is logged and ignored.
  virtual void sign_in(BridgeState& state) const = 0;
  // The demo's own routes (the sample statement).
  virtual void add_routes(Routes& routes) const = 0;
  // Says once on standard output that TallyPrime is simulated and where things are; with a
  // non-empty `window_address` (the headless demo: the window's address with the key) also that.
  virtual void print_banner(const std::string& window_address) const = 0;
};

// Starts a demo run (throws std::runtime_error when it cannot); empty in a build without the
// demo. Call it only once this copy owns the bridge port: a demo starts on fresh state.
using DemoMaker = std::function<std::unique_ptr<DemoRun>()>;

}  // namespace ov::bridge
