#include "bridge_fixture.h"

#include <cstdlib>

#include "app/config.h"
#include "bridge/routes/route_table.h"

namespace ov::bridge::testing {

const app::Environment& environment() {
  static const app::Environment read = app::read_environment();
  return read;
}

void BridgeTest::SetUp() {
  service_.start(0);
  tally_.load_fixture_file(sim::TallySimulator::fixture_path("trading"));
  tally_.start(0);
  store_ = std::make_unique<app::Store>(dir_.path() / "state.json");
  EXPECT_TRUE(store_->set_tally_port(tally_.port()));

  BridgeOptions options;
  options.environment = environment();
  options.environment.data_dir = dir_.path();  // beside the store: diagnostics copies and backups
  options.api_base = service_.base_url();
  options.config_timeout = std::chrono::milliseconds(1500);
  options.clock = clock_;
  ServerOptions server_options;
  server_options.refresher = false;
  configure(options, server_options);
  state_ = std::make_unique<BridgeState>(*store_, options);

  server_ = std::make_unique<BridgeServer>(*state_, server_options);
  install_routes(*server_);
  add_routes(server_->routes());
  port_ = server_->bind("127.0.0.1", 0);
  server_->start();
}

void BridgeTest::TearDown() {
  tally_.clear_faults();
  service_.clear_faults();
  server_->stop();
  tally_.stop();
  service_.stop();
}

httplib::Client BridgeTest::client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(std::chrono::seconds(5));
  // Generous: the largest bodies take a while in a sanitizer build on a small machine, and a
  // bridge that hangs is still caught.
  c.set_read_timeout(std::chrono::seconds(300));
  return c;
}

httplib::Headers BridgeTest::key() { return {{"X-OV-Local-Key", environment().local_key}}; }

httplib::Result BridgeTest::get(const std::string& path, const httplib::Headers& headers) const {
  return client().Get(path, headers);
}

httplib::Result BridgeTest::post(const std::string& path, const std::string& body, const httplib::Headers& headers) const {
  return client().Post(path, headers, body, "application/json");
}

Json BridgeTest::json_of(const httplib::Result& r) {
  EXPECT_TRUE(r) << "no answer";
  if (!r) return Json();
  Json j = Json::parse(r->body, nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << "not JSON: " << r->body;
  return j;
}

}  // namespace ov::bridge::testing
