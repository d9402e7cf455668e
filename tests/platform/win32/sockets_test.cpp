#include <winsock2.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/listen_socket.h"
#include "platform/tcp_connect.h"
#include "platform/tcp_listeners.h"
#include "tools/portable/socket.h"

namespace ov::platform {
namespace {

using portable::Socket;

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

bool listed(const std::vector<TcpListener>& all, int port) {
  return std::find(all.begin(), all.end(), TcpListener{static_cast<std::uint16_t>(port), GetCurrentProcessId()}) !=
         all.end();
}

// A listener made the way the bridge makes its own: options set before binding.
SOCKET bridge_style_listener(int port) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  set_listen_socket_options(static_cast<std::intptr_t>(s));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(port));
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, SOMAXCONN) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

TEST(Win32Sockets, OwnListenerIsListedWithThisProcess) {
  Socket listener = Socket::bind_loopback(0);
  ASSERT_TRUE(listener.valid());
  std::optional<std::vector<TcpListener>> all = tcp_listeners();
  ASSERT_TRUE(all) << "the listener table could not be read";
  if (under_wine() && !listed(*all, listener.local_port()))
    GTEST_SKIP() << "Wine's TCP table has no owning processes";
  EXPECT_TRUE(listed(*all, listener.local_port()));
}

// The table grows and shrinks between the size query and the read while other threads open and
// close listeners; every read must still succeed and hold the listener that stays.
TEST(Win32Sockets, ListenerTableReadSurvivesAGrowingTable) {
  Socket fixed = Socket::bind_loopback(0);
  ASSERT_TRUE(fixed.valid());
  std::atomic<bool> done{false};
  std::vector<std::thread> churn;
  for (int t = 0; t < 2; ++t)  // Wine reads the table slowly: a few reads already meet the churn
    churn.emplace_back([&] {
      while (!done) {
        std::vector<Socket> burst;
        for (int i = 0; i < 32; ++i) burst.push_back(Socket::bind_loopback(0));
      }
    });
  int failed = 0;
  for (int i = 0; i < 40; ++i)
    if (!tcp_listeners()) ++failed;
  done = true;
  for (auto& t : churn) t.join();
  EXPECT_EQ(failed, 0);
}

TEST(Win32Sockets, ASecondListenerOnTheSamePortIsRefused) {
  WSADATA winsock;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &winsock), 0);
  SOCKET first = bridge_style_listener(0);
  ASSERT_NE(first, INVALID_SOCKET);
  sockaddr_in addr{};
  int len = sizeof addr;
  getsockname(first, reinterpret_cast<sockaddr*>(&addr), &len);
  SOCKET second = bridge_style_listener(ntohs(addr.sin_port));
  EXPECT_EQ(second, INVALID_SOCKET) << "exclusive address use keeps a second copy off the port";
  if (second != INVALID_SOCKET) closesocket(second);
  closesocket(first);
  WSACleanup();
}

TEST(Win32Sockets, ConnectSucceedsOnAListenerAndGivesUpOnAClosedPortWithinItsTime) {
  Socket listener = Socket::bind_loopback(0);
  ASSERT_TRUE(listener.valid());
  EXPECT_TRUE(tcp_connect_succeeds("127.0.0.1", listener.local_port(), 2.0));
  EXPECT_TRUE(tcp_connect_succeeds("localhost", listener.local_port(), 2.0));
  const int closed = portable::free_loopback_port();
  // Windows retries a refused connection for about two seconds; the time-out bounds it.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(tcp_connect_succeeds("127.0.0.1", closed, 0.3));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_FALSE(tcp_connect_succeeds("127.0.0.1", 70000, 1.0));
}

}  // namespace
}  // namespace ov::platform
