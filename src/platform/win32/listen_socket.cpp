#include "platform/listen_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace ov::platform {
namespace {

// Winsock's SOMAXCONN_HINT(4096): a queue of that many connections rather than SOMAXCONN's
// few hundred (mingw's headers lack the macro).
constexpr int WIDE_BACKLOG = -4096;

// Winsock must be started once per process before any socket call; the count it keeps makes
// a second start harmless.
bool winsock_started() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace

void set_listen_socket_options(std::intptr_t socket) {
  BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof(yes));
}

void widen_listen_backlog(std::intptr_t) {
  // Winsock keeps the first queue length of a listening socket; open_listen_socket sets it.
}

std::intptr_t open_listen_socket(const char* host, int port) {
  if (!winsock_started()) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  if (port < 0 || port > 65535 || inet_pton(AF_INET, host, &address.sin_addr) != 1) return -1;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  set_listen_socket_options(static_cast<std::intptr_t>(s));
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, WIDE_BACKLOG) != 0) {
    ::closesocket(s);
    return -1;
  }
  return static_cast<std::intptr_t>(s);
}

int socket_port(std::intptr_t socket) {
  sockaddr_in address{};
  int size = sizeof address;
  if (getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

std::string socket_peer_address(std::intptr_t socket) {
  sockaddr_storage peer{};
  int length = sizeof(peer);
  if (getpeername(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "";
  char text[INET6_ADDRSTRLEN] = "";
  void* address = peer.ss_family == AF_INET6 ? static_cast<void*>(&reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr)
                                             : static_cast<void*>(&reinterpret_cast<sockaddr_in*>(&peer)->sin_addr);
  if (!inet_ntop(peer.ss_family, address, text, sizeof(text))) return "";
  return text;
}

void shutdown_socket(std::intptr_t socket) { ::shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

void close_socket(std::intptr_t socket) { ::closesocket(static_cast<SOCKET>(socket)); }

}  // namespace ov::platform
