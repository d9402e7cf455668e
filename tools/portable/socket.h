#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov::portable {

// One TCP socket on the loopback interface, closed when the object goes. The same calls on
// every system (Winsock is started on first use).
class Socket {
 public:
  Socket() = default;
  ~Socket() { close(); }
  Socket(Socket&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // A socket bound to 127.0.0.1:`port` (0 picks a free port), listening with `backlog` unless
  // that is negative; not valid() when the port cannot be had.
  static Socket bind_loopback(int port, int backlog = 64);
  // A connection to 127.0.0.1:`port`; not valid() when it is refused.
  static Socket connect_loopback(int port);
  // Takes over a socket handle made elsewhere (the product's own listening socket, say).
  static Socket adopt(std::intptr_t handle) { return Socket(handle); }

  bool valid() const { return handle_ != INVALID; }
  std::intptr_t handle() const { return handle_; }
  int local_port() const;
  void close();
  // Closes with a reset, as the connection of a process that died would end.
  void abort();

  // True when data or a connection is waiting, or the peer closed; false after `wait`.
  bool wait_readable(std::chrono::milliseconds wait) const;
  // The next pending connection of a listening socket; not valid() on failure.
  Socket accept() const;
  // Bytes received (at most `size`), 0 when the peer closed, negative on an error or time-out.
  long receive(char* buffer, std::size_t size) const;
  bool send_all(std::string_view bytes) const;
  void shutdown_sending() const;
  // Makes receive give up after `limit` without data.
  void set_receive_timeout(std::chrono::milliseconds limit) const;

 private:
  static constexpr std::intptr_t INVALID = -1;
  explicit Socket(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = INVALID;
};

// A loopback port that was free a moment ago.
int free_loopback_port();

}  // namespace ov::portable
