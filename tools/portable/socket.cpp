/*
 * Puts Winsock and POSIX sockets behind one set of calls on 127.0.0.1. The helpers at the top
 * absorb the differences in types, flags and time-outs, and the Socket methods are written once on
 * top of them. A handle travels as an intptr_t with -1 for none, converted by native and
 * handle_of, so the header needs no system headers. A socket that cannot be opened, bound,
 * connected or accepted comes back as not valid() and nothing is thrown.
 */
#include "tools/portable/socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ov::portable {
namespace {

#ifdef _WIN32
using Native = SOCKET;
constexpr int NO_SIGNAL = 0;  // Winsock never raises a signal for a closed peer
constexpr int SENDING = SD_SEND;
using Length = int;

Native native(std::intptr_t h) { return static_cast<SOCKET>(h); }
int close_native(Native s) { return closesocket(s); }
int poll_native(pollfd* p, int timeout_ms) { return WSAPoll(p, 1, timeout_ms); }
bool interrupted() { return false; }

void start_winsock() {
  // Winsock must be started before the first socket is made. open_stream comes through here each
  // time, and the flag lets one call do the work even when several threads arrive together.
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

Native open_stream() {
  start_winsock();
  return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

// Winsock's SO_REUSEADDR would let a second program take a port in use, so it is left alone.
void allow_quick_rebind(Native) {}

void set_timeout(Native s, std::chrono::milliseconds limit) {
  DWORD ms = static_cast<DWORD>(limit.count());
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

Native accept_native(Native s) { return ::accept(s, nullptr, nullptr); }
#else
using Native = int;
// Without this flag, sending to a peer that has closed would raise SIGPIPE, which ends the process
// by default; with it send just fails.
constexpr int NO_SIGNAL = MSG_NOSIGNAL;
constexpr int SENDING = SHUT_WR;
using Length = socklen_t;

Native native(std::intptr_t h) { return static_cast<int>(h); }
int close_native(Native s) { return ::close(s); }
int poll_native(pollfd* p, int timeout_ms) { return ::poll(p, 1, timeout_ms); }
bool interrupted() { return errno == EINTR; }

// SOCK_CLOEXEC keeps the socket out of programs started later, which could otherwise hold the port
// or connection open after close().
Native open_stream() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// A port whose last connections linger in TIME_WAIT can be listened on again at once.
void allow_quick_rebind(Native s) {
  int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
}

void set_timeout(Native s, std::chrono::milliseconds limit) {
  // The limit is split into seconds and microseconds: 1500 ms gives 1 and 500000. A limit of zero
  // means no time-out.
  timeval tv{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// An accepted socket does not take over the close-on-exec flag of the listening one, so it is
// asked for again.
Native accept_native(Native s) { return ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC); }
#endif

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  return addr;
}

// Winsock's SOCKET is unsigned and its invalid value is all ones, so the comparison is made in the
// native type and the result mapped to -1.
std::intptr_t handle_of(Native s) { return s == static_cast<Native>(-1) ? -1 : static_cast<std::intptr_t>(s); }

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  // Moving a socket onto itself must not reach close(), which would drop the connection.
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = INVALID;
  }
  return *this;
}

Socket Socket::bind_loopback(int port, int backlog) {
  Socket s(handle_of(open_stream()));
  if (!s.valid()) return s;
  // The option has to be set before bind to have an effect on it.
  allow_quick_rebind(native(s.handle_));
  sockaddr_in addr = loopback(port);
  // With a negative backlog the port is taken but nothing listens on it.
  if (::bind(native(s.handle_), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (backlog >= 0 && ::listen(native(s.handle_), backlog) != 0))
    s.close();
  return s;
}

Socket Socket::connect_loopback(int port) {
  Socket s(handle_of(open_stream()));
  if (!s.valid()) return s;
  sockaddr_in addr = loopback(port);
  if (::connect(native(s.handle_), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) s.close();
  return s;
}

int Socket::local_port() const {
  sockaddr_in addr{};
  Length len = sizeof addr;
  // This is how a caller who bound port 0 learns which port the system picked. 0 stands for
  // failure.
  if (::getsockname(native(handle_), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

void Socket::close() {
  if (valid()) close_native(native(handle_));
  handle_ = INVALID;
}

void Socket::abort() {
  if (!valid()) return;
  // Lingering switched on with zero seconds makes close discard unsent data and send a reset
  // instead of the usual ending.
  linger hard{1, 0};
  ::setsockopt(native(handle_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
  close();
}

bool Socket::wait_readable(std::chrono::milliseconds wait) const {
  pollfd p{};
  p.fd = native(handle_);
  p.events = POLLIN;
  // A closed or failed connection also counts as ready, so the next receive reports it. A negative
  // wait has no time limit.
  return poll_native(&p, static_cast<int>(wait.count())) > 0;
}

Socket Socket::accept() const { return Socket(handle_of(accept_native(native(handle_)))); }

long Socket::receive(char* buffer, std::size_t size) const {
  for (;;) {
    long n = ::recv(native(handle_), buffer, static_cast<int>(size), 0);
    // Only a call broken off by a signal is repeated; a time-out goes back to the caller as a
    // negative number.
    if (n < 0 && interrupted()) continue;
    return n;
  }
}

bool Socket::send_all(std::string_view bytes) const {
  while (!bytes.empty()) {
    long n = ::send(native(handle_), bytes.data(), static_cast<int>(bytes.size()), NO_SIGNAL);
    if (n < 0 && interrupted()) continue;
    if (n <= 0) return false;
    // send may take only part of the data: if 4 of 10 bytes go out, the next round sends the other
    // 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The peer sees the end of the data, while this side can still receive the answer.
void Socket::shutdown_sending() const { ::shutdown(native(handle_), SENDING); }

void Socket::set_receive_timeout(std::chrono::milliseconds limit) const { set_timeout(native(handle_), limit); }

// The temporary socket lives until local_port has been read and then gives the port back, so
// another program could take it before the caller does.
int free_loopback_port() { return Socket::bind_loopback(0, -1).local_port(); }

}  // namespace ov::portable
