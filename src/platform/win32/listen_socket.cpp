#include "platform/listen_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace ov::platform {

void set_listen_socket_options(std::intptr_t socket) {
  BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof(yes));
}

void widen_listen_backlog(std::intptr_t) {
  // Winsock keeps the first queue length of a listening socket; nothing to do.
}

std::intptr_t open_listening_socket(const std::string& host, int port) {
  // Reference-counted: balanced by nothing, since the socket layer lives as long as the process.
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return NO_SOCKET;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  if (port < 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return NO_SOCKET;
  SOCKET sock = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (sock == INVALID_SOCKET) return NO_SOCKET;
  set_listen_socket_options(static_cast<std::intptr_t>(sock));
  if (::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(sock, SOMAXCONN) != 0) {
    closesocket(sock);
    return NO_SOCKET;
  }
  return static_cast<std::intptr_t>(sock);
}

void close_socket(std::intptr_t socket) {
  if (socket != NO_SOCKET) closesocket(static_cast<SOCKET>(socket));
}

}  // namespace ov::platform
