#include <gtest/gtest.h>

#include <chrono>

#include "diagnosis/tally_health.h"
#include "platform/system.h"
#include "tools/portable/socket.h"

namespace ov::diagnosis {
namespace {

// A TCP socket bound to a free loopback port; listening unless told otherwise.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listening = true, int backlog = 8)
      : socket_(portable::Socket::bind_loopback(0, listening ? backlog : -1)) {
    EXPECT_TRUE(socket_.valid());
  }
  int port() const { return socket_.local_port(); }

 private:
  portable::Socket socket_;
};

TEST(PortAccepts, ListenerAcceptsAndClosedPortRefuses) {
  LoopbackSocket listener;
  EXPECT_TRUE(port_accepts("127.0.0.1", listener.port()));
  EXPECT_TRUE(port_accepts("localhost", listener.port(), 0.5));

  int closed_port;
  {
    LoopbackSocket bound_only(false);  // bound but never listening: connections are refused
    closed_port = bound_only.port();
    EXPECT_FALSE(port_accepts("127.0.0.1", closed_port));
  }
  EXPECT_FALSE(port_accepts("127.0.0.1", closed_port));
}

TEST(PortAccepts, GivesUpAtTheTimeOut) {
  // With a backlog of 0 and one connection waiting, the kernel drops further handshakes, so a
  // connect never completes.
  LoopbackSocket listener(true, 0);
  portable::Socket filler = portable::Socket::connect_loopback(listener.port());
  ASSERT_TRUE(filler.valid());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port_accepts("127.0.0.1", listener.port(), 0.3));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(PortAccepts, ImpossibleArgumentsAreRefused) {
  EXPECT_FALSE(port_accepts("127.0.0.1", -1));
  EXPECT_FALSE(port_accepts("127.0.0.1", 70000));
  EXPECT_FALSE(port_accepts("127.0.0.1", 9, 0.0));
}

TEST(ProbeOffWindows, OnlyThePortIsMeasured) {
  if (platform::is_windows()) GTEST_SKIP() << "real readings on Windows";
  LoopbackSocket listener;
  auto snap = probe(util::SystemClock(), "127.0.0.1", listener.port());
  EXPECT_FALSE(snap.platform_known);
  EXPECT_FALSE(snap.running.has_value());
  EXPECT_TRUE(snap.pids.empty());
  EXPECT_FALSE(snap.age_seconds.has_value());
  EXPECT_FALSE(snap.hung.has_value());
  EXPECT_EQ(snap.main_title, "");
  EXPECT_TRUE(snap.dialogs.empty());
  EXPECT_TRUE(snap.listening_ports.empty());
  EXPECT_TRUE(snap.port_open);
  EXPECT_EQ(snap.expected_port, listener.port());

  int closed = listener.port();
  { LoopbackSocket unused(false); closed = unused.port(); }
  auto refused = probe(util::SystemClock(), "127.0.0.1", closed, false);
  EXPECT_FALSE(refused.port_open);
  EXPECT_EQ(refused.to_json()["expectedPort"], closed);
}

}  // namespace
}  // namespace ov::diagnosis
