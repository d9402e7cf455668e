#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "bridge/bridge_state.h"

namespace ov::app {
class Store;
}

namespace ov::bridge {

class Routes;

// What --demo may be told on the command line.
struct DemoOptions {
  int port = 0;  // the bridge's port; 0 means BRIDGE_PORT
};

// The folder the demo keeps as its application data instead of the user's own: the
// "OrdovanTallyConnector-demo" folder in XDG_CACHE_HOME, else in ~/.cache, else in the
// temporary folder.
std::filesystem::path demo_data_root();

// The simulated peers and the state of one demo run, for trying the main road without
// TallyPrime; the headless demo and the desktop program's demo both stand on it.
class DemoSession {
 public:
  // Moves the application data to demo_data_root() (so nothing touches the real one), forgets
  // an earlier demo's state (the simulated books start afresh too), loads the trading company
  // and starts the gateway and service simulators (no sign-in required) on free loopback
  // ports. Throws std::runtime_error when any of that fails. Make it only once this copy owns
  // the bridge port, or it would wipe a running demo's state.
  DemoSession();
  ~DemoSession();
  DemoSession(const DemoSession&) = delete;
  DemoSession& operator=(const DemoSession&) = delete;

  // The demo's store, aimed at the simulated TallyPrime.
  app::Store& store();
  // Options that aim a bridge at the simulated service.
  BridgeOptions bridge_options() const;
  // Signs `state` in as the simulated service's demo user, so that its history offers the
  // converted sample; a refusal is logged and otherwise ignored.
  void sign_in(BridgeState& state) const;
  // GET /api/demo/statement: the sample statement's Smart Data, for the window to load.
  static void add_routes(Routes& routes);
  // Says once on standard output that TallyPrime is simulated and where things are; with a
  // non-empty `window_address` (the headless demo) also the window's address with the key.
  void print_banner(const std::string& window_address) const;

 private:
  struct Peers;
  std::unique_ptr<Peers> peers_;
};

// The headless demo: a DemoSession served by the bridge in the foreground, printing the
// window's address with this run's key. Returns the exit code.
int run_demo(const DemoOptions& options);

}  // namespace ov::bridge
