#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "bridge/demo_run.h"
#include "cli/commands.h"

namespace ov::demo {

// The folder the demo keeps as its application data instead of the user's own: the
// "OrdovanTallyConnector-demo" folder in XDG_CACHE_HOME, else in ~/.cache, else in the
// temporary folder.
std::filesystem::path demo_data_root();

// The simulated peers and the state of one demo run, for trying the main road without
// TallyPrime; the headless demo and the desktop program's demo both stand on it.
class DemoSession final : public bridge::DemoRun {
 public:
  // Moves the application data to demo_data_root() (so nothing touches the real one), forgets
  // an earlier demo's state (the simulated books start afresh too), loads the trading company
  // and starts the gateway and service simulators (no sign-in required) on free loopback
  // ports. Throws std::runtime_error when any of that fails. Make it only once this copy owns
  // the bridge port, or it would wipe a running demo's state.
  DemoSession();
  ~DemoSession() override;
  DemoSession(const DemoSession&) = delete;
  DemoSession& operator=(const DemoSession&) = delete;

  app::Store& store() override;
  std::filesystem::path data_dir() const override;
  bridge::BridgeOptions bridge_options() const override;
  void sign_in(bridge::BridgeState& state) const override;
  // GET /api/demo/statement: the sample statement's Smart Data, for the window to load.
  void add_routes(bridge::Routes& routes) const override;
  void print_banner(const std::string& window_address) const override;

 private:
  struct Peers;
  std::unique_ptr<Peers> peers_;
};

// The demo for the program's starts, and for the command line's.
bridge::DemoMaker demo_maker();
cli::DemoGatewayMaker demo_gateway_maker();

// A simulated TallyPrime with the trading company, on a free loopback port while it lives:
// the command line's demo.
class DemoGateway final : public cli::DemoGateway {
 public:
  DemoGateway();
  ~DemoGateway() override;
  DemoGateway(const DemoGateway&) = delete;
  DemoGateway& operator=(const DemoGateway&) = delete;
  int port() const override;

 private:
  struct Simulator;
  std::unique_ptr<Simulator> simulator_;
};

}  // namespace ov::demo
