// The bridge's listening socket queues a burst of new connections instead of turning them
// away while no worker takes them (a refused or dropped handshake costs the browser a second
// or an error).
#include <chrono>
#include <vector>

#include "bridge_fixture.h"
#include "tools/portable/socket.h"

namespace ov::bridge::testing {
namespace {

using BridgeListenQueue = BridgeTest;

TEST_F(BridgeListenQueue, ABoundBridgeQueuesABurstOfConnectionsBeforeItServes) {
  ServerOptions options;
  options.refresher = false;
  BridgeServer idle(*state_, options);
  const int port = idle.bind("127.0.0.1", 0);  // bound and listening, but nothing accepts yet
  constexpr int BURST = 200;
  std::vector<portable::Socket> waiting;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < BURST; ++i) {
    waiting.push_back(portable::Socket::connect_loopback(port));
    ASSERT_TRUE(waiting.back().valid()) << "connection " << i + 1 << " was refused";
  }
  // A narrow queue drops the handshakes beyond it, and each of those waits out a retry.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace ov::bridge::testing
