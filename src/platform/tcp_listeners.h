#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ov::platform {

// A listening IPv4 TCP socket: its local port (host order) and the process that owns it.
struct TcpListener {
  std::uint16_t port = 0;
  std::uint32_t pid = 0;
  bool operator==(const TcpListener&) const = default;
};

// Every listening IPv4 TCP socket of the computer, in the order Windows lists them, repeats
// kept. Nothing when the table cannot be read, so an empty list always means no listener; off
// Windows, an empty list.
std::optional<std::vector<TcpListener>> tcp_listeners();

// Reads a table of listening sockets with their owning processes in the layout Windows writes
// it: a 32-bit row count, then rows of six 32-bit fields (state, local address, local port,
// remote address, remote port, owning pid), little-endian, the port in network order in the
// low 16 bits of its field. Rows the buffer does not hold in full are not read.
std::vector<TcpListener> parse_tcp_owner_pid_table(std::string_view bytes);

}  // namespace ov::platform
