/*
 * Prepares a bridge whose downloads go to a temporary folder and whose requests to open something
 * are recorded in a list. The recording handler is installed before the base fixture starts and is
 * removed after it has ended. Bridge and test may touch that list from different threads, so both
 * sides take its mutex. Signing in and uploading go through the bridge's own routes, as a client's
 * requests would.
 */
#include "service_fixture.h"

#include "platform/desktop.h"

namespace ov::bridge::testing {

void ServiceRoutesTest::configure(BridgeOptions& options, ServerOptions& server) {
  downloads_ = dir_.path() / "Downloads";
  std::filesystem::create_directories(downloads_);
  options.downloads = downloads_;
  server.max_payload = max_payload_;
}

void ServiceRoutesTest::SetUp() {
  platform::set_open_handler([this](const std::string& target) {
    std::lock_guard<std::mutex> lock(opened_mutex_);
    opened_.push_back(target);
    return open_succeeds_;
  });
  BridgeTest::SetUp();
  // Follows the base set-up because the address contains the port the bridge was given there.
  service_.set_connector_url("http://127.0.0.1:" + std::to_string(port_));
}

void ServiceRoutesTest::TearDown() {
  BridgeTest::TearDown();
  // The handler captures this fixture, so it must not outlive it.
  platform::set_open_handler(nullptr);
}

void ServiceRoutesTest::sign_in() {
  auto r = post("/api/login", Json{{"email", sim::ServiceSimulator::DEMO_EMAIL},
                                   {"password", sim::ServiceSimulator::DEMO_PASSWORD}}.dump());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
}

std::vector<std::string> ServiceRoutesTest::opened() const {
  std::lock_guard<std::mutex> lock(opened_mutex_);
  return opened_;
}

httplib::Result ServiceRoutesTest::upload(const std::string& filename, const std::string& content,
                                          const std::string& field) const {
  httplib::MultipartFormDataItems items{{field, content, filename, "application/pdf"}};
  return client().Post("/api/convert", key(), items);
}

}  // namespace ov::bridge::testing
