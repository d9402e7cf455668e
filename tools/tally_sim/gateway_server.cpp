#include "gateway_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "tally_text.h"

namespace ov::sim {

namespace {

constexpr size_t kMaxHeader = 64 * 1024;
constexpr int kReadTimeoutSeconds = 30;

const char* reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

bool send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool send_all(int fd, const std::string& text) { return send_all(fd, text.data(), text.size()); }

// Reads until `buffer` holds at least `wanted` bytes; false when the peer stops early.
bool read_until(int fd, std::string& buffer, size_t wanted) {
  char chunk[16384];
  while (buffer.size() < wanted) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

std::string header_value(const std::string& head, const std::string& name) {
  std::string lowered = lower(head);
  std::string key = "\r\n" + lower(name) + ":";
  size_t pos = lowered.find(key);
  if (pos == std::string::npos) return "";
  size_t begin = pos + key.size();
  size_t end = head.find("\r\n", begin);
  return trim(head.substr(begin, end - begin));
}

// Decodes a chunked body that starts at `buffer[0]`, reading more as needed.
bool read_chunked(int fd, std::string& buffer, std::string& body) {
  size_t pos = 0;
  while (true) {
    size_t line_end;
    while ((line_end = buffer.find("\r\n", pos)) == std::string::npos) {
      if (!read_until(fd, buffer, buffer.size() + 1)) return false;
    }
    size_t size = std::strtoul(buffer.substr(pos, line_end - pos).c_str(), nullptr, 16);
    pos = line_end + 2;
    if (size == 0) return true;
    if (!read_until(fd, buffer, pos + size + 2)) return false;
    body.append(buffer, pos, size);
    pos += size + 2;
  }
}

bool read_request(int fd, RawRequest& request) {
  std::string buffer;
  size_t head_end;
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHeader || !read_until(fd, buffer, buffer.size() + 1)) return false;
  }
  std::string head = buffer.substr(0, head_end);
  std::string rest = buffer.substr(head_end + 4);
  size_t first_space = head.find(' ');
  size_t second_space = head.find(' ', first_space + 1);
  if (first_space == std::string::npos || second_space == std::string::npos) return false;
  request.method = head.substr(0, first_space);
  request.path = head.substr(first_space + 1, second_space - first_space - 1);
  if (lower(header_value(head, "Expect")) == "100-continue" && !send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
    return false;
  if (lower(header_value(head, "Transfer-Encoding")).find("chunked") != std::string::npos)
    return read_chunked(fd, rest, request.body);
  size_t length = std::strtoul(header_value(head, "Content-Length").c_str(), nullptr, 10);
  if (!read_until(fd, rest, length)) return false;
  request.body = rest.substr(0, length);
  return true;
}

void write_reply(int fd, const RawReply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) +
                     "\r\nContent-Type: " + reply.content_type +
                     "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (send_all(fd, head)) send_all(fd, reply.body);
  ::shutdown(fd, SHUT_WR);
}

// Closes with a reset, as the connection of a process that died would end.
void abort_connection(int fd) {
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
}

}  // namespace

GatewayServer::GatewayServer(FaultBoard& faults, Received received, Handler handler)
    : faults_(faults), received_(std::move(received)), handler_(std::move(handler)) {}

GatewayServer::~GatewayServer() { stop(); }

bool GatewayServer::open_listener() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return false;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  std::lock_guard lock(listen_mu_);
  listen_fd_ = fd;
  listen_cv_.notify_all();
  return true;
}

void GatewayServer::close_listener() {
  std::lock_guard lock(listen_mu_);
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
  listen_cv_.notify_all();
}

void GatewayServer::start(int port) {
  if (thread_.joinable()) throw std::runtime_error("the gateway is already running");
  port_ = port;
  stopping_ = false;
  if (!open_listener()) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
    close_listener();
    throw std::runtime_error("cannot create the gateway's wake-up pipe");
  }
  thread_ = std::thread([this] { run(); });
}

void GatewayServer::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  faults_.poke();
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
  thread_.join();
  close_listener();
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
}

void GatewayServer::faults_changed() {
  if (!thread_.joinable()) return;
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
  bool want_open = !faults_.active(FaultKind::port_closed);
  std::unique_lock lock(listen_mu_);
  listen_cv_.wait_for(lock, std::chrono::seconds(5), [&] { return (listen_fd_ >= 0) == want_open; });
}

void GatewayServer::sync_listening() {
  bool want_open = !faults_.active(FaultKind::port_closed);
  bool is_open;
  {
    std::lock_guard lock(listen_mu_);
    is_open = listen_fd_ >= 0;
  }
  if (want_open && !is_open) open_listener();
  if (!want_open && is_open) close_listener();
}

void GatewayServer::run() {
  while (!stopping_) {
    sync_listening();
    int fd;
    {
      std::lock_guard lock(listen_mu_);
      fd = listen_fd_;
    }
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
    int ready = ::poll(fds, fd >= 0 ? 2 : 1, fd >= 0 ? 1000 : 50);
    if (ready <= 0) continue;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
      continue;
    }
    if (fd >= 0 && (fds[1].revents & POLLIN)) {
      int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn >= 0) serve(conn);
    }
  }
}

// Waits out the no-answer and delay faults; false when the server stops meanwhile.
bool GatewayServer::hold_while_faulted() {
  auto tick = [this] { sync_listening(); };
  faults_.wait([this] { return stopping_ || !faults_.active(FaultKind::no_answer); }, std::chrono::hours(24 * 365),
               tick);
  if (stopping_) return false;
  if (auto delay = faults_.get(FaultKind::delay); delay && delay->delay_ms > 0) {
    faults_.wait([this] { return stopping_.load(); }, std::chrono::milliseconds(delay->delay_ms), tick);
  }
  return !stopping_;
}

void GatewayServer::serve(int fd) {
  timeval timeout{kReadTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  RawRequest request;
  if (!read_request(fd, request)) {
    ::close(fd);
    return;
  }
  received_(request);
  if (!hold_while_faulted()) {
    abort_connection(fd);
    return;
  }
  RawReply reply = handler_(request);
  if (reply.drop) {
    abort_connection(fd);
    return;
  }
  write_reply(fd, reply);
  ::close(fd);
}

}  // namespace ov::sim
