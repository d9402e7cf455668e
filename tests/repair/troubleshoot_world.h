#pragma once

#include <string>

#include "repair/fake_system.h"
#include "tally/tally_client.h"
#include "tally_sim.h"

namespace ov::repair::testing {

// What the checks' and the fixes' tests stand on: a made-up computer `sys` (a FakeSystem or
// one derived from it) with TallyPrime installed at the fake's paths, the gateway simulator
// serving the trading company, and the connector's port and company. Each test's world adds
// the records its Context reads and writes.
template <class Sys>
struct TroubleshootWorld {
  Sys sys;
  sim::TallySimulator gateway;

  int port = 9000;        // the connector's port
  std::string selected;   // the connector's company

  // TallyPrime installed with `ini` as its tally.ini, not open.
  explicit TroubleshootWorld(const std::string& ini) {
    gateway.load_fixture_file(sim::TallySimulator::fixture_path("trading"));
    gateway.start(0);
    sys.add_file(FAKE_TALLY_EXE, "MZ");
    sys.add_file(FAKE_TALLY_INI, ini);
  }

  // The Context's client factory: whatever port the connector believes in, its requests reach
  // the simulator.
  auto gateway_clients() const {
    return [gateway_port = gateway.port()](int, const std::string& company) {
      return tally::TallyClient("127.0.0.1", gateway_port, 10.0, company);
    };
  }
};

}  // namespace ov::repair::testing
