#include "platform/listen_socket.h"

#include <sys/socket.h>

namespace ov::platform {

void set_listen_socket_options(std::intptr_t socket) {
  int yes = 1;
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

void widen_listen_backlog(std::intptr_t socket) {
  // Listening again on a listening socket replaces its queue length.
  listen(static_cast<int>(socket), SOMAXCONN);
}

}  // namespace ov::platform
