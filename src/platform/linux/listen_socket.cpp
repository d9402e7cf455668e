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

std::intptr_t open_listening_socket(const std::string& host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (port < 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return NO_SOCKET;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return NO_SOCKET;
  set_listen_socket_options(fd);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return NO_SOCKET;
  }
  return fd;
}

void close_socket(std::intptr_t socket) {
  if (socket != NO_SOCKET) ::close(static_cast<int>(socket));
}

}  // namespace ov::platform
