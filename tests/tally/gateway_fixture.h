#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tally/tally_client.h"
#include "tally_sim.h"

namespace ov::tally::testing {

// The trading fixture served by the gateway simulator on a free loopback port.
class GatewayTest : public ::testing::Test {
 protected:
  static constexpr const char* kCompany = "Sharma & Sons Traders";

  void SetUp() override {
    sim.load_fixture_file(sim::TallySimulator::fixture_path("trading"));
    sim.start(0);
  }

  TallyClient client(const std::string& company = "") const {
    return TallyClient("127.0.0.1", sim.port(), 60.0, company);
  }

  // The last request the simulator received.
  sim::LoggedRequest last_request() const {
    auto log = sim.requests();
    EXPECT_FALSE(log.empty());
    return log.empty() ? sim::LoggedRequest{} : log.back();
  }

  sim::TallySimulator sim;
};

}  // namespace ov::tally::testing
