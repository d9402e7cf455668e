#include "platform/tcp_connect.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>

namespace ov::platform {
namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One non-blocking connect to `addr`, waiting at most until `deadline`.
bool connect_one(const addrinfo& addr, Clock::time_point deadline) {
  int fd = socket(addr.ai_family, addr.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, addr.ai_protocol);
  if (fd < 0) return false;
  bool ok = false;
  if (connect(fd, addr.ai_addr, addr.ai_addrlen) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
      r = poll(&p, 1, remaining_ms(deadline));
    } while (r < 0 && errno == EINTR);
    if (r > 0) {
      int err = 0;
      socklen_t len = sizeof(err);
      ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
  }
  close(fd);
  return ok;
}

}  // namespace

bool tcp_connect_succeeds(const std::string& host, int port, double timeout_seconds) {
  if (port < 0 || port > 65535 || !(timeout_seconds > 0)) return false;
  auto deadline = Clock::now() + std::chrono::microseconds(static_cast<long long>(
                                     std::fmin(timeout_seconds, 86400.0) * 1e6));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok && remaining_ms(deadline) > 0; a = a->ai_next) ok = connect_one(*a, deadline);
  freeaddrinfo(found);
  return ok;
}

}  // namespace ov::platform
