#include "gateway_proxy.h"

#include <httplib.h>

#include <cctype>
#include <stdexcept>

namespace ov::bridge::testing {

using portable::Socket;

namespace {

constexpr int POLL_MS = 50;
constexpr size_t MAX_REQUEST = size_t(64) << 20;

bool read_some(const Socket& fd, std::string& into) {
  if (!fd.wait_readable(std::chrono::milliseconds(10000))) return false;
  char buffer[65536];
  long n = fd.receive(buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, size_t(n));
  return into.size() < MAX_REQUEST;
}

// The body of one HTTP request read from `fd`, or nothing when it ends early.
std::optional<std::string> read_request_body(const Socket& fd) {
  std::string data;
  size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
    if (!read_some(fd, data)) return std::nullopt;
  std::string head = data.substr(0, head_end);
  for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
  size_t length = 0;
  if (size_t at = head.find("content-length:"); at != std::string::npos)
    length = std::stoul(head.substr(at + 15));
  const size_t body_start = head_end + 4;
  while (data.size() < body_start + length)
    if (!read_some(fd, data)) return std::nullopt;
  return data.substr(body_start, length);
}

void write_reply(const Socket& fd, int status, const std::string& content_type, const std::string& body) {
  fd.send_all("HTTP/1.1 " + std::to_string(status) + " OK\r\nContent-Type: " + content_type +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace

GatewayProxy::GatewayProxy(int target_port) : target_port_(target_port) {
  listener_ = Socket::bind_loopback(0);
  if (!listener_.valid()) throw std::runtime_error("the gateway proxy cannot listen");
  port_ = listener_.local_port();
  thread_ = std::thread([this] { serve(); });
}

GatewayProxy::~GatewayProxy() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void GatewayProxy::cut(const std::string& marker) {
  std::lock_guard<std::mutex> lock(mutex_);
  cut_marker_ = marker;
}

void GatewayProxy::answer_once(const std::string& marker, const std::string& reply, bool forward) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_ = Scripted{marker, reply, forward};
}

void GatewayProxy::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  cut_marker_.reset();
  scripted_.reset();
}

void GatewayProxy::serve() {
  while (!stop_) {
    if (!listener_.wait_readable(std::chrono::milliseconds(POLL_MS))) continue;
    Socket connection = listener_.accept();
    if (connection.valid()) handle(connection);
  }
}

void GatewayProxy::handle(const Socket& connection) {
  std::optional<std::string> body = read_request_body(connection);
  if (!body) return;
  std::optional<Scripted> scripted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cut_marker_ && body->find(*cut_marker_) != std::string::npos) {
      ++cut_count_;
      return;
    }
    if (scripted_ && body->find(scripted_->marker) != std::string::npos) scripted.swap(scripted_);
  }
  if (scripted && !scripted->forward) {
    write_reply(connection, 200, "text/xml; charset=utf-8", scripted->reply);
    return;
  }
  httplib::Client target("127.0.0.1", target_port_);
  target.set_read_timeout(std::chrono::seconds(120));
  httplib::Result result = target.Post("/", *body, "text/xml; charset=utf-8");
  if (scripted)
    write_reply(connection, 200, "text/xml; charset=utf-8", scripted->reply);
  else if (result)
    write_reply(connection, result->status, result->get_header_value("Content-Type"), result->body);
}

}  // namespace ov::bridge::testing
