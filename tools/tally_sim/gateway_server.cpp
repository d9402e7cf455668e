#include "gateway_server.h"

#include <cstring>
#include <stdexcept>

#include "tally_text.h"
#include "tools/portable/socket.h"

namespace ov::sim {

using portable::Socket;

namespace {

constexpr size_t kMaxHeader = 64 * 1024;
constexpr std::chrono::seconds kReadTimeout{30};
// How long the serving thread waits for a connection before it looks at the faults and the stop
// flag again.
constexpr std::chrono::milliseconds kIdleTick{50};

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

// Reads until `buffer` holds at least `wanted` bytes; false when the peer stops early.
bool read_until(const Socket& fd, std::string& buffer, size_t wanted) {
  char chunk[16384];
  while (buffer.size() < wanted) {
    long n = fd.receive(chunk, sizeof chunk);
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
bool read_chunked(const Socket& fd, std::string& buffer, std::string& body) {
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

bool read_request(const Socket& fd, RawRequest& request) {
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
  if (lower(header_value(head, "Expect")) == "100-continue" && !fd.send_all("HTTP/1.1 100 Continue\r\n\r\n"))
    return false;
  if (lower(header_value(head, "Transfer-Encoding")).find("chunked") != std::string::npos)
    return read_chunked(fd, rest, request.body);
  size_t length = std::strtoul(header_value(head, "Content-Length").c_str(), nullptr, 10);
  if (!read_until(fd, rest, length)) return false;
  request.body = rest.substr(0, length);
  return true;
}

void write_reply(const Socket& fd, const RawReply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) +
                     "\r\nContent-Type: " + reply.content_type +
                     "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (fd.send_all(head)) fd.send_all(reply.body);
  fd.shutdown_sending();
}

}  // namespace

GatewayServer::GatewayServer(FaultBoard& faults, Received received, Handler handler)
    : faults_(faults), received_(std::move(received)), handler_(std::move(handler)) {}

GatewayServer::~GatewayServer() { stop(); }

bool GatewayServer::open_listener() {
  Socket listener = Socket::bind_loopback(port_);
  if (!listener.valid()) return false;
  port_ = listener.local_port();
  std::lock_guard lock(listen_mu_);
  listener_ = std::move(listener);
  listen_cv_.notify_all();
  return true;
}

void GatewayServer::close_listener() {
  std::lock_guard lock(listen_mu_);
  listener_.close();
  listen_cv_.notify_all();
}

void GatewayServer::start(int port) {
  if (thread_.joinable()) throw std::runtime_error("the gateway is already running");
  port_ = port;
  stopping_ = false;
  if (!open_listener()) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  thread_ = std::thread([this] { run(); });
}

void GatewayServer::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  faults_.poke();
  thread_.join();
  close_listener();
}

void GatewayServer::faults_changed() {
  if (!thread_.joinable()) return;
  bool want_open = !faults_.active(FaultKind::port_closed);
  std::unique_lock lock(listen_mu_);
  listen_cv_.wait_for(lock, std::chrono::seconds(5), [&] { return listener_.valid() == want_open; });
}

void GatewayServer::sync_listening() {
  bool want_open = !faults_.active(FaultKind::port_closed);
  bool is_open;
  {
    std::lock_guard lock(listen_mu_);
    is_open = listener_.valid();
  }
  if (want_open && !is_open) open_listener();
  if (!want_open && is_open) close_listener();
}

// Only this thread opens, closes and accepts on the listener, so it may use it unlocked.
void GatewayServer::run() {
  while (!stopping_) {
    sync_listening();
    if (!listener_.valid()) {
      std::this_thread::sleep_for(kIdleTick);
      continue;
    }
    if (!listener_.wait_readable(kIdleTick)) continue;
    Socket connection = listener_.accept();
    if (connection.valid()) serve(std::move(connection));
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

void GatewayServer::serve(Socket fd) {
  fd.set_receive_timeout(kReadTimeout);
  RawRequest request;
  if (!read_request(fd, request)) return;
  received_(request);
  if (!hold_while_faulted()) {
    fd.abort();
    return;
  }
  RawReply reply = handler_(request);
  if (reply.drop) {
    fd.abort();
    return;
  }
  write_reply(fd, reply);
}

}  // namespace ov::sim
