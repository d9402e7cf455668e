#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "bridge_fixture.h"

namespace ov::bridge::testing {

// The bridge against the service simulator, with its Downloads folder in the test's folder and
// the opening of browsers and folders recorded instead of done.
class ServiceRoutesTest : public BridgeTest {
 protected:
  void configure(BridgeOptions& options, ServerOptions& server) override;
  void SetUp() override;
  void TearDown() override;

  // Signs in through the bridge with the simulator's demo account.
  void sign_in();
  // What the bridge asked the system to open, oldest first.
  std::vector<std::string> opened() const;
  // A multipart upload of `content` as the field `field` named `filename`.
  httplib::Result upload(const std::string& filename, const std::string& content = "%PDF-1.4\n%%EOF\n",
                         const std::string& field = "file") const;

  std::filesystem::path downloads_;
  size_t max_payload_ = size_t(64) << 20;
  bool open_succeeds_ = true;

 private:
  mutable std::mutex opened_mutex_;
  std::vector<std::string> opened_;
};

}  // namespace ov::bridge::testing
