#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "diagnosis/tally_health.h"
#include "platform/system.h"

namespace ov::diagnosis {
namespace {

// A TCP socket bound to a free loopback port; listening unless told otherwise.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listening = true, int backlog = 8) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    socklen_t len = sizeof(addr);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (listening) {
      EXPECT_EQ(listen(fd_, backlog), 0);
    }
  }
  ~LoopbackSocket() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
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
  int filler = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(listener.port()));
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port_accepts("127.0.0.1", listener.port(), 0.3));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  close(filler);
}

TEST(PortAccepts, ImpossibleArgumentsAreRefused) {
  EXPECT_FALSE(port_accepts("127.0.0.1", -1));
  EXPECT_FALSE(port_accepts("127.0.0.1", 70000));
  EXPECT_FALSE(port_accepts("127.0.0.1", 9, 0.0));
}

TEST(ProbeOffWindows, OnlyThePortIsMeasured) {
  if (platform::is_windows()) GTEST_SKIP() << "real readings on Windows";
  LoopbackSocket listener;
  auto snap = probe("127.0.0.1", listener.port());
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
  auto refused = probe("127.0.0.1", closed, false);
  EXPECT_FALSE(refused.port_open);
  EXPECT_EQ(refused.to_json()["expectedPort"], closed);
}

}  // namespace
}  // namespace ov::diagnosis
