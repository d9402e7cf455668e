#pragma once

#include <filesystem>

namespace ov::bridge {

// What --demo may be told on the command line.
struct DemoOptions {
  int port = 0;  // the bridge's port; 0 means BRIDGE_PORT
};

// The folder the demo keeps as its application data instead of the user's own: the
// "OrdovanTallyConnector-demo" folder in XDG_CACHE_HOME, else in ~/.cache, else in the
// temporary folder.
std::filesystem::path demo_data_root();

// The connector against simulated peers, for trying the main road without TallyPrime: starts
// the gateway simulator with the trading company and the service simulator (no sign-in
// required) in this process on free loopback ports, keeps its state in demo_data_root() (a
// fresh state at every start, since the simulated books start afresh too), and serves the
// bridge in the foreground, with GET /api/demo/statement serving the sample statement's Smart
// Data for the window to load. Prints once on standard output that TallyPrime is simulated and
// the window's address with this run's key. Returns the exit code.
int run_demo(const DemoOptions& options);

}  // namespace ov::bridge
