#include "gateway_proxy.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace ov::bridge::testing {
namespace {

constexpr int POLL_MS = 50;
constexpr size_t MAX_REQUEST = size_t(64) << 20;

bool read_some(int fd, std::string& into) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return false;
  char buffer[65536];
  ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  into.append(buffer, size_t(n));
  return into.size() < MAX_REQUEST;
}

// The body of one HTTP request read from `fd`, or nothing when it ends early.
std::optional<std::string> read_request_body(int fd) {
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

void write_all(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

void write_reply(int fd, int status, const std::string& content_type, const std::string& body) {
  write_all(fd, "HTTP/1.1 " + std::to_string(status) + " OK\r\nContent-Type: " + content_type +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace

GatewayProxy::GatewayProxy(int target_port) : target_port_(target_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0)
    throw std::runtime_error("the gateway proxy cannot listen");
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

GatewayProxy::~GatewayProxy() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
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
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, POLL_MS) <= 0) continue;
    int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
  }
}

void GatewayProxy::handle(int connection) {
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
