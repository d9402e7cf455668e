#pragma once

#include <cstdint>
#include <string>

namespace ov::platform {

// Options for a listening TCP socket (`socket` is the system's socket handle): one listener per
// address and port, so a second copy of the program cannot bind the port the first one holds.
// On Windows that is exclusive address use; elsewhere plain address reuse, which still refuses
// a second listener but lets a restart bind at once after the first copy ended.
void set_listen_socket_options(std::intptr_t socket);

// Lets the listening `socket` queue as many connections as the system allows, so a burst of
// new connections is not turned away while the workers are busy (a refused SYN costs the
// client a second). Where the system cannot change a listening socket's queue, does nothing.
void widen_listen_backlog(std::intptr_t socket);

}  // namespace ov::platform

namespace ov::platform {

// The value of a socket handle that stands for no socket.
inline constexpr std::intptr_t NO_SOCKET = -1;

// A TCP socket listening on `host` (a numeric IPv4 address) and `port` (0: a free one), with
// the options above and the widest queue; -1 when it cannot be bound.
std::intptr_t open_listen_socket(const char* host, int port);
// The local port of a bound socket; 0 when unknown.
int socket_port(std::intptr_t socket);
// The numeric address of a connected socket's peer ("127.0.0.1"); "" when unknown.
std::string socket_peer_address(std::intptr_t socket);
// Ends both directions of a connected socket without closing its handle, so that whoever
// owns the handle sees the connection end and closes it in its own time.
void shutdown_socket(std::intptr_t socket);
// Closes a socket handle.
void close_socket(std::intptr_t socket);

}  // namespace ov::platform
