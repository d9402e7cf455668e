#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/store.h"
#include "bridge/bridge_state.h"
#include "util/clock.h"
#include "bridge/frame/server.h"
#include "tools/portable/temp_folder.h"
#include "tools/service_sim/service_sim.h"
#include "tools/tally_sim/tally_sim.h"

namespace ov::bridge::testing {

// A folder under the system's temporary folder, removed with the object.
class TempDir : public portable::TempFolder {
 public:
  TempDir() : portable::TempFolder("ov-bridge-") {}
};

// The environment of every test bridge: this run's key, the site's origins and base, read once.
const app::Environment& environment();

// A real bridge on a free loopback port, with its store in a temporary folder, the service
// simulator as the remote service, the gateway simulator as TallyPrime (its port in the
// store) and a manual clock. The refresher does not run unless a test starts it.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers extra routes before the bridge binds (test routes for the frame).
  virtual void add_routes(Routes&) {}
  // Changes the bridge's options before it is made.
  virtual void configure(BridgeOptions&, ServerOptions&) {}

  // A client of the bridge; requests carry only the headers given.
  httplib::Client client() const;
  // The header with this run's local key.
  static httplib::Headers key();
  httplib::Result get(const std::string& path, const httplib::Headers& headers = key()) const;
  httplib::Result post(const std::string& path, const std::string& body, const httplib::Headers& headers = key()) const;
  // The JSON body of a result (fails the test when it is not JSON).
  static Json json_of(const httplib::Result& r);

  TempDir dir_;
  // Its calendar starts at the system's: the statements' dates are judged against today.
  std::shared_ptr<util::ManualClock> clock_ = std::make_shared<util::ManualClock>(1000.0, util::SystemClock().unix_seconds());
  sim::ServiceSimulator service_;
  sim::TallySimulator tally_;
  std::unique_ptr<app::Store> store_;
  std::unique_ptr<BridgeState> state_;
  std::unique_ptr<BridgeServer> server_;
  int port_ = 0;
};

}  // namespace ov::bridge::testing
