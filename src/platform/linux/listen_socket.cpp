#include "platform/listen_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ov::platform {

void set_listen_socket_options(std::intptr_t socket) {
  int yes = 1;
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

void widen_listen_backlog(std::intptr_t socket) {
  // Listening again on a listening socket replaces its queue length.
  listen(static_cast<int>(socket), SOMAXCONN);
}

std::intptr_t open_listen_socket(const char* host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (port < 0 || port > 65535 || inet_pton(AF_INET, host, &address.sin_addr) != 1) return -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  set_listen_socket_options(fd);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int socket_port(std::intptr_t socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

std::string socket_peer_address(std::intptr_t socket) {
  sockaddr_storage peer{};
  socklen_t length = sizeof(peer);
  if (getpeername(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "";
  char text[INET6_ADDRSTRLEN] = "";
  const void* address = peer.ss_family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr)
                                                   : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&peer)->sin_addr);
  if (!inet_ntop(peer.ss_family, address, text, sizeof(text))) return "";
  return text;
}

void shutdown_socket(std::intptr_t socket) { ::shutdown(static_cast<int>(socket), SHUT_RDWR); }

void close_socket(std::intptr_t socket) { ::close(static_cast<int>(socket)); }

}  // namespace ov::platform
