#include "platform/listen_socket.h"

#include <winsock2.h>

namespace ov::platform {

void set_listen_socket_options(std::intptr_t socket) {
  BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof(yes));
}

void widen_listen_backlog(std::intptr_t) {
  // Winsock keeps the queue length of a socket's first listen and ignores a second one, so the
  // Windows build makes the HTTP library listen with SOMAXCONN from the start
  // (CPPHTTPLIB_LISTEN_BACKLOG, cmake/OvDeps.cmake); nothing is left to do here.
}

}  // namespace ov::platform
