#pragma once

#include <cstdint>
#include <string>

namespace ov::platform {

// The value of a socket handle that stands for no socket.
inline constexpr std::intptr_t NO_SOCKET = -1;

// Options for a listening TCP socket (`socket` is the system's socket handle): one listener per
// address and port, so a second copy of the program cannot bind the port the first one holds.
// On Windows that is exclusive address use; elsewhere plain address reuse, which still refuses
// a second listener but lets a restart bind at once after the first copy ended.
void set_listen_socket_options(std::intptr_t socket);

// Lets the listening `socket` queue as many connections as the system allows, so a burst of
// new connections is not turned away while the workers are busy (a refused SYN costs the
// client a second). Where the system cannot change a listening socket's queue, does nothing.
void widen_listen_backlog(std::intptr_t socket);

// A TCP socket bound to the IPv4 address `host` and `port` with the options above and
// listening with the widest queue, or NO_SOCKET when the port is held by another listener or
// cannot be bound. Connections queue from here on until the owner accepts them.
std::intptr_t open_listening_socket(const std::string& host, int port);

// Closes a socket; NO_SOCKET is ignored.
void close_socket(std::intptr_t socket);

}  // namespace ov::platform
