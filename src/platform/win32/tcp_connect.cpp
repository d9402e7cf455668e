/*
 * Tests whether a TCP connection to a host and port can be made within a time limit, and closes it
 * at once. tcp_connect_succeeds resolves the host and tries its addresses in turn through
 * connect_one until one works. One deadline covers all attempts, so a slow address leaves less
 * time for those after it.
 */
#include "platform/tcp_connect.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <string>

namespace ov::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Winsock is started once per process and left running until the process ends.
bool winsock_ready() {
  static std::once_flag once;
  static bool ready = false;
  // Threads arriving together wait here until the one start has finished, so ready is set before
  // it is read.
  std::call_once(once, [] {
    WSADATA data;
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return ready;
}

long long remaining_us(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  // Stops at 0, because select rejects a negative timeout.
  return left > 0 ? left : 0;
}

// One non-blocking connect to `addr`, waiting at most until `deadline`.
bool connect_one(const addrinfo& addr, Clock::time_point deadline) {
  SOCKET s = socket(addr.ai_family, addr.ai_socktype, addr.ai_protocol);
  if (s == INVALID_SOCKET) return false;
  bool ok = false;
  u_long non_blocking = 1;
  if (ioctlsocket(s, FIONBIO, &non_blocking) == 0) {
    if (connect(s, addr.ai_addr, static_cast<int>(addr.ai_addrlen)) == 0) {
      ok = true;
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      long long us = remaining_us(deadline);
      // Splits the time into whole seconds and the rest: 2,500,000 microseconds become 2 s and
      // 500,000.
      timeval tv{static_cast<long>(us / 1'000'000), static_cast<long>(us % 1'000'000)};
      // Winsock ignores the first argument. It reports a refused connection in the failed set, so
      // watching that set ends the wait early.
      if (select(0, nullptr, &writable, &failed, &tv) > 0 && FD_ISSET(s, &writable)) {
        int err = 0;
        int len = sizeof(err);
        // A writable socket counts only if no error is pending on it.
        ok = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) == 0 && err == 0;
      }
    }
  }
  closesocket(s);
  return ok;
}

}  // namespace

bool tcp_connect_succeeds(const std::string& host, int port, double timeout_seconds) {
  // Written as !(x > 0) so that NaN is refused along with zero and negative timeouts.
  if (port < 0 || port > 65535 || !(timeout_seconds > 0) || !winsock_ready()) return false;
  // The cap of one day keeps the conversion to an integer in range, even for infinity.
  auto deadline = Clock::now() + std::chrono::microseconds(static_cast<long long>(
                                     std::fmin(timeout_seconds, 86400.0) * 1e6));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  // Name lookup is not cut off by the deadline, but the time it takes counts: if none is left, no
  // address is tried.
  for (addrinfo* a = found; a && !ok && remaining_us(deadline) > 0; a = a->ai_next) ok = connect_one(*a, deadline);
  freeaddrinfo(found);
  return ok;
}

}  // namespace ov::platform
